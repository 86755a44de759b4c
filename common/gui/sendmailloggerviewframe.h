// The log view with the logs for support: it keeps the session's developer
// and user logs in memory from its creation on, and its two buttons pack
// them (with the log files) into a password-protected 7z archive, which is
// then shown in its folder or attached to a new message to support.
#pragma once

#include <memory>
#include <string>

#include "common/base/datetime.h"
#include "common/base/memorystream.h"
#include "common/gui/commonloggerviewframe.h"
#include "common/tavapiconnection.h"

namespace Ui {
class TSendMailLoggerViewFrame;
}

namespace tai {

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
  ILoggerEventSinkPtr debugLogWriter_;
  ILoggerEventSinkPtr userLogWriter_;
};

}  // namespace tai
