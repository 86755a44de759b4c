/*
 * Keeps at most one entry of its own on Qt's stack of override cursors.
 */
#include "common/gui/qtscreencursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace tai {

TQtScreenCursor::~TQtScreenCursor() {
  if (cursor_ == TScreenCursor::HourGlass && QGuiApplication::instance()) QGuiApplication::restoreOverrideCursor();
}

void TQtScreenCursor::Set(TScreenCursor cursor) {
  // A second push for the same cursor would need a second restore, and the hourglass would stay.
  if (cursor == cursor_) return;
  if (cursor == TScreenCursor::HourGlass)
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  else
    QGuiApplication::restoreOverrideCursor();
  cursor_ = cursor;
}

}  // namespace tai
