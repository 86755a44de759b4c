/*
 * Keeps the members in a vector and finds them by a linear scan. The typed Add methods let NewItem
 * append a member without a value and then set it, while AddItem appends a finished one. Lookups
 * by name go through Find, whose -1 KeyExists reports as false and IndexOf turns into an
 * exception.
 */
#include "xmlrpc/rpcstruct.h"

#include "common/base/format.h"
#include "common/base/strutils.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {

// The list and the caller share the returned item, so setting its value changes the stored member.
std::shared_ptr<TRpcStructItem> TRpcStruct::NewItem(std::string_view name) {
  auto item = std::make_shared<TRpcStructItem>(name);
  items_.push_back(item);
  return item;
}

void TRpcStruct::AddString(std::string_view name, std::string_view value) { NewItem(name)->SetString(value); }
void TRpcStruct::AddInteger(std::string_view name, int32_t value) { NewItem(name)->SetInteger(value); }
void TRpcStruct::AddDouble(std::string_view name, double value) { NewItem(name)->SetDouble(value); }
void TRpcStruct::AddBoolean(std::string_view name, bool value) { NewItem(name)->SetBoolean(value); }
void TRpcStruct::AddDateTime(std::string_view name, TDateTime value) { NewItem(name)->SetDateTime(value); }
void TRpcStruct::AddBase64(std::string_view name, std::string_view bytes) { NewItem(name)->SetBase64(bytes); }
void TRpcStruct::AddBase64Raw(std::string_view name, std::string base64) {
  NewItem(name)->SetBase64Raw(std::move(base64));
}
void TRpcStruct::AddStruct(std::string_view name, std::shared_ptr<IRpcStruct> value) {
  NewItem(name)->SetStruct(std::move(value));
}
void TRpcStruct::AddArray(std::string_view name, std::shared_ptr<IRpcArray> value) {
  NewItem(name)->SetArray(std::move(value));
}
// The pointer must not be null, because Find dereferences the members it passes.
void TRpcStruct::AddItem(std::shared_ptr<IRpcStructItem> item) { items_.push_back(std::move(item)); }

std::shared_ptr<IRpcStructItem> TRpcStruct::Items(int index) const {
  CheckListIndex(index, items_.size());
  return items_[index];
}

std::string TRpcStruct::Names(int index) const { return Items(index)->Name(); }

// Names are kept escaped, so the name looked for is escaped the same way.
int TRpcStruct::Find(std::string_view name) const {
  const std::string escaped = RpcEscape(name);
  for (size_t i = 0; i < items_.size(); ++i)
    if (SameText(items_[i]->NameRaw(), escaped)) return static_cast<int>(i);
  return -1;
}

bool TRpcStruct::KeyExists(std::string_view name) const { return Find(name) >= 0; }

int TRpcStruct::IndexOf(std::string_view name) const {
  int index = Find(name);
  if (index < 0) throw EXmlRpcError(Format("Key [%s] not found", {name}));
  return index;
}

// IndexOf throws for a missing name, so the index is in range here without another check.
std::shared_ptr<IRpcStructItem> TRpcStruct::Keys(std::string_view name) const { return items_[IndexOf(name)]; }

void TRpcStruct::Delete(int index) {
  CheckListIndex(index, items_.size());
  // Later members move down by one, so indexes taken earlier may no longer fit.
  items_.erase(items_.begin() + index);
}

// Removes one member per call: with "A", "a" and "B", deleting "a" takes index 0 and leaves "a"
// and "B".
void TRpcStruct::Delete(std::string_view name) { Delete(IndexOf(name)); }

}  // namespace tai
