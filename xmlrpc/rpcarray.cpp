/*
 * Keeps an ordered list of shared XML-RPC values. The typed adders append an empty element through
 * NewItem and then set its value, while AddItem appends the caller's own element. Reading and
 * replacing by position pass CheckIndex first.
 */
#include "xmlrpc/rpcarray.h"

#include "xmlrpc/xmlrpcerror.h"

namespace tai {

// The element is already the last in the list when it is returned, so an adder only has to set its
// value.
std::shared_ptr<TRpcArrayItem> TRpcArray::NewItem() {
  auto item = std::make_shared<TRpcArrayItem>();
  items_.push_back(item);
  return item;
}

void TRpcArray::AddString(std::string_view value) { NewItem()->SetString(value); }
void TRpcArray::AddInteger(int32_t value) { NewItem()->SetInteger(value); }
void TRpcArray::AddDouble(double value) { NewItem()->SetDouble(value); }
void TRpcArray::AddBoolean(bool value) { NewItem()->SetBoolean(value); }
void TRpcArray::AddDateTime(TDateTime value) { NewItem()->SetDateTime(value); }
void TRpcArray::AddBase64(std::string_view bytes) { NewItem()->SetBase64(bytes); }
void TRpcArray::AddBase64Raw(std::string base64) { NewItem()->SetBase64Raw(std::move(base64)); }
void TRpcArray::AddStruct(std::shared_ptr<IRpcStruct> value) { NewItem()->SetStruct(std::move(value)); }
void TRpcArray::AddArray(std::shared_ptr<IRpcArray> value) { NewItem()->SetArray(std::move(value)); }
void TRpcArray::AddItem(std::shared_ptr<IRpcArrayItem> item) { items_.push_back(std::move(item)); }

void TRpcArray::CheckIndex(int index) const { CheckListIndex(index, items_.size()); }

// Gives the shared element, not a copy: a change made through it shows in the array.
std::shared_ptr<IRpcArrayItem> TRpcArray::Items(int index) const {
  CheckIndex(index);
  return items_[index];
}

void TRpcArray::ReplaceItem(int index, std::shared_ptr<IRpcArrayItem> item) {
  CheckIndex(index);
  items_[index] = std::move(item);
}

}  // namespace tai
