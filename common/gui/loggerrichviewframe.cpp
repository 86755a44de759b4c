#include "common/gui/loggerrichviewframe.h"

#include <exception>

#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>

#include "common/gui/errorboundary.h"
#include "common/logging/logviewtext.h"
#include "common/logging/logwriters.h"
#include "ui_loggerrichviewframe.h"

namespace tai {

namespace {

// While a long operation keeps the event loop from running, new rows are
// shown at most this often, so that logging stays cheap.
constexpr qint64 kShowNewRowsEveryMs = 250;

QString MemoText(const std::string& text) {
  QString result = QString::fromStdString(text);
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return result;
}

}  // namespace

class TLoggerRichViewFrame::TSink : public TLoggerEventSink {
 public:
  explicit TSink(TLoggerRichViewFrame* frame) : frame_(frame) {}
  void MessageAdded(const TLogState& state) override {
    if (frame_) frame_->MessageAdded(state);
  }
  void Detach() { frame_ = nullptr; }

 private:
  TLoggerRichViewFrame* frame_;
};

TLoggerRichViewFrame::TLoggerRichViewFrame(QWidget* parent)
    : QWidget(parent),
      ui_(std::make_unique<Ui::TLoggerRichViewFrame>()),
      model_(new TLogMessageModel(this)),
      sink_(std::make_shared<TSink>(this)) {
  ui_->setupUi(this);
  ui_->lvMessages->setModel(model_);
  ui_->lvMessages->header()->setStretchLastSection(true);
  ui_->evSplitter1->setSizes({233, 200});
  connect(ui_->lvMessages->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { RunGuarded([this] { ShowSelected(); }); });
  sinceShown_.start();
}

TLoggerRichViewFrame::~TLoggerRichViewFrame() { sink_->Detach(); }

ILoggerEventSinkPtr TLoggerRichViewFrame::EventSink() const { return sink_; }

QTreeView* TLoggerRichViewFrame::Messages() const { return ui_->lvMessages; }
QPlainTextEdit* TLoggerRichViewFrame::DetailsMemo() const { return ui_->mmDetails; }
QPlainTextEdit* TLoggerRichViewFrame::ContextMemo() const { return ui_->mmContext; }

void TLoggerRichViewFrame::MessageAdded(const TLogState& state) {
  const TLogMessage* message = LastMessage(state);
  if (!message || message->Kind == TLogMessageKind::lmDebug) return;
  TLogListItem item;
  item.ImageIndex = LogImageIndex(message->Kind);
  std::exception_ptr failure;
  try {
    if (OnFillItem)
      OnFillItem(*this, item, state);
    else
      item.Cells = {message->Text};
  } catch (...) {
    failure = std::current_exception();
  }
  // Follow the newest row when the list showed the end before it came.
  const QScrollBar* bar = ui_->lvMessages->verticalScrollBar();
  const bool atEnd = bar->value() >= bar->maximum();
  model_->Append(std::move(item), state);
  if (atEnd && !scrollPending_) {
    scrollPending_ = true;
    QTimer::singleShot(0, this, [this] { ScrollToNewest(); });
  }
  ShowNewRows();
  if (failure) std::rethrow_exception(failure);
}

void TLoggerRichViewFrame::ShowNewRows() {
  update();
  if (!isVisible() || sinceShown_.elapsed() < kShowNewRowsEveryMs) return;
  sinceShown_.restart();
  ui_->lvMessages->doItemsLayout();
  if (scrollPending_) ui_->lvMessages->scrollToBottom();
  ui_->lvMessages->viewport()->repaint();
}

void TLoggerRichViewFrame::ScrollToNewest() {
  scrollPending_ = false;
  ui_->lvMessages->scrollToBottom();
}

void TLoggerRichViewFrame::ShowSelected() {
  ui_->mmDetails->clear();
  ui_->mmContext->clear();
  const QModelIndexList rows = ui_->lvMessages->selectionModel()->selectedRows();
  if (rows.isEmpty()) return;
  const TLogState state = model_->StateAt(rows.front().row());
  if (const TLogMessage* message = LastMessage(state)) ui_->mmDetails->setPlainText(MemoText(LogDetailsText(*message)));
  ui_->mmContext->setPlainText(MemoText(LogContextText(state)));
  ui_->mmDetails->moveCursor(QTextCursor::Start);
  ui_->mmDetails->horizontalScrollBar()->setValue(0);
  ui_->mmDetails->verticalScrollBar()->setValue(0);
}

}  // namespace tai
