#include "common/gui/inputgate.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "common/gui/largewaitindicator.h"

namespace tai {

TInputGate::TInputGate(TLargeWaitIndicator& wait) : wait_(wait) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

TInputGate::~TInputGate() {
  // The application may be gone before the gate, and instance() is then null.
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool TInputGate::IsOperatorInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

bool TInputGate::ForTheWaitWindow(QObject* receiver) const {
  TWaitIndicatorForm* form = wait_.Form();
  // With no wait window there is nothing to exempt, so the filter refuses all operator input.
  if (!form) return false;
  // Qt delivers input to the native window as well as to the widget, so both kinds of receiver
  // must be recognised.
  if (auto window = qobject_cast<QWindow*>(receiver)) return window == form->windowHandle();
  if (auto widget = qobject_cast<QWidget*>(receiver)) return widget == form || form->isAncestorOf(widget);
  return false;
}

bool TInputGate::ForAWindowAbove(QObject* receiver) const {
  QWidget* widget = qobject_cast<QWidget*>(receiver);
  QWindow* window = widget ? nullptr : qobject_cast<QWindow*>(receiver);
  if (!widget && !window) return false;
  for (const QPointer<QWidget>& above : above_) {
    if (!above || !above->isVisible()) continue;
    if (window ? window == above->windowHandle() : widget == above || above->isAncestorOf(widget)) return true;
  }
  return false;
}

void TInputGate::Shown(QObject* receiver) {
  QWidget* widget = qobject_cast<QWidget*>(receiver);
  if (!widget || !widget->isWindow() || !widget->isModal() || widget == wait_.Form()) return;
  for (const QPointer<QWidget>& above : above_)
    if (above == widget) return;
  above_.emplace_back(widget);
}

void TInputGate::BringUpTheWaitWindow() const {
  QApplication::beep();
  TWaitIndicatorForm* form = wait_.Form();
  // A wait window whose owner is absent or hidden stays hidden; the operator gets just the beep.
  if (!form || !form->parentWidget() || !form->parentWidget()->isVisible()) return;
  form->show();
  form->raise();
}

bool TInputGate::eventFilter(QObject* receiver, QEvent* event) {
  if (event->type() == QEvent::Show) Shown(receiver);
  if (!IsOperatorInput(*event) || ForTheWaitWindow(receiver) || ForAWindowAbove(receiver)) return false;
  // A press reaches the window first and then its widget: one beep.
  if (event->type() == QEvent::MouseButtonPress && qobject_cast<QWindow*>(receiver)) BringUpTheWaitWindow();
  event->accept();
  return true;
}

}  // namespace tai
