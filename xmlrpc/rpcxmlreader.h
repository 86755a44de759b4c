// The payroll server's response body as a stream of tags and character
// data, read with libxml2's pull reader: what both readers of responses (the
// general one that builds a call result, and the one that reads a query
// result straight into a dataset) stand on, with the reading rules of the
// XML-RPC values they share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/base/datetime.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {

// Raised at the end of a document that is not well-formed XML.
class ERpcNotWellFormed : public EXmlRpcError {
 public:
  using EXmlRpcError::EXmlRpcError;
};

// Whether the body names an encoding other than UTF-8 in its XML
// declaration: its character data is then read byte for byte, each byte a
// Windows-1252 character.
bool IsSingleByteBody(std::string_view body);

// The text of the scalar value elements, read as the server writes them. A
// malformed text raises EConvertError.
int32_t ReadRpcInteger(std::string_view text);
double ReadRpcDouble(std::string_view text);
// By position: year 1-4, month 5-6, day 7-8, hour 10-11, minute 13-14,
// second 16-17 (1-based); anything after that is ignored.
TDateTime ReadRpcDateTime(std::string_view text);
// Any number (zero false), or True or False in any letter case.
bool ReadRpcBoolean(std::string_view text);

class TRpcXmlReader {
 public:
  // The elements the readers act on (letter case ignored); everything else
  // is Other.
  enum class Tag {
    Value, Struct, Array, Member, Name, String, Int, Double, DateTime, Base64, Boolean,
    MethodResponse, Params, Param, Other
  };
  enum class Event { Start, End, Done };

  // Opens the document: no network, no DTD loading, no entity substitution
  // beyond the predefined and numeric ones. A document type declaration in
  // the prolog, or a body too large to read, raises EXmlRpcError.
  TRpcXmlReader(std::string_view text, bool singleByte);
  ~TRpcXmlReader();
  TRpcXmlReader(const TRpcXmlReader&) = delete;
  TRpcXmlReader& operator=(const TRpcXmlReader&) = delete;

  // The next start or end tag (an empty-element tag is skipped as if it
  // were not there), or Done at the end of the document. A document type
  // declaration or an entity reference raises EXmlRpcError; at the end, a
  // document that was not well-formed raises ERpcNotWellFormed.
  Event Next();
  // The tag of the event Next returned.
  Tag CurrentTag() const { return tag_; }
  // The character data between the previous tag and this one, in UTF-8
  // with only Windows-1252's characters kept (comments left out, CDATA
  // sections and entity references resolved).
  const std::string& Text() const { return text_; }

 private:
  struct Reader;
  Tag TagOf(const unsigned char* name);
  void AppendText(const unsigned char* value);

  std::unique_ptr<Reader> reader_;
  bool singleByte_;
  Tag tag_ = Tag::Other;
  std::string text_;
  std::string error_;  // the first error libxml2 reported
  // Element names as the reader's dictionary holds them (one pointer for
  // every spelling met), with their tags.
  std::vector<std::pair<const unsigned char*, Tag>> names_;
};

}  // namespace tai
