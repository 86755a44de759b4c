// The small registry interface under the settings store: one hive, keys named
// by "\"-separated paths, string, integer and binary values. The store opens a
// key for each of its operations and closes it before it returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/exceptions.h"

namespace tai {

// A failure of the registry itself, such as a value that cannot be read as
// text or a write that did not reach the store ("Failed to set data for 'X'").
class ERegistryException : public Exception {
 public:
  using Exception::Exception;
};

enum class TkwRegDataType {
  None,     // no such value
  String,   // text (REG_SZ and its kin)
  Integer,  // a 32-bit number (REG_DWORD)
  Binary,   // bytes (REG_BINARY)
  Other,    // anything else; ReadString raises for it
};

class IkwRegistryAccessor {
 public:
  virtual ~IkwRegistryAccessor() = default;

  // Opens the key at the full path (the hive's root when empty), creating it
  // when canCreate is set. False when it does not exist and was not created,
  // or cannot be opened; no key is open then.
  virtual bool OpenKey(const std::string& keyPath, bool canCreate) = 0;
  // Closes the open key; does nothing when no key is open. Never raises.
  virtual void CloseKey() = 0;

  // Values of the open key, by name ("" is the key's default value).
  virtual TkwRegDataType GetDataType(const std::string& name) = 0;
  virtual int32_t ReadInteger(const std::string& name) = 0;
  virtual std::string ReadBinary(const std::string& name) = 0;  // the bytes, one per char
  virtual std::string ReadString(const std::string& name) = 0;  // "" when missing
  // Each change is committed before the call returns; a change that cannot
  // be committed raises ERegistryException.
  virtual void WriteString(const std::string& name, const std::string& text) = 0;
  // True when the value existed.
  virtual bool DeleteValue(const std::string& name) = 0;
  virtual std::vector<std::string> GetValueNames() = 0;
  virtual std::vector<std::string> GetKeyNames() = 0;

  // Deletes the key at the full path with all its subkeys and values; needs
  // no open key. False when there was nothing to delete.
  virtual bool DeleteKey(const std::string& keyPath) = 0;
};

}  // namespace tai
