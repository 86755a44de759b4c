/*
 * Assembles the logger chain from the inside out and takes it down in the opposite direction. Log
 * files hang on the stateful logger as event sinks, each made of an output that holds the file and
 * a writer that feeds it. Starting or stopping a file adds or removes its writer, while the
 * messages about it go through the top of the chain.
 */
#include "common/logging/commonloggerkeeper.h"

#include "common/base/appinfo.h"
#include "common/base/redirection.h"

namespace tai {

TCommonLoggerKeeper::TCommonLoggerKeeper(ILoggerEventSinkPtr viewSink, const std::string& applicationTitle)
    : viewSink_(std::move(viewSink)) {
  statefulLogger_ = std::make_shared<TStatefulLogger>(applicationTitle + " application");
  statefulLogger_->AddEventSink(viewSink_);
  auto exceptionLogger = std::make_shared<TExceptionLoggerImpl>(statefulLogger_);
  logger_ = std::make_shared<TCommonLogger>(exceptionLogger);
}

TCommonLoggerKeeper::TCommonLoggerKeeper(ILoggerEventSinkPtr viewSink)
    : TCommonLoggerKeeper(std::move(viewSink), kApplicationTitle) {}

TCommonLoggerKeeper::~TCommonLoggerKeeper() {
  try {
    logger_->LogDebug("Stopping to write developer log to file");
    statefulLogger_->RemoveEventSink(devFileWriter_);
    devFileWriter_.reset();
    devFileOutput_.reset();
    logger_->LogDebug("Stopped to write developer log to file");
    // Has to run while logger_ still exists, because it logs before and after detaching the
    // writer.
    StopUserLogFile();
    statefulLogger_->RemoveEventSink(viewSink_);
  } catch (...) {
    // Unbalanced blocks: the root block is already gone; nothing to report to.
  }
  // The exception layer goes first (it logs its farewell), then the
  // stateful logger, which closes the root block.
  logger_.reset();
  // A copy of LoggerPtr() kept elsewhere holds the exception layer alive past this point, so such
  // copies should be dropped before the keeper.
  statefulLogger_.reset();
}

void TCommonLoggerKeeper::StartUserLogFile(const std::string& fileName) {
  logger_->LogDebug("Starting to write user log to file <" + fileName + ">");
  // Detaching the previous writer first makes a second start switch files; otherwise both writers
  // would receive each event.
  statefulLogger_->RemoveEventSink(userFileWriter_);
  userFileWriter_.reset();
  userFileOutput_ = std::make_shared<TFileLogOutput>(fileName);
  userFileWriter_ = std::make_shared<TPlainTextUserLogWriter>(userFileOutput_);
  statefulLogger_->AddEventSink(userFileWriter_);
  logger_->LogDebug("Started to write user log to file <" + fileName + ">");
}

void TCommonLoggerKeeper::StopUserLogFile() {
  logger_->LogDebug("Stopping to write user log to file");
  statefulLogger_->RemoveEventSink(userFileWriter_);
  userFileWriter_.reset();
  userFileOutput_.reset();
  logger_->LogDebug("Stopped to write user log to file");
}

std::string TCommonLoggerKeeper::UserLogFileName() const {
  return userFileOutput_ ? userFileOutput_->GetFileName() : std::string();
}

// Closes only the file; the writer stays attached and the name stays known, unlike after
// StopUserLogFile.
void TCommonLoggerKeeper::CloseUserLogFile() {
  if (userFileOutput_) userFileOutput_->CloseFile();
}

std::string TCommonLoggerKeeper::DevLogFileName() const {
  return devFileOutput_ ? devFileOutput_->GetFileName() : std::string();
}

void TCommonLoggerKeeper::CloseDevLogFile() {
  if (devFileOutput_) devFileOutput_->CloseFile();
}

}  // namespace tai

namespace tai {

void StartUserLogFileFromRedirection(TCommonLoggerKeeper& keeper) {
  try {
    // The name is resolved before StartUserLogFile is entered, so a failed lookup leaves a user
    // log that is already running untouched.
    keeper.StartUserLogFile(OpenRedirection()->GetFileName("Log"));
  } catch (...) {
    // Called inside the handler, while the exception is still the current one.
    keeper.Logger().StopException();
  }
}

}  // namespace tai
