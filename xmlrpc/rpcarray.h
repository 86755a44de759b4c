// An XML-RPC array: values in order.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xmlrpc/rpcitem.h"

namespace tai {

// Elements are handled through shared pointers, so an array and its callers can hold the same one.
class IRpcArray {
 public:
  virtual ~IRpcArray() = default;

  virtual void AddString(std::string_view value) = 0;
  virtual void AddInteger(int32_t value) = 0;
  virtual void AddDouble(double value) = 0;
  virtual void AddBoolean(bool value) = 0;
  virtual void AddDateTime(TDateTime value) = 0;
  // Base64 of plain bytes (encoded here), or base64 text as it is.
  virtual void AddBase64(std::string_view bytes) = 0;
  virtual void AddBase64Raw(std::string base64) = 0;
  virtual void AddStruct(std::shared_ptr<IRpcStruct> value) = 0;
  virtual void AddArray(std::shared_ptr<IRpcArray> value) = 0;
  // Appends the given element itself, where the typed adders make a new one.
  virtual void AddItem(std::shared_ptr<IRpcArrayItem> item) = 0;

  virtual int Count() const = 0;
  // Indexes start at 0.
  virtual std::shared_ptr<IRpcArrayItem> Items(int index) const = 0;
  // Count stays the same; whoever still holds the old element keeps it alive.
  virtual void ReplaceItem(int index, std::shared_ptr<IRpcArrayItem> item) = 0;
  virtual void Clear() = 0;
};

// The virtual base lets a class combine this with another implementation of IRpcArray and still
// have a single IRpcArray part.
class TRpcArray : public virtual IRpcArray {
 public:
  void AddString(std::string_view value) override;
  void AddInteger(int32_t value) override;
  void AddDouble(double value) override;
  void AddBoolean(bool value) override;
  void AddDateTime(TDateTime value) override;
  void AddBase64(std::string_view bytes) override;
  void AddBase64Raw(std::string base64) override;
  void AddStruct(std::shared_ptr<IRpcStruct> value) override;
  void AddArray(std::shared_ptr<IRpcArray> value) override;
  void AddItem(std::shared_ptr<IRpcArrayItem> item) override;

  int Count() const override { return static_cast<int>(items_.size()); }
  std::shared_ptr<IRpcArrayItem> Items(int index) const override;
  void ReplaceItem(int index, std::shared_ptr<IRpcArrayItem> item) override;
  void Clear() override { items_.clear(); }

 protected:
  // A new element at the end, for the adders.
  std::shared_ptr<TRpcArrayItem> NewItem();

 private:
  // The vector's own operator[] checks no bounds, so Items and ReplaceItem call this before they
  // index.
  void CheckIndex(int index) const;

  // Holds interface pointers, so elements from AddItem may be of another class than the
  // TRpcArrayItem that NewItem makes.
  std::vector<std::shared_ptr<IRpcArrayItem>> items_;
};

}  // namespace tai
