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
    : QWidget(parent), model_(new TLogMessageModel(this)), sink_(std::make_shared<TSink>(this)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  sinceShown_.start();
  model_->SetNoteMaker([this](TLogListItem& item, TLogState& state, const TLogState& live) {
    MakeNote(item, state, live);
  });
}

// The first row once older messages have left the list: an event in the
// root block, filled as every row is.
void TLoggerRichViewFrame::MakeNote(TLogListItem& item, TLogState& state, const TLogState& live) {
  TLogBlock root;
  if (!live.Blocks.empty()) {
    root.Name = live.Blocks.front().Name;
    root.Context = live.Blocks.front().Context;
  }
  root.Messages.push_back(OlderMessagesNote(LogFileName ? LogFileName() : std::string(), model_->MemoryBudget()));
  state.Blocks.push_back(std::move(root));
  item.ImageIndex = LogImageIndex(TLogMessageKind::lmEvent);
  try {
    if (OnFillItem) OnFillItem(*this, item, state);
  } catch (...) {
    // the row shows what was filled; the message that caused the drop is
    // logged on regardless
  }
}

// The list and the panes are made when they are first needed (the frame is
// shown, or asked for them): the log starts with the program, while the
// operator may never open its page.
Ui::TLoggerRichViewFrame& TLoggerRichViewFrame::Form() const {
  if (!ui_) const_cast<TLoggerRichViewFrame*>(this)->CreateUi();
  return *ui_;
}

void TLoggerRichViewFrame::CreateUi() {
  ui_ = std::make_unique<Ui::TLoggerRichViewFrame>();
  ui_->setupUi(this);
  ui_->lvMessages->setModel(model_);
  ui_->lvMessages->header()->setStretchLastSection(true);
  ui_->evSplitter1->setSizes({233, 200});
  connect(ui_->lvMessages->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { RunGuarded([this] { ShowSelected(); }); });
  // Whether the list shows its end, as it was before new rows came.
  connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
    const QScrollBar* bar = ui_->lvMessages->verticalScrollBar();
    followEnd_ = bar->value() >= bar->maximum();
  });
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { RowsShown(); });
  if (OnCreateUi) OnCreateUi(*this);
  // Made while the frame is already shown: its new parts are shown too, and
  // the page lays the frame out anew for them.
  updateGeometry();
  if (isVisible()) ui_->pnlUserView->show();
}

void TLoggerRichViewFrame::showEvent(QShowEvent* event) {
  Form();
  QWidget::showEvent(event);
}

TLoggerRichViewFrame::~TLoggerRichViewFrame() { sink_->Detach(); }

ILoggerEventSinkPtr TLoggerRichViewFrame::EventSink() const { return sink_; }

QTreeView* TLoggerRichViewFrame::Messages() const { return Form().lvMessages; }
QPlainTextEdit* TLoggerRichViewFrame::DetailsMemo() const { return Form().mmDetails; }
QPlainTextEdit* TLoggerRichViewFrame::ContextMemo() const { return Form().mmContext; }

void TLoggerRichViewFrame::MessageAdded(const TLogState& state) {
  const TLogMessage* message = LastMessage(state);
  if (!message || message->Kind == TLogMessageKind::lmDebug) return;
  TLogListItem item;
  item.ImageIndex = LogImageIndex(message->Kind);
  std::exception_ptr failure;
  try {
    // Without a fill event the row shows the message's text, which the
    // row keeps anyway.
    if (OnFillItem) OnFillItem(*this, item, state);
  } catch (...) {
    failure = std::current_exception();
  }
  model_->Append(std::move(item), state);
  ShowNewRows();
  if (failure) std::rethrow_exception(failure);
}

// New rows reach the list when the event loop runs; while a long operation
// keeps it from running, they are shown at most every kShowNewRowsEveryMs.
void TLoggerRichViewFrame::ShowNewRows() {
  if (!ui_ || !isVisible() || sinceShown_.elapsed() < kShowNewRowsEveryMs) return;
  sinceShown_.restart();
  model_->ShowNewRows();
  ui_->lvMessages->doItemsLayout();
  ui_->lvMessages->viewport()->repaint();
}

// The list follows the newest row while it shows the end.
void TLoggerRichViewFrame::RowsShown() {
  if (followEnd_) ui_->lvMessages->scrollToBottom();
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
