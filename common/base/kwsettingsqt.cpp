#include "common/base/kwsettingsqt.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "common/base/commonfunctions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"

namespace tai {

namespace {

namespace fs = std::filesystem;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The format of the stores: the platform's own (the registry on Windows, a
// file on Linux), unless a folder of their own was chosen for them
// (SetUserSettingsDirectory): on Windows they are then files too.
QSettings::Format& StoreFormat() {
  static QSettings::Format format = QSettings::NativeFormat;
  return format;
}

std::unique_ptr<QSettings> NewQSettings(const std::string& organization, const std::string& application) {
  auto settings =
      std::make_unique<QSettings>(StoreFormat(), QSettings::UserScope, Q(organization), Q(application));
  // Only this application's own settings, not the organisation's or the system's.
  settings->setFallbacksEnabled(false);
  return settings;
}

// A value name as QSettings keeps it.
QString KeyOf(const std::string& name) { return name.empty() ? QStringLiteral("Default") : Q(name); }

// True when the current group of the settings holds a value or a subkey.
bool GroupHasContent(QSettings& settings, const QString& group) {
  settings.beginGroup(group);
  bool result = !settings.allKeys().isEmpty();
  settings.endGroup();
  return result;
}

#ifndef _WIN32
// The settings file exists, private to the user, before QSettings writes it:
// QSettings replaces the file by a new one with the old one's permissions.
void PrepareSettingsFile(const std::string& fileName) {
  fs::path file(fileName);
  std::error_code ec;
  if (!fs::exists(file.parent_path(), ec)) {
    fs::create_directories(file.parent_path(), ec);
    if (!ec) fs::permissions(file.parent_path(), fs::perms::owner_all, ec);
  }
  int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

void MakeSettingsFilePrivate(const std::string& fileName) { ::chmod(fileName.c_str(), 0600); }
#else
void PrepareSettingsFile(const std::string&) {}
void MakeSettingsFilePrivate(const std::string&) {}
#endif

class TkwQtRegistryAccessor : public IkwRegistryAccessor {
 public:
  TkwQtRegistryAccessor(std::string organization, std::string application)
      : organization_(std::move(organization)), application_(std::move(application)) {}

  bool OpenKey(const std::string& keyPath, bool canCreate) override {
    CloseKey();
    std::optional<QString> group = GroupOf(keyPath);
    if (!group) return false;
    auto settings = NewQSettings(organization_, application_);
    // A key comes to exist with its first value, so creating needs nothing here.
    if (!canCreate && !GroupHasContent(*settings, *group)) return false;
    settings->beginGroup(*group);
    settings_ = std::move(settings);
    return true;
  }

  void CloseKey() override { settings_.reset(); }

  TkwRegDataType GetDataType(const std::string& name) override {
    QVariant value = Open().value(KeyOf(name));
    if (!value.isValid()) return TkwRegDataType::None;
    switch (value.typeId()) {
      case QMetaType::QString: return TkwRegDataType::String;
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong: return TkwRegDataType::Integer;
      case QMetaType::QByteArray: return TkwRegDataType::Binary;
      default: return TkwRegDataType::Other;
    }
  }

  int32_t ReadInteger(const std::string& name) override { return Open().value(KeyOf(name)).toInt(); }

  std::string ReadBinary(const std::string& name) override {
    QByteArray bytes = Open().value(KeyOf(name)).toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
  }

  std::string ReadString(const std::string& name) override {
    QVariant value = Open().value(KeyOf(name));
    if (!value.isValid()) return std::string();
    switch (value.typeId()) {
      case QMetaType::QString:
        return value.toString().toStdString();
      // A number value of the registry (REG_DWORD, REG_QWORD), as earlier
      // installations or an administrator may have left it, reads as its
      // decimal text: the store writes every value as a string.
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
        return value.toString().toStdString();
      default:
        throw ERegistryException(Format("Invalid data type for '%s'", {name}));
    }
  }

  void WriteString(const std::string& name, const std::string& text) override {
    const QString key = KeyOf(name);
    const QString value = Q(text);
    // The same text again leaves the file as it is: every write rewrites
    // the whole file, and the program stores its mappings often.
    const QVariant stored = Open().value(key);
    if (stored.typeId() == QMetaType::QString && stored.toString() == value) return;
    Open().setValue(key, value);
    Commit(*settings_, Format("Failed to set data for '%s'", {name}));
  }

  bool DeleteValue(const std::string& name) override {
    QSettings& settings = Open();
    QString key = KeyOf(name);
    if (!settings.contains(key)) return false;
    // QSettings removes a subkey of the same name with the value; keep it.
    std::vector<std::pair<QString, QVariant>> subkeyValues;
    settings.beginGroup(key);
    for (const QString& k : settings.allKeys()) subkeyValues.emplace_back(key + "/" + k, settings.value(k));
    settings.endGroup();
    settings.remove(key);
    for (const auto& [k, v] : subkeyValues) settings.setValue(k, v);
    Commit(settings, Format("Failed to delete value '%s'", {name}));
    return true;
  }

  std::vector<std::string> GetValueNames() override { return Strings(Open().childKeys()); }
  std::vector<std::string> GetKeyNames() override { return Strings(Open().childGroups()); }

  bool DeleteKey(const std::string& keyPath) override {
    std::optional<QString> group = GroupOf(keyPath);
    if (!group) return false;
    auto settings = NewQSettings(organization_, application_);
    if (!GroupHasContent(*settings, *group)) return false;
    if (group->isEmpty()) {
      settings->clear();
    } else {
      // QSettings removes a value of the same name with the key; keep it.
      QVariant sameNamedValue = settings->contains(*group) ? settings->value(*group) : QVariant();
      settings->remove(*group);
      if (sameNamedValue.isValid()) settings->setValue(*group, sameNamedValue);
    }
    Commit(*settings, Format("Failed to delete key '%s'", {keyPath}));
    return true;
  }

 private:
  QSettings& Open() {
    KwAssert(settings_ != nullptr, "No registry key is open");
    return *settings_;
  }

  // The QSettings group of a full key path, or nothing when the path is not
  // at or below Software\<organisation>\<application>.
  std::optional<QString> GroupOf(const std::string& keyPath) const {
    std::vector<std::string> names;
    for (const std::string& name : SplitString(ReplaceAll(keyPath, "\\", "/"), '/')) {
      if (!name.empty()) names.push_back(name);
    }
    if (names.size() < 3 || !SameText(names[0], "Software") || !SameText(names[1], organization_) ||
        !SameText(names[2], application_)) {
      return std::nullopt;
    }
    names.erase(names.begin(), names.begin() + 3);
    return Q(JoinStrings(names, "/"));
  }

  static void Commit(QSettings& settings, const std::string& failure) {
    std::string fileName = settings.fileName().toStdString();
    PrepareSettingsFile(fileName);
    settings.sync();
    MakeSettingsFilePrivate(fileName);
    if (settings.status() != QSettings::NoError) throw ERegistryException(failure);
  }

  static std::vector<std::string> Strings(const QStringList& list) {
    std::vector<std::string> result;
    result.reserve(static_cast<size_t>(list.size()));
    for (const QString& s : list) result.push_back(s.toStdString());
    return result;
  }

  std::string organization_;
  std::string application_;
  std::unique_ptr<QSettings> settings_;  // the open key
};

}  // namespace

std::unique_ptr<IkwRegistryAccessor> NewQtRegistryAccessor(const std::string& organization,
                                                           const std::string& application) {
  return std::make_unique<TkwQtRegistryAccessor>(organization, application);
}

IkwSettingsPtr NewUserSettings(const std::string& organization, const std::string& application) {
  return NewKwSettingsRegistry(NewQtRegistryAccessor(organization, application),
                               "Software\\" + organization + "\\" + application);
}

std::string SettingsApplicationName() { return fs::path(ExeFileName()).stem().string(); }

IkwSettingsPtr NewApplicationSettings() { return NewUserSettings(kSettingsOrganization, SettingsApplicationName()); }

void SetUserSettingsDirectory(const std::string& directory) {
#ifdef _WIN32
  // The registry has no folders: the stores become files in this one.
  StoreFormat() = QSettings::IniFormat;
#endif
  QSettings::setPath(StoreFormat(), QSettings::UserScope, Q(directory));
}

std::string MatchWordsFileName() {
  const std::string application = SettingsApplicationName();
  const fs::path settings(UserSettingsFileName(kSettingsOrganization, application));
  return (settings.parent_path() / (application + "-words.txt")).string();
}

std::string UserSettingsFileName(const std::string& organization, const std::string& application) {
  return NewQSettings(organization, application)->fileName().toStdString();
}

}  // namespace tai
