// The XML-RPC value model: one reference-counted value that holds exactly one
// kind at a time (setting another kind replaces the old value), and the
// named (struct member), array element and call result forms of it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/base/datetime.h"

namespace tai {

class IRpcStruct;
class IRpcArray;

enum class TRpcDataType { None, Double, Integer, String, Boolean, DateTime, Base64, Struct, Array, Error };

// Strings are kept escaped: "&" first, then "<", ">", '"' and "'" become
// their entities. Unescaping undoes it, "&amp;" last.
std::string RpcEscape(std::string_view text);
std::string RpcUnescape(std::string_view text);

class IRpcItem {
 public:
  virtual ~IRpcItem() = default;

  virtual TRpcDataType DataType() const = 0;
  virtual bool IsArray() const = 0;
  virtual bool IsBase64() const = 0;
  virtual bool IsBoolean() const = 0;
  virtual bool IsDate() const = 0;
  virtual bool IsDouble() const = 0;
  virtual bool IsError() const = 0;
  virtual bool IsInteger() const = 0;
  virtual bool IsString() const = 0;
  virtual bool IsStruct() const = 0;
  // Back to the fresh state: no value.
  virtual void Clear() = 0;

  // A string: the ordinary setter escapes, the getter unescapes; the raw
  // forms store and return the kept (escaped) text.
  virtual void SetString(std::string_view value) = 0;
  virtual void SetStringRaw(std::string value) = 0;
  virtual std::string AsString() const = 0;
  virtual const std::string& AsStringRaw() const = 0;

  virtual void SetInteger(int32_t value) = 0;
  virtual int32_t AsInteger() const = 0;
  virtual void SetDouble(double value) = 0;
  virtual double AsDouble() const = 0;
  virtual void SetBoolean(bool value) = 0;
  virtual bool AsBoolean() const = 0;
  virtual void SetDateTime(TDateTime value) = 0;
  virtual TDateTime AsDateTime() const = 0;

  // Base64, kept as base64 text: set from plain bytes (encoded), from a
  // file's bytes, or as base64 text itself; read decoded or as kept.
  virtual void SetBase64(std::string_view bytes) = 0;
  virtual void SetBase64FromFile(const std::string& fileName) = 0;
  virtual void SetBase64Raw(std::string base64) = 0;
  virtual std::string AsBase64() const = 0;
  virtual const std::string& AsBase64Raw() const = 0;

  virtual void SetStruct(std::shared_ptr<IRpcStruct> value) = 0;
  virtual std::shared_ptr<IRpcStruct> AsStruct() const = 0;
  virtual void SetArray(std::shared_ptr<IRpcArray> value) = 0;
  virtual std::shared_ptr<IRpcArray> AsArray() const = 0;

  // An error: only in a call result.
  virtual void SetError(int32_t code, std::string message) = 0;
  virtual int32_t ErrorCode() const = 0;
  virtual const std::string& ErrorMessage() const = 0;
};

// A struct member: a value with a name. The name is kept escaped like a
// string; Name() returns it unescaped, NameRaw() as kept.
class IRpcStructItem : public virtual IRpcItem {
 public:
  virtual std::string Name() const = 0;
  virtual const std::string& NameRaw() const = 0;
};

// An element of an array (and a parameter of a call).
class IRpcArrayItem : public virtual IRpcItem {};

// The outcome of one call: a value of any kind, or an error with a code and
// a message.
class IRpcResult : public virtual IRpcItem {};

class TRpcItem : public virtual IRpcItem {
 public:
  TRpcDataType DataType() const override { return type_; }
  bool IsArray() const override { return type_ == TRpcDataType::Array; }
  bool IsBase64() const override { return type_ == TRpcDataType::Base64; }
  bool IsBoolean() const override { return type_ == TRpcDataType::Boolean; }
  bool IsDate() const override { return type_ == TRpcDataType::DateTime; }
  bool IsDouble() const override { return type_ == TRpcDataType::Double; }
  bool IsError() const override { return type_ == TRpcDataType::Error; }
  bool IsInteger() const override { return type_ == TRpcDataType::Integer; }
  bool IsString() const override { return type_ == TRpcDataType::String; }
  bool IsStruct() const override { return type_ == TRpcDataType::Struct; }
  void Clear() override;

  void SetString(std::string_view value) override;
  void SetStringRaw(std::string value) override;
  std::string AsString() const override;
  const std::string& AsStringRaw() const override;
  void SetInteger(int32_t value) override;
  int32_t AsInteger() const override;
  void SetDouble(double value) override;
  double AsDouble() const override;
  void SetBoolean(bool value) override;
  bool AsBoolean() const override;
  void SetDateTime(TDateTime value) override;
  TDateTime AsDateTime() const override;
  void SetBase64(std::string_view bytes) override;
  void SetBase64FromFile(const std::string& fileName) override;
  void SetBase64Raw(std::string base64) override;
  std::string AsBase64() const override;
  const std::string& AsBase64Raw() const override;
  void SetStruct(std::shared_ptr<IRpcStruct> value) override;
  std::shared_ptr<IRpcStruct> AsStruct() const override;
  void SetArray(std::shared_ptr<IRpcArray> value) override;
  std::shared_ptr<IRpcArray> AsArray() const override;
  void SetError(int32_t code, std::string message) override;
  int32_t ErrorCode() const override;
  const std::string& ErrorMessage() const override;

 private:
  void Require(TRpcDataType type, const char* message) const;

  TRpcDataType type_ = TRpcDataType::None;
  int32_t integer_ = 0;  // integer, boolean (0/1) or error code
  double number_ = 0;    // double or date-time
  std::string text_;     // escaped string, base64 text or error message
  std::shared_ptr<IRpcStruct> struct_;
  std::shared_ptr<IRpcArray> array_;
};

class TRpcStructItem : public TRpcItem, public IRpcStructItem {
 public:
  // The name as given; it is kept escaped.
  explicit TRpcStructItem(std::string_view name) : name_(RpcEscape(name)) {}
  std::string Name() const override { return RpcUnescape(name_); }
  const std::string& NameRaw() const override { return name_; }

 private:
  std::string name_;
};

class TRpcArrayItem : public TRpcItem, public IRpcArrayItem {};

class TRpcResult : public TRpcItem, public IRpcResult {};

}  // namespace tai
