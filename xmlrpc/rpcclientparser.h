// Reading the payroll server's response body into a call result.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xmlrpc/rpcarray.h"
#include "xmlrpc/rpcitem.h"
#include "xmlrpc/rpcstruct.h"
#include "xmlrpc/rpcxmlreader.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {

// The server's ways of writing an empty value, each rewritten (letter case
// ignored) to a "[NULL]" value in one pass:
// <string></string>, <string></nil></string>, <string></null></string>
// become <string>[NULL]</string>; the same with <value>.
std::string ReplaceRpcNullForms(std::string_view body);

// Reads a response body:
// - blank (only codes 0-32): an error result 600 "The xml-rpc server
//   returned a empty response";
// - without "xml": an error result 601 "Invalid payload received from
//   xml-rpc server";
// - otherwise the XML document gives the result's value, or an error result
//   for a fault (any struct result with a "faultCode" member).
// A malformed value (integer, double, date-time, boolean text) raises
// EConvertError; malformed XML, a document type declaration or an entity
// that is not predefined raises EXmlRpcError.
std::shared_ptr<IRpcResult> ParseRpcResponse(std::string_view body);

// The reader behind ParseRpcResponse: the open containers and the pending
// member names while one document is read.
class TRpcClientParser {
 public:
  std::shared_ptr<IRpcResult> Parse(std::string_view body);

 private:
  using Tag = TRpcXmlReader::Tag;

  struct OpenValue {
    bool produced = false;  // a typed value or a container came from it
  };
  struct Container {
    std::shared_ptr<IRpcStruct> structValue;  // one of the two is set
    std::shared_ptr<IRpcArray> arrayValue;
  };

  void Reset();
  void ReadDocument(std::string_view text, bool singleByte);
  void StartTag(Tag tag);
  void EndTag(Tag tag, const std::string& text);
  void Deliver(const std::function<void(IRpcItem&)>& setValue);
  void DeliverTyped(Tag tag, const std::string& text);
  void DeliverString(const std::string& text);

  std::shared_ptr<TRpcResult> result_;
  std::vector<Container> containers_;
  std::vector<std::string> pendingNames_;
  std::vector<OpenValue> openValues_;
};

}  // namespace tai
