/*
 * Builds a result from the XML text of a response by following the start and end of each element.
 * Start tags open entries on the stacks of values and containers; end tags convert the text or
 * close a container, and Deliver puts each finished value where it belongs. Names wait on a stack
 * of their own until their values are complete. Parse clears this state before each reading, since
 * text that is not well-formed may be read a second time.
 */
#include "xmlrpc/rpcclientparser.h"

#include "common/base/strutils.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {

namespace {

// Stands for a null in the rewritten text; DeliverString turns it into an empty string.
constexpr std::string_view kNullText = "[NULL]";

struct NullForm {
  std::string_view found;
  std::string_view replacement;
};
// No form is the beginning of another, so at most one matches at a position and their order does
// not matter.
constexpr NullForm kNullForms[] = {
    {"<string></string>", "<string>[NULL]</string>"},
    {"<string></nil></string>", "<string>[NULL]</string>"},
    {"<string></null></string>", "<string>[NULL]</string>"},
    {"<value></value>", "<value>[NULL]</value>"},
    {"<value></nil></value>", "<value>[NULL]</value>"},
    {"<value></null></value>", "<value>[NULL]</value>"},
};

bool MatchesAt(std::string_view text, size_t pos, std::string_view pattern) {
  if (text.size() - pos < pattern.size()) return false;
  return SameText(text.substr(pos, pattern.size()), pattern);
}

}  // namespace

// Copies the body in stretches between matches, so "<value></nil></value>" comes out as
// "<value>[NULL]</value>" and the rest stays as it was.
std::string ReplaceRpcNullForms(std::string_view body) {
  std::string out;
  out.reserve(body.size() + 64);
  size_t done = 0;  // body[0, done) is copied
  for (size_t pos = body.find('<'); pos != std::string_view::npos; pos = body.find('<', pos)) {
    const NullForm* match = nullptr;
    // Setting bit 0x20 folds ASCII capitals to lower case, so "<S" passes as "<s" does. A '<' at
    // the very end gets '\0' and is skipped.
    const char next = pos + 1 < body.size() ? static_cast<char>(body[pos + 1] | 0x20) : '\0';
    if (next != 's' && next != 'v') {  // every form starts with "<string>" or "<value>"
      ++pos;
      continue;
    }
    for (const NullForm& form : kNullForms)
      if (MatchesAt(body, pos, form.found)) {
        match = &form;
        break;
      }
    if (match == nullptr) {
      // Moves past the '<' only, so a form nested inside is still found: in
      // "<value><string></string></value>" nothing matches at "<value>", but the inner pair does.
      ++pos;
      continue;
    }
    out.append(body.substr(done, pos - done));
    out.append(match->replacement);
    pos += match->found.size();
    done = pos;
  }
  // Copies the tail, or the whole body when nothing matched; Parse relies on that equality to see
  // that nothing was rewritten.
  out.append(body.substr(done));
  return out;
}

std::shared_ptr<IRpcResult> ParseRpcResponse(std::string_view body) {
  TRpcClientParser parser;
  return parser.Parse(body);
}

void TRpcClientParser::Reset() {
  // A new object each time, so a result already handed out is not changed by a later reading.
  result_ = std::make_shared<TRpcResult>();
  containers_.clear();
  pendingNames_.clear();
  openValues_.clear();
}

std::shared_ptr<IRpcResult> TRpcClientParser::Parse(std::string_view body) {
  Reset();
  // A blank body has no "xml" in it either, so this test must come first for error 600 to be
  // given.
  if (IsBlank(body)) {
    result_->SetError(600, "The xml-rpc server returned a empty response");
  } else if (body.find("xml") == std::string_view::npos) {
    result_->SetError(601, "Invalid payload received from xml-rpc server");
  } else {
    // Taken from the original body and used for both readings, so the rewritten text is decoded
    // the same way.
    const bool singleByte = IsSingleByteBody(body);
    // The null forms that are well-formed XML read as their rewritten
    // "[NULL]" forms do (an empty string either way), so the body is read
    // as it is; only when it is not well-formed is it read again with the
    // null forms rewritten, as those with </nil> or </null> need.
    try {
      ReadDocument(body, singleByte);
    } catch (const ERpcNotWellFormed&) {
      const std::string rewritten = ReplaceRpcNullForms(body);
      // With nothing rewritten, a second reading would fail in the same way, so the first error
      // goes on to the caller.
      if (rewritten == body) throw;
      // The failed reading may have left open containers, names and a partly filled result behind.
      Reset();
      ReadDocument(rewritten, singleByte);
    }
  }
  // Keeps the result alive while Reset drops the parser's own reference to it.
  auto result = result_;
  Reset();
  return result;
}

