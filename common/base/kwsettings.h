// The settings store: every persistent user setting of the program, in one
// hierarchy of keys under a root key of the user's registry (on Linux a
// settings file, see kwsettingsqt.h).
//
// A value path names a value: the text before its last "\" is the key path
// below the root, the text after it the value name. A path without "\" names
// a value of the root key, an empty path the root key's default value.
//
// Every value is stored as text: strings as they are, integers in decimal,
// booleans as "1"/"0", floating-point numbers in the general format with a
// period, anything else as its text. Writing empty text deletes the value.
// Reading converts the text to the type of the default the caller gives; a
// missing key or a failed conversion gives that default, a missing value of
// an existing key reads as empty text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/base/kwobjects.h"
#include "common/base/kwregistryaccessor.h"
#include "common/base/kwstringlist.h"
#include "common/base/variant.h"

namespace tai {

class IkwSettings {
 public:
  virtual ~IkwSettings() = default;

  virtual std::string GetRootPath() const = 0;
  virtual void SetValue(const std::string& path, const Variant& value) = 0;
  virtual Variant GetValue(const std::string& path, const Variant& defaultValue) = 0;
  virtual void SetAsString(const std::string& path, const std::string& value) = 0;
  virtual std::string GetAsString(const std::string& path) = 0;  // default ""
  virtual void SetAsInteger(const std::string& path, int32_t value) = 0;
  virtual int32_t GetAsInteger(const std::string& path) = 0;  // default 0
  virtual void SetAsFloat(const std::string& path, double value) = 0;
  virtual double GetAsFloat(const std::string& path) = 0;  // default 0.0
  virtual void SetAsBoolean(const std::string& path, bool value) = 0;
  virtual bool GetAsBoolean(const std::string& path) = 0;  // default false
  // The names of the values (subkeys) of the key below the root; a new list,
  // empty when the key does not exist.
  virtual std::shared_ptr<IkwStringListReader> GetValueNames(const std::string& keyPath) = 0;
  virtual std::shared_ptr<IkwStringListReader> GetChildNames(const std::string& keyPath) = 0;
  // Deletes the key below the root with all its subkeys and values.
  virtual void DeleteNode(const std::string& keyPath) = 0;
  // Deletes the named value; nothing when its key does not exist.
  virtual void DeleteValue(const std::string& path) = 0;
};
using IkwSettingsPtr = std::shared_ptr<IkwSettings>;

// The store over a registry accessor. Each operation holds the collection's
// lock, opens the key it needs and closes it before it returns. Create it
// with NewKwSettingsRegistry.
class TkwSettingsRegistry : public TkwCollection, public IkwSettings {
 public:
  TkwSettingsRegistry(std::unique_ptr<IkwRegistryAccessor> registry, const std::string& rootPath);

  std::string GetRootPath() const override { return rootPath_; }
  void SetValue(const std::string& path, const Variant& value) override;
  Variant GetValue(const std::string& path, const Variant& defaultValue) override;
  void SetAsString(const std::string& path, const std::string& value) override;
  std::string GetAsString(const std::string& path) override;
  void SetAsInteger(const std::string& path, int32_t value) override;
  int32_t GetAsInteger(const std::string& path) override;
  void SetAsFloat(const std::string& path, double value) override;
  double GetAsFloat(const std::string& path) override;
  void SetAsBoolean(const std::string& path, bool value) override;
  bool GetAsBoolean(const std::string& path) override;
  std::shared_ptr<IkwStringListReader> GetValueNames(const std::string& keyPath) override;
  std::shared_ptr<IkwStringListReader> GetChildNames(const std::string& keyPath) override;
  void DeleteNode(const std::string& keyPath) override;
  void DeleteValue(const std::string& path) override;

 private:
  std::string ReadRawText(const std::string& valueName);

  std::unique_ptr<IkwRegistryAccessor> registry_;
  std::string rootPath_;
};

// The store over the accessor, with the root path normalised.
IkwSettingsPtr NewKwSettingsRegistry(std::unique_ptr<IkwRegistryAccessor> registry, const std::string& rootPath);

// The root path as the store keeps it: empty stays empty; a path ending in
// "/", ":" or "\" is kept; a single letter gets ":\"; any other path gets
// "/" when it holds a "/", else "\".
std::string NormalizeSettingsRootPath(const std::string& path);

// The text a value is stored as ("1"/"0" for booleans).
std::string SettingsValueText(const Variant& value);

// Where data kept per payroll client and per company lives, from the
// server's internal client and company numbers:
// "PerClientSettings\<ClNbr>" and
// "PerClientSettings\<ClNbr>\PerCompanySettings\<CoNbr>".
std::string ClientSettingsPath(int32_t clNbr);
std::string CompanySettingsPath(int32_t clNbr, int32_t coNbr);

}  // namespace tai
