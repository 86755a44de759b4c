/*
 * Turns typed settings into text values under a root key and back again. The typed setters and
 * getters go through SetValue and GetValue, which split the path, open the key through the
 * accessor, handle one value and close the key; the default passed to GetValue picks the
 * conversion. The accessor has one current key, so the lock is held from before the key is opened
 * until after it is closed.
 */
#include "common/base/kwsettings.h"

#include <utility>

#include "common/base/format.h"

namespace tai {

namespace {

struct ValuePath {
  std::string keyPath;  // below the root
  std::string name;
};

// Cuts at the last backslash: "A\B\C" gives key path "A\B" and name "C", "Width" gives an empty
// key path, and "A\" gives an empty name.
ValuePath SplitValuePath(const std::string& path) {
  size_t last = path.rfind('\\');
  if (last == std::string::npos) return {std::string(), path};
  return {path.substr(0, last), path.substr(last + 1)};
}

// The text converted to the type of the default; the default when that
// fails. An unassigned or null default takes the text as it is (the default
// when the text is empty); a date-time or array default is never converted.
Variant ConvertText(const std::string& text, const Variant& defaultValue) {
  try {
    switch (defaultValue.Type()) {
      // A missing value of an existing key comes back as "" here, even when the default is not
      // empty.
      case VarType::String: return Variant(text);
      // Text such as "abc", or the empty text of a missing value, raises EConvertError and so ends
      // in the default.
      case VarType::Integer: return Variant(StrToInt(text));
      case VarType::Boolean: return Variant(Variant(text).AsBool());
      case VarType::Float: return Variant(StrToFloat(text));
      case VarType::Empty:
      case VarType::Null: return text.empty() ? defaultValue : Variant(text);
      default: return defaultValue;
    }
  } catch (const EConvertError&) {
    return defaultValue;
  }
}

// Closes the accessor's key when the operation leaves, also on failure.
class OpenKeyGuard {
 public:
  // Construct it only after OpenKey succeeded, and after the lock guard: destruction runs in
  // reverse, so the key closes before the lock is released.
  explicit OpenKeyGuard(IkwRegistryAccessor& registry) : registry_(registry) {}
  ~OpenKeyGuard() { registry_.CloseKey(); }
  OpenKeyGuard(const OpenKeyGuard&) = delete;
  OpenKeyGuard& operator=(const OpenKeyGuard&) = delete;

