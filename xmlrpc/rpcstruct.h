// An XML-RPC struct: members (name and value) in the order they were added.
// Duplicate names are allowed; lookup by name ignores letter case and takes
// the first match.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xmlrpc/rpcitem.h"

namespace tai {

class IRpcStruct {
 public:
  virtual ~IRpcStruct() = default;

  virtual void AddString(std::string_view name, std::string_view value) = 0;
  virtual void AddInteger(std::string_view name, int32_t value) = 0;
  virtual void AddDouble(std::string_view name, double value) = 0;
  virtual void AddBoolean(std::string_view name, bool value) = 0;
  virtual void AddDateTime(std::string_view name, TDateTime value) = 0;
  // Base64 of plain bytes (encoded here), or base64 text as it is.
  virtual void AddBase64(std::string_view name, std::string_view bytes) = 0;
  virtual void AddBase64Raw(std::string_view name, std::string base64) = 0;
  virtual void AddStruct(std::string_view name, std::shared_ptr<IRpcStruct> value) = 0;
  virtual void AddArray(std::string_view name, std::shared_ptr<IRpcArray> value) = 0;
  virtual void AddItem(std::shared_ptr<IRpcStructItem> item) = 0;

  virtual int Count() const = 0;
  virtual std::shared_ptr<IRpcStructItem> Items(int index) const = 0;
  // The member's name at the index (unescaped).
  virtual std::string Names(int index) const = 0;
  virtual bool KeyExists(std::string_view name) const = 0;
  // Raises EXmlRpcError "Key [%s] not found" when no member has the name.
  virtual int IndexOf(std::string_view name) const = 0;
  virtual std::shared_ptr<IRpcStructItem> Keys(std::string_view name) const = 0;
  virtual void Delete(int index) = 0;
  virtual void Delete(std::string_view name) = 0;
  virtual void Clear() = 0;
};

class TRpcStruct : public IRpcStruct {
 public:
  void AddString(std::string_view name, std::string_view value) override;
  void AddInteger(std::string_view name, int32_t value) override;
  void AddDouble(std::string_view name, double value) override;
  void AddBoolean(std::string_view name, bool value) override;
  void AddDateTime(std::string_view name, TDateTime value) override;
  void AddBase64(std::string_view name, std::string_view bytes) override;
  void AddBase64Raw(std::string_view name, std::string base64) override;
  void AddStruct(std::string_view name, std::shared_ptr<IRpcStruct> value) override;
  void AddArray(std::string_view name, std::shared_ptr<IRpcArray> value) override;
  void AddItem(std::shared_ptr<IRpcStructItem> item) override;

  int Count() const override { return static_cast<int>(items_.size()); }
  std::shared_ptr<IRpcStructItem> Items(int index) const override;
  std::string Names(int index) const override;
  bool KeyExists(std::string_view name) const override;
  int IndexOf(std::string_view name) const override;
  std::shared_ptr<IRpcStructItem> Keys(std::string_view name) const override;
  void Delete(int index) override;
  void Delete(std::string_view name) override;
  void Clear() override { items_.clear(); }

 private:
  std::shared_ptr<TRpcStructItem> NewItem(std::string_view name);
  int Find(std::string_view name) const;  // -1 when absent

  std::vector<std::shared_ptr<IRpcStructItem>> items_;
};

}  // namespace tai
