// The log view that creates the application logger: the keeper of the
// logger chain, with the log list as its view sink from the first message
// on. The keeper lives exactly as long as the frame.
#pragma once

#include <memory>

#include <QWidget>

#include "common/logging/commonloggerkeeper.h"

class QVBoxLayout;

namespace Ui {
class TCommonLoggerViewFrame;
}

namespace tai {

class TLoggerRichViewFrame;

class TCommonLoggerViewFrame : public QWidget {
  Q_OBJECT

 public:
  explicit TCommonLoggerViewFrame(QWidget* parent = nullptr);
  ~TCommonLoggerViewFrame() override;

  TCommonLoggerKeeper& Keeper() const { return *keeper_; }
  TLoggerRichViewFrame* LoggerRichView() const;

 protected:
  // The frame's outer layout, where derived frames add their parts.
  QVBoxLayout* FrameLayout() const;

 private:
  std::unique_ptr<Ui::TCommonLoggerViewFrame> ui_;
  std::unique_ptr<TCommonLoggerKeeper> keeper_;
};

}  // namespace tai
