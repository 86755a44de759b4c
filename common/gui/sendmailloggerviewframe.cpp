/*
 * Keeps two session logs in memory for the log view and packs them for support at the press of a
 * button. The constructor builds a chain for each log, from writer through output to stream, and
 * adds the writers to the keeper's stateful logger as sinks. Both button handlers get their
 * archive from PackLogs; one then opens its folder, the other passes it to the mail program. The
 * password, address and redirection are public fields read at the moment of use, so the owner can
 * set them after construction.
 */
#include "common/gui/sendmailloggerviewframe.h"

#include <filesystem>

#include <QPushButton>
#include <QVBoxLayout>

#include "common/base/appinfo.h"
#include "common/base/commonfunctions.h"
#include "common/base/format.h"
#include "common/base/mailcompose.h"
#include "common/gui/desktopshell.h"
#include "common/gui/errorboundary.h"
#include "common/logging/logarchive.h"
#include "ui_sendmailloggerviewframe.h"

namespace tai {

namespace {

// Only the last extension is dropped: "client.exe" gives "client", and "client-1.2" gives
// "client-1".
std::string ProgramName() { return Utf8FromPath(PathFromUtf8(ExeFileName()).stem()); }

}  // namespace

TSendMailLoggerViewFrame::TSendMailLoggerViewFrame(QWidget* parent)
    : TCommonLoggerViewFrame(parent), ui_(std::make_unique<Ui::TSendMailLoggerViewFrame>()) {
  auto panel = new QWidget(this);
  ui_->setupUi(panel);
  FrameLayout()->addWidget(panel);
  connect(ui_->BitBtn1, &QPushButton::clicked, this, [this] { RunGuarded([this] { SendByMail(); }); });
  connect(ui_->BitBtn2, &QPushButton::clicked, this, [this] { RunGuarded([this] { PackAndOpenFolder(); }); });

  // Built from the inside out, as each step takes the one before. The sinks are added last, when
  // the whole chain stands.
  debugLogOutput_ = std::make_shared<TStreamLogOutput>(sessionDebugLog_, kSessionDebugLogLimit);
  userLogOutput_ = std::make_shared<TStreamLogOutput>(sessionUserLog_, kSessionUserLogLimit);
  debugLogWriter_ = std::make_shared<TPlainTextDevLogWriter>(debugLogOutput_);
  userLogWriter_ = std::make_shared<TPlainTextUserLogWriter>(userLogOutput_);
  Keeper().StatefulLogger().AddEventSink(debugLogWriter_);
  Keeper().StatefulLogger().AddEventSink(userLogWriter_);
}

// The writers leave the logger before their streams go.
TSendMailLoggerViewFrame::~TSendMailLoggerViewFrame() {
  // Members are destroyed after this body, in reverse order of declaration, so the streams outlast
  // the members declared below them.
  Keeper().StatefulLogger().RemoveEventSink(debugLogWriter_);
  Keeper().StatefulLogger().RemoveEventSink(userLogWriter_);
  debugLogWriter_.reset();
  userLogWriter_.reset();
}

// The debug limit comes first. Both are plain sizes, so swapped arguments would compile without a
// warning.
void TSendMailLoggerViewFrame::SetSessionLogLimits(size_t debugLog, size_t userLog) {
  debugLogOutput_->SetLimit(debugLog);
  userLogOutput_->SetLimit(userLog);
}

std::string TSendMailLoggerViewFrame::PackLogs(const std::string& directory, TDateTime time) {
  TLogPackRequest request;
  request.Directory = directory;
  request.Time = time;
  request.Password = ArchivePassword;
  request.ProgramName = ProgramName();
  request.SevenZipProgram = Redirection()->GetFileName("SevenZipDll");
  // The qualifier is needed: inside the class the bare name finds the member function. The user
  // log goes before the debug log here.
  return tai::PackLogs(Keeper(), sessionUserLog_, sessionDebugLog_, request);
}

void TSendMailLoggerViewFrame::PackAndOpenFolder() {
  ICommonLogger& logger = Keeper().Logger();
  // Declared outside the try, so the block is still open when the handler below reports the
  // exception.
  LogBlock block(logger, "User clicked \"" + ui_->BitBtn2->text().toStdString() + "\"");
  try {
    const std::string archive = PackLogs(Redirection()->GetDirectory("LogArchives"), Now());
    logger.LogEvent("Debug log packed into " + archive);
    ShowFileInFolder(archive);
  } catch (...) {
    logger.PassthroughException();
  }
}

void TSendMailLoggerViewFrame::SendByMail() {
  ICommonLogger& logger = Keeper().Logger();
  LogBlock block(logger, "User clicked \"" + ui_->BitBtn1->text().toStdString() + "\"");
  try {
    // Taken once, so that the archive and the subject carry the same time even if the minute
    // changes in between.
    const TDateTime time = Now();
    const std::string archive = PackLogs(Redirection()->GetDirectory("LogArchives"), time);
    const std::string subject =
        Format("Debug log - %s, %s", {kApplicationTitle, FormatDateTime("yyyy.mm.dd hh:nn", time)});
    // Starts after the packing, so the handlers below can count on having an archive name.
    try {
      SendMail(SupportAddress, subject, "", archive);
    } catch (const ENoMailProgram& e) {
      // No mail program to take the message: the archive stays, and its
      // folder opens, so that it can be sent another way.
      bool shown = true;
      // A folder that fails to open must not hide the missing mail program; it only selects the
      // shorter message.
      try {
        ShowFileInFolder(archive);
      } catch (const std::exception&) {
        shown = false;
      }
      // An exception thrown in a handler skips the sibling handlers, so the catch below does not
      // remove this archive; the outer one takes over.
      throw ENoMailProgram(Format(shown ? "%s The debug log is packed into \"%s\"; its folder has been opened."
                                        : "%s The debug log is packed into \"%s\".",
                                  {e.Message(), archive}));
    } catch (...) {
      // The mail program never got the message: the archive goes. After a
      // successful hand-over it stays, since the mail program reads the
      // attachment only when the message is sent.
      std::error_code ec;
      // With an error code a failed removal does not throw, and the mail failure is what gets
      // rethrown.
      std::filesystem::remove(PathFromUtf8(archive), ec);
      throw;
    }
    logger.LogEvent("Debug log handed to the mail program: " + archive);
  } catch (...) {
    logger.PassthroughException();
  }
}

}  // namespace tai
