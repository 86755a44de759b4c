/*
 * Shows nested waits in a single window that exists exactly as long as the message stack is not
 * empty. StartWait pushes a message and EndWait pops the newest, so the calls must pair up like
 * brackets; a cancel button can be offered in between. Each change is painted at once through
 * Repaint rather than left to the event loop.
 */
#include "common/gui/largewaitindicator.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "common/base/appinfo.h"
#include "common/base/commonfunctions.h"
#include "common/base/exceptions.h"
#include "common/gui/paintpump.h"
#include "ui_waitindicatorform.h"

namespace tai {

TWaitIndicatorForm::TWaitIndicatorForm(QWidget* owner)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint), ui_(std::make_unique<Ui::TWaitIndicatorForm>()) {
  ui_->setupUi(this);
  ui_->lblNote->hide();
  ui_->btnCancel->hide();
  setWindowTitle(QString::fromUtf8(kApplicationTitle) + QStringLiteral(" - Please wait"));
  setAccessibleName(windowTitle());
  setWindowModality(Qt::WindowModal);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // 363 x 56 as a rule; taller when more waits are open than fit.
  setFixedWidth(363);
  setMinimumHeight(56);
}

TWaitIndicatorForm::~TWaitIndicatorForm() = default;

QLabel* TWaitIndicatorForm::Message() const { return ui_->lblMessage; }
QLabel* TWaitIndicatorForm::Note() const { return ui_->lblNote; }
QPushButton* TWaitIndicatorForm::CancelButton() const { return ui_->btnCancel; }

// Escape stands for a click on the button only while that can be clicked; otherwise the key takes
// the normal path.
void TWaitIndicatorForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && ui_->btnCancel->isVisible() &&
      ui_->btnCancel->isEnabled()) {
    ui_->btnCancel->click();
    return;
  }
  QFrame::keyPressEvent(event);
}

// A close request is refused, so the window stays until the indicator deletes it.
void TWaitIndicatorForm::closeEvent(QCloseEvent* event) { event->ignore(); }

TLargeWaitIndicator::TLargeWaitIndicator(QWidget* owner) : owner_(owner) {}

// Balanced waits have closed the window by now; one left open (a wait that
// never ended) goes with the indicator instead of staying on the screen.
TLargeWaitIndicator::~TLargeWaitIndicator() { delete form_.data(); }

// No line sets form_ to null after a delete; the check relies on the pointer noticing that by
// itself.
void TLargeWaitIndicator::CheckInvariant() const {
  KwAssert(messages_.empty() == form_.isNull(), "Wait window out of step with its messages");
}

void TLargeWaitIndicator::StartWait(const std::string& message) {
  CheckInvariant();
  messages_.push_back(message);
  // Starting "A" and then "B" creates one window with two lines; the first EndWait leaves "A", the
  // second deletes the window.
  if (messages_.size() == 1) {
    form_ = new TWaitIndicatorForm(owner_);
    ShowMessages();
    if (owner_ && owner_->isVisible()) form_->show();
  } else {
    ShowMessages();
  }
  Repaint();
  CheckInvariant();
}

void TLargeWaitIndicator::EndWait() {
  CheckInvariant();
  KwAssert(!messages_.empty(), "EndWait without StartWait");
  messages_.pop_back();
  if (!messages_.empty()) {
    ShowMessages();
    Repaint();
  } else {
    // Drops the callback, and whatever it captured, together with the last wait. Ending an inner
    // wait leaves an offered cancel in place.
    onCancel_ = nullptr;
    delete form_.data();
  }
  CheckInvariant();
}

void TLargeWaitIndicator::Repaint() {
  if (!form_->isVisible()) return;
  form_->repaint();
  PumpPaintMessages();
}

void TLargeWaitIndicator::OfferCancel(std::function<void()> onCancel) {
  KwAssert(!form_.isNull(), "OfferCancel without a wait");
  onCancel_ = std::move(onCancel);
  QPushButton* button = form_->CancelButton();
  // Removes the connection of an earlier offer; without this, one click would run the callback
  // once for each offer made.
  QObject::disconnect(button, nullptr, nullptr, nullptr);
  QObject::connect(button, &QPushButton::clicked, form_, [this] {
    if (onCancel_) onCancel_();
  });
  form_->Note()->clear();
  form_->Note()->hide();
  button->setEnabled(true);
  button->show();
  ShowMessages();
  // The owner may have become visible since StartWait, which shows the window only under a visible
  // owner.
  if (owner_ && owner_->isVisible() && !form_->isVisible()) form_->show();
  if (form_->isVisible()) {
    // The window was shown without activation, so it has to be activated now for Escape to reach
    // it.
    form_->activateWindow();
    button->setFocus(Qt::OtherFocusReason);
  }
  Repaint();
}

void TLargeWaitIndicator::WithdrawCancel(const std::string& note) {
  onCancel_ = nullptr;
  // Allowed without an open wait, unlike OfferCancel, which asserts one.
  if (!form_) return;
  form_->CancelButton()->hide();
  form_->Note()->setText(QString::fromStdString(note));
  form_->Note()->setVisible(!note.empty());
  ShowMessages();
  Repaint();
}

// Asks about visibility relative to the form, so an offer counts even while the form itself is not
// on the screen.
bool TLargeWaitIndicator::CancelOffered() const { return form_ && form_->CancelButton()->isVisibleTo(form_); }

void TLargeWaitIndicator::ShowMessages() {
  form_->Message()->setText(QString::fromStdString(JoinStrings(messages_, "\n")));
  // The size must be settled before centring. At 363 x 56 the form's own centre is (181, 27), so
  // an owner centred at (500, 400) puts its corner at (319, 373).
  form_->adjustSize();
  if (owner_) form_->move(owner_->frameGeometry().center() - form_->rect().center());
}

}  // namespace tai
