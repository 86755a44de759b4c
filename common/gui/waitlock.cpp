#include "common/gui/waitlock.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QWidget>

namespace tai {

TWaitLock::TWaitLock(QObject* owner) : actions_(new QActionGroup(owner)) {
  actions_->setObjectName(QStringLiteral("WaitLockActions"));
  actions_->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
}

void TWaitLock::Add(QAction* action) {
  if (action) actions_->addAction(action);
}

void TWaitLock::Add(QWidget* control) {
  if (!control) return;
  controls_.emplace_back(control);
  if (Locked()) control->setEnabled(false);
}

void TWaitLock::Lock() {
  if (depth_++ > 0) return;
  focus_ = QApplication::focusWidget();
  actions_->setEnabled(false);
  for (const QPointer<QWidget>& control : controls_)
    if (control) control->setEnabled(false);
}

void TWaitLock::Unlock() {
  if (depth_ == 0 || --depth_ > 0) return;
  for (const QPointer<QWidget>& control : controls_)
    if (control) control->setEnabled(true);
  actions_->setEnabled(true);
  // Disabling the focused control moved the focus on within its window: it
  // goes back (in a window that is not active, setFocus only says which
  // control gets the focus when the window does).
  if (focus_ && focus_->isEnabled() && focus_->isVisible() && QApplication::focusWidget() != focus_)
    focus_->setFocus(Qt::OtherFocusReason);
  focus_.clear();
}

}  // namespace tai
