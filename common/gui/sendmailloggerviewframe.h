// The log view with the logs for support: it keeps the session's developer
// and user logs in memory from its creation on (the newest entries, within
// a limit each), and its two buttons pack them (with the log files) into a
// password-protected 7z archive, which is then shown in its folder or
// attached to a new message to support.
#pragma once

#include <memory>
#include <string>

#include "common/base/datetime.h"
#include "common/base/memorystream.h"
#include "common/gui/commonloggerviewframe.h"
#include "common/logging/logoutputs.h"
#include "common/tavapi/tavapiconnection.h"

namespace Ui {
class TSendMailLoggerViewFrame;
}

namespace tai {

// What the session logs keep in memory, each: the newest entries up to
// these sizes (the user log file keeps every message for the operator).
constexpr size_t kSessionDebugLogLimit = 16 * 1024 * 1024;
constexpr size_t kSessionUserLogLimit = 4 * 1024 * 1024;

class TSendMailLoggerViewFrame : public TCommonLoggerViewFrame {
  Q_OBJECT

 public:
  explicit TSendMailLoggerViewFrame(QWidget* parent = nullptr);
  ~TSendMailLoggerViewFrame() override;

  // Settings of the program, given by the application frame; never logged
  // or shown.
  std::string ArchivePassword;
  std::string SupportAddress;
  // Where "LogArchives" and "SevenZipDll" are looked up.
  TRedirectionProvider Redirection = OpenRedirection;

  const TMemoryStream& SessionUserLog() const { return sessionUserLog_; }
  const TMemoryStream& SessionDebugLog() const { return sessionDebugLog_; }
  // Other limits for the session logs (kSessionDebugLogLimit and
  // kSessionUserLogLimit unless set).
  void SetSessionLogLimits(size_t debugLog, size_t userLog);

  // Packs the logs into the archive for that time in the directory; returns
  // its full name.
  std::string PackLogs(const std::string& directory, TDateTime time);

  // The two buttons.
  void PackAndOpenFolder();
  void SendByMail();

 private:
  std::unique_ptr<Ui::TSendMailLoggerViewFrame> ui_;
  TMemoryStream sessionDebugLog_;
  TMemoryStream sessionUserLog_;
  std::shared_ptr<TStreamLogOutput> debugLogOutput_;
  std::shared_ptr<TStreamLogOutput> userLogOutput_;
  ILoggerEventSinkPtr debugLogWriter_;
  ILoggerEventSinkPtr userLogWriter_;
};

}  // namespace tai
