// The log list: one row per message for the operator (debug messages are
// left out), with its image; selecting a row shows the message's text and
// details and the context of every block that was open when it was logged.
// It is an event sink of the logger for as long as the frame lives.
#pragma once

#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QWidget>

#include "common/gui/logmessagemodel.h"
#include "common/logging/logger.h"

class QTreeView;
class QPlainTextEdit;

namespace Ui {
class TLoggerRichViewFrame;
}

namespace tai {

class TLoggerRichViewFrame : public QWidget {
  Q_OBJECT

 public:
  explicit TLoggerRichViewFrame(QWidget* parent = nullptr);
  ~TLoggerRichViewFrame() override;

  // Fills a new row instead of the default caption (the message's text),
  // with the live state. A failure leaves the row as far as it was filled
  // and goes on to the logger, which discards it.
  using TFillItemEvent = std::function<void(TLoggerRichViewFrame& sender, TLogListItem& item, const TLogState& state)>;
  TFillItemEvent OnFillItem;

  // The log file that keeps every message, named by the first row once
  // older messages have left the list (none: no log file is written).
  std::function<std::string()> LogFileName;

  // The sink the logger keeper attaches; it reaches the frame while the
  // frame lives.
  ILoggerEventSinkPtr EventSink() const;

  // A message was logged (the last one of the state's current block).
  void MessageAdded(const TLogState& state);

  // Called once the list and the panes exist, to set them up further.
  std::function<void(TLoggerRichViewFrame&)> OnCreateUi;

  TLogMessageModel& Model() const { return *model_; }
  QTreeView* Messages() const;
  QPlainTextEdit* DetailsMemo() const;
  QPlainTextEdit* ContextMemo() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  class TSink;
  Ui::TLoggerRichViewFrame& Form() const;
  void CreateUi();
  void ShowSelected();
  void ShowNewRows();
  void RowsShown();
  void MakeNote(TLogListItem& item, TLogState& state, const TLogState& live);

  std::unique_ptr<Ui::TLoggerRichViewFrame> ui_;
  TLogMessageModel* model_;
  std::shared_ptr<TSink> sink_;
  QElapsedTimer sinceShown_;
  bool followEnd_ = true;
};

}  // namespace tai