 private:
  IkwRegistryAccessor& registry_;
};

}  // namespace

std::string NormalizeSettingsRootPath(const std::string& path) {
  // back() on an empty string is undefined, so this test comes first.
  if (path.empty()) return path;
  char last = path.back();
  if (last == '/' || last == ':' || last == '\\') return path;
  if (path.size() == 1 && ((last >= 'A' && last <= 'Z') || (last >= 'a' && last <= 'z'))) {
    return path + ":\\";
  }
  // The closing separator lets callers append a key path directly: "Software\App" becomes
  // "Software\App\", "a/b" becomes "a/b/".
  return path + (path.find('/') != std::string::npos ? "/" : "\\");
}

std::string SettingsValueText(const Variant& value) {
  if (value.Type() == VarType::Boolean) return value.AsBool() ? "1" : "0";
  return value.AsString();
}

TkwSettingsRegistry::TkwSettingsRegistry(std::unique_ptr<IkwRegistryAccessor> registry,
                                         const std::string& rootPath)
    : registry_(std::move(registry)), rootPath_(NormalizeSettingsRootPath(rootPath)) {}

IkwSettingsPtr NewKwSettingsRegistry(std::unique_ptr<IkwRegistryAccessor> registry, const std::string& rootPath) {
  // KwCreate also runs Initialize, which creates the lock; without it every operation would
  // dereference a null Lock().
  return KwCreate<TkwSettingsRegistry>(std::move(registry), rootPath);
}

void TkwSettingsRegistry::SetValue(const std::string& path, const Variant& value) {
  TkwLockGuard guard(*Lock());
  ValuePath vp = SplitValuePath(path);
  std::string text = SettingsValueText(value);
  // Empty text only deletes, so it never creates the key.
  if (!registry_->OpenKey(rootPath_ + vp.keyPath, !text.empty())) return;
  OpenKeyGuard close(*registry_);
  if (text.empty()) {
    registry_->DeleteValue(vp.name);
  } else {
    registry_->WriteString(vp.name, text);
  }
}

// Needs an open key. ReadString raises for an unsupported type, and that error leaves GetValue,
// because ConvertText is not yet running.
std::string TkwSettingsRegistry::ReadRawText(const std::string& valueName) {
  switch (registry_->GetDataType(valueName)) {
    case TkwRegDataType::None: return std::string();
    case TkwRegDataType::Integer: return std::to_string(registry_->ReadInteger(valueName));
    case TkwRegDataType::Binary: return registry_->ReadBinary(valueName);
    default: return registry_->ReadString(valueName);
  }
}

Variant TkwSettingsRegistry::GetValue(const std::string& path, const Variant& defaultValue) {
  TkwLockGuard guard(*Lock());
  ValuePath vp = SplitValuePath(path);
  std::string text;
  {
    // A missing key returns the default unconverted, unlike a missing value, which goes through
    // ConvertText as empty text.
    if (!registry_->OpenKey(rootPath_ + vp.keyPath, false)) return defaultValue;
    OpenKeyGuard close(*registry_);
    text = ReadRawText(vp.name);
  }
  return ConvertText(text, defaultValue);
}

void TkwSettingsRegistry::SetAsString(const std::string& path, const std::string& value) {
  SetValue(path, Variant(value));
}

std::string TkwSettingsRegistry::GetAsString(const std::string& path) {
  return GetValue(path, Variant(std::string())).AsString();
}

void TkwSettingsRegistry::SetAsInteger(const std::string& path, int32_t value) { SetValue(path, Variant(value)); }

int32_t TkwSettingsRegistry::GetAsInteger(const std::string& path) {
  // The cast loses nothing: an Integer default yields either a StrToInt result or the default 0,
  // both 32-bit.
  return static_cast<int32_t>(GetValue(path, Variant(0)).AsInt());
}

void TkwSettingsRegistry::SetAsFloat(const std::string& path, double value) { SetValue(path, Variant(value)); }

double TkwSettingsRegistry::GetAsFloat(const std::string& path) { return GetValue(path, Variant(0.0)).AsFloat(); }

void TkwSettingsRegistry::SetAsBoolean(const std::string& path, bool value) { SetValue(path, Variant(value)); }

bool TkwSettingsRegistry::GetAsBoolean(const std::string& path) { return GetValue(path, Variant(false)).AsBool(); }

std::shared_ptr<IkwStringListReader> TkwSettingsRegistry::GetValueNames(const std::string& keyPath) {
  TkwLockGuard guard(*Lock());
  auto list = NewKwStringList();
  if (registry_->OpenKey(rootPath_ + keyPath, false)) {
    OpenKeyGuard close(*registry_);
    // The names come in a temporary vector that lives until the loop ends, so they can be moved
    // out.
    for (std::string& name : registry_->GetValueNames()) list->Add(std::move(name));
  }
  return list;
}

std::shared_ptr<IkwStringListReader> TkwSettingsRegistry::GetChildNames(const std::string& keyPath) {
  TkwLockGuard guard(*Lock());
  auto list = NewKwStringList();
  if (registry_->OpenKey(rootPath_ + keyPath, false)) {
    OpenKeyGuard close(*registry_);
    for (std::string& name : registry_->GetKeyNames()) list->Add(std::move(name));
  }
  return list;
}

void TkwSettingsRegistry::DeleteNode(const std::string& keyPath) {
  TkwLockGuard guard(*Lock());
  // An empty keyPath addresses the root key itself, which removes the whole store.
  registry_->DeleteKey(rootPath_ + keyPath);
}

void TkwSettingsRegistry::DeleteValue(const std::string& path) {
  TkwLockGuard guard(*Lock());
  ValuePath vp = SplitValuePath(path);
  if (!registry_->OpenKey(rootPath_ + vp.keyPath, false)) return;
  OpenKeyGuard close(*registry_);
  registry_->DeleteValue(vp.name);
}

std::string ClientSettingsPath(int32_t clNbr) { return "PerClientSettings\\" + std::to_string(clNbr); }

// There is no closing backslash, so add "\" and a name to address a value: client 12, company 7
// gives "PerClientSettings\12\PerCompanySettings\7", where SplitValuePath would take "7" as the
// value name.
std::string CompanySettingsPath(int32_t clNbr, int32_t coNbr) {
  return ClientSettingsPath(clNbr) + "\\PerCompanySettings\\" + std::to_string(coNbr);
}

}  // namespace tai
