#include "common/gui/largewaitindicator.h"

#include "common/base/appinfo.h"
#include "common/base/commonfunctions.h"
#include "common/base/exceptions.h"
#include "common/gui/paintpump.h"
#include "ui_waitindicatorform.h"

namespace tai {

TWaitIndicatorForm::TWaitIndicatorForm(QWidget* owner)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui::TWaitIndicatorForm>()) {
  ui_->setupUi(this);
  setWindowTitle(QString::fromUtf8(kApplicationTitle) + QStringLiteral(" - Please wait"));
  setAttribute(Qt::WA_ShowWithoutActivating);
  // 363 x 56 as a rule; taller when more waits are open than fit.
  setFixedWidth(363);
  setMinimumHeight(56);
}

TWaitIndicatorForm::~TWaitIndicatorForm() = default;

QLabel* TWaitIndicatorForm::Message() const { return ui_->lblMessage; }

TLargeWaitIndicator::TLargeWaitIndicator(QWidget* owner) : owner_(owner) {}

// Balanced waits have closed the window by now; one left open (a wait that
// never ended) goes with the indicator instead of staying on the screen.
TLargeWaitIndicator::~TLargeWaitIndicator() { delete form_.data(); }

void TLargeWaitIndicator::CheckInvariant() const {
  KwAssert(messages_.empty() == form_.isNull(), "Wait window out of step with its messages");
}

void TLargeWaitIndicator::StartWait(const std::string& message) {
  CheckInvariant();
  messages_.push_back(message);
  if (messages_.size() == 1) {
    form_ = new TWaitIndicatorForm(owner_);
    ShowMessages();
    if (owner_ && owner_->isVisible()) form_->show();
  } else {
    ShowMessages();
  }
  if (form_->isVisible()) {
    form_->repaint();
    PumpPaintMessages();
  }
  CheckInvariant();
}

void TLargeWaitIndicator::EndWait() {
  CheckInvariant();
  KwAssert(!messages_.empty(), "EndWait without StartWait");
  messages_.pop_back();
  if (!messages_.empty()) {
    ShowMessages();
    if (form_->isVisible()) {
      form_->repaint();
      PumpPaintMessages();
    }
  } else {
    delete form_.data();
  }
  CheckInvariant();
}

void TLargeWaitIndicator::ShowMessages() {
  form_->Message()->setText(QString::fromStdString(JoinStrings(messages_, "\n")));
  form_->adjustSize();
  if (owner_) form_->move(owner_->frameGeometry().center() - form_->rect().center());
}

}  // namespace tai