void TRpcClientParser::ReadDocument(std::string_view text, bool singleByte) {
  TRpcXmlReader reader(text, singleByte);
  for (TRpcXmlReader::Event event; (event = reader.Next()) != TRpcXmlReader::Event::Done;) {
    if (event == TRpcXmlReader::Event::Start)
      StartTag(reader.CurrentTag());
    else
      EndTag(reader.CurrentTag(), reader.Text());
  }
}

void TRpcClientParser::StartTag(Tag tag) {
  if (tag == Tag::Value) {
    openValues_.push_back(OpenValue{});
  } else if (tag == Tag::Struct) {
    containers_.push_back(Container{std::make_shared<TRpcStruct>(), nullptr});
  } else if (tag == Tag::Array) {
    containers_.push_back(Container{nullptr, std::make_shared<TRpcArray>()});
  }
}

void TRpcClientParser::EndTag(Tag tag, const std::string& text) {
  switch (tag) {
    case Tag::Name:
      if (!IsBlank(text)) pendingNames_.push_back(text);
      return;
    case Tag::String:
    case Tag::Int:
    case Tag::Double:
    case Tag::DateTime:
    case Tag::Base64:
    case Tag::Boolean:
      DeliverTyped(tag, text);
      // Marks the enclosing value as filled, so that its end tag does not deliver the surrounding
      // text as a second value.
      if (!openValues_.empty()) openValues_.back().produced = true;
      return;
    case Tag::Value:
      if (openValues_.empty()) return;
      // Text directly inside the value, whitespace or nothing included.
      if (!openValues_.back().produced) DeliverString(text);
      openValues_.pop_back();
      return;
    case Tag::Struct:
    case Tag::Array:
      break;
    default:
      return;  // members and every other element
  }
  if (!containers_.empty()) {
    // Taken off the stack before delivery, so that it goes into its parent and not into itself.
    Container done = containers_.back();
    containers_.pop_back();
    if (done.structValue)
      Deliver([&](IRpcItem& item) { item.SetStruct(done.structValue); });
    else
      Deliver([&](IRpcItem& item) { item.SetArray(done.arrayValue); });
    if (!openValues_.empty()) openValues_.back().produced = true;
  }
}

void TRpcClientParser::DeliverString(const std::string& text) {
  Deliver([&](IRpcItem& item) { item.SetString(text == kNullText ? std::string_view() : text); });
}

void TRpcClientParser::DeliverTyped(Tag tag, const std::string& text) {
  switch (tag) {
    case Tag::String:
      DeliverString(text);
      break;
    case Tag::Int: {
      // Converted before Deliver, so text that fails to convert raises before a name is used up or
      // an item made.
      const int32_t value = ReadRpcInteger(text);
      Deliver([&](IRpcItem& item) { item.SetInteger(value); });
      break;
    }
    case Tag::Double: {
      const double value = ReadRpcDouble(text);
      Deliver([&](IRpcItem& item) { item.SetDouble(value); });
      break;
    }
    case Tag::DateTime: {
      const TDateTime value = ReadRpcDateTime(text);
      Deliver([&](IRpcItem& item) { item.SetDateTime(value); });
      break;
    }
    case Tag::Base64:
      // Stays in its encoded form; nothing is decoded here.
      Deliver([&](IRpcItem& item) { item.SetBase64Raw(text); });
      break;
    case Tag::Boolean: {
      const bool value = ReadRpcBoolean(text);
      Deliver([&](IRpcItem& item) { item.SetBoolean(value); });
      break;
    }
    default:
      break;
  }
}

// A completed value goes into the innermost open container (a struct takes
// it under the most recent pending name), or becomes the result's value.
void TRpcClientParser::Deliver(const std::function<void(IRpcItem&)>& setValue) {
  if (containers_.empty()) {
    setValue(*result_);
    if (result_->IsStruct()) {
      auto fault = result_->AsStruct();
      // A struct with this key at the top level counts as a fault, whatever element surrounds it;
      // the same struct inside another container stays plain data.
      if (fault->KeyExists("faultCode")) {
        const int32_t code = fault->Keys("faultCode")->AsInteger();
        std::string message = fault->Keys("faultString")->AsString();
        result_->SetError(code, std::move(message));
      }
    }
    return;
  }
  Container& top = containers_.back();
  if (top.structValue) {
    if (pendingNames_.empty()) throw EXmlRpcError("The xml-rpc response has a struct member without a name");
    // The latest name is the right one even when structs nest: while member "a" holds a struct
    // with member "b", "b" is taken first, and "a" is on top again when the inner struct closes.
    auto item = std::make_shared<TRpcStructItem>(pendingNames_.back());
    pendingNames_.pop_back();
    setValue(*item);
    top.structValue->AddItem(std::move(item));
  } else {
    auto item = std::make_shared<TRpcArrayItem>();
    setValue(*item);
    top.arrayValue->AddItem(std::move(item));
  }
}

}  // namespace tai
