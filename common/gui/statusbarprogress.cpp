/*
 * Shows progress by borrowing the panel's draw handler. StartProgress saves the current handler
 * and installs its own, SetProgress stores the position and refreshes, and EndProgress puts the
 * saved handler back. The installed handler reads the indicator's fields at paint time, so they
 * are set before each refresh.
 */
#include "common/gui/statusbarprogress.h"

#include <QApplication>
#include <QPainter>
#include <QStatusBar>

#include "common/gui/paintpump.h"

namespace tai {

TStatusPanel::TStatusPanel(QWidget* parent) : QWidget(parent) {
  setAccessibleName(QStringLiteral("Progress"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The text starts 2 pixels down, so the 4 extra leave 2 above and 2 below: a font height of 16
  // gives 20.
  setMinimumHeight(fontMetrics().height() + 4);
}

void TStatusPanel::paintEvent(QPaintEvent*) {
  if (!DrawHandler) return;
  QPainter painter(this);
  DrawHandler(painter, rect());
}

void DrawProgressText(QPainter& painter, const QRect& rect, const std::string& format, int position, int max) {
  const TProgressDrawing drawing = ProgressDrawing(format, position, max, rect.width());
  const QString text = QString::fromStdString(drawing.Text);
  const QPoint origin = rect.topLeft() + QPoint(2, 2);
  // A painter on something other than a widget, such as a pixmap, takes the application's palette.
  const QWidget* widget = dynamic_cast<const QWidget*>(painter.device());
  const QPalette palette = widget ? widget->palette() : QApplication::palette();
  const QRect filled(rect.left(), rect.top(), drawing.BarWidth, rect.height());
  const QRect rest(QPoint(rect.left() + drawing.BarWidth + 1, rect.top()), rect.bottomRight());
  const QRect textRect(origin, rect.bottomRight());

  // The clip and pen set below must not reach a saved handler, which draws next with the same
  // painter.
  painter.save();
  if (drawing.BarWidth > 0) {
    painter.setClipRect(filled);
    painter.fillRect(filled, palette.color(QPalette::Active, QPalette::Highlight));
    painter.setPen(palette.color(QPalette::Active, QPalette::HighlightedText));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  }
  // A full bar leaves no rest: with left 0, width 200 and bar width 200 it would run from 201 to
  // 199, which is not valid.
  if (rest.isValid()) {
    painter.setClipRect(rest);
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
  }
  painter.restore();
}

TStatusBarProgressIndicator::TStatusBarProgressIndicator(QStatusBar* statusBar, TStatusPanel* panel)
    : statusBar_(statusBar), panel_(panel) {}

void TStatusBarProgressIndicator::StartProgress(const std::string& format, int max) {
  try {
    format_ = format;
    max_ = max;
    position_ = 0;
    if (panel_) {
      // Each start needs its EndProgress before the next one; otherwise the handler saved here
      // would be the indicator's own. The handler holds this, so the indicator must live until
      // then.
      savedDrawHandler_ = panel_->DrawHandler;
      TStatusPanel::TDrawHandler saved = savedDrawHandler_;
      panel_->DrawHandler = [this, saved](QPainter& painter, const QRect& rect) {
        Draw(painter, rect);
        // Runs after the bar, so the earlier handler's drawing lies on top.
        if (saved) saved(painter, rect);
      };
    }
    Refresh();
  } catch (...) {
    // Progress is only shown; its failures are not the work's.
  }
}

void TStatusBarProgressIndicator::SetProgress(int position) {
  try {
    position_ = position;
    Refresh();
  } catch (...) {
  }
}

void TStatusBarProgressIndicator::EndProgress() {
  try {
    format_.clear();
    position_ = 0;
    max_ = 0;
    // The QPointer turns null when the panel is deleted first, and the fields are still reset.
    if (panel_) {
      panel_->DrawHandler = savedDrawHandler_;
      panel_->setAccessibleDescription({});
    }
    savedDrawHandler_ = nullptr;
    if (statusBar_) statusBar_->repaint();
  } catch (...) {
  }
}

void TStatusBarProgressIndicator::Refresh() {
  // What the bar shows, for screen readers too.
  if (panel_ && !format_.empty())
    panel_->setAccessibleDescription(QString::fromStdString(ProgressDrawing(format_, position_, max_, 0).Text));
  // Paints at once, since the running work may not return to the event loop for a while.
  if (statusBar_) statusBar_->repaint();
  PumpPaintMessages();
}

void TStatusBarProgressIndicator::Draw(QPainter& painter, const QRect& rect) {
  // Qt can also ask for a paint outside the indicator's calls, where their handlers would not
  // catch a failure.
  try {
    DrawProgressText(painter, rect, format_, position_, max_);
  } catch (...) {
    // A format that cannot be filled draws nothing.
  }
}

}  // namespace tai
