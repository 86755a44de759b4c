/*
 * Sets up the log view: a logger keeper that reports to the list, and a callback by which the list
 * asks the keeper for the log file's name.
 */
#include "common/gui/commonloggerviewframe.h"

#include "common/gui/loggerrichviewframe.h"
#include "ui_commonloggerviewframe.h"

namespace tai {

TCommonLoggerViewFrame::TCommonLoggerViewFrame(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TCommonLoggerViewFrame>()) {
  ui_->setupUi(this);
  keeper_ = std::make_unique<TCommonLoggerKeeper>(ui_->LoggerRichView->EventSink());
  // Gives an empty name once the destructor has reset the keeper.
  ui_->LoggerRichView->LogFileName = [this] { return keeper_ ? keeper_->UserLogFileName() : std::string(); };
}

// The keeper goes before the list it reports to.
TCommonLoggerViewFrame::~TCommonLoggerViewFrame() { keeper_.reset(); }

TLoggerRichViewFrame* TCommonLoggerViewFrame::LoggerRichView() const { return ui_->LoggerRichView; }

QVBoxLayout* TCommonLoggerViewFrame::FrameLayout() const { return ui_->frameLayout; }

}  // namespace tai
