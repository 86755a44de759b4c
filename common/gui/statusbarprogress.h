// Progress in the status bar: the bar's one owner-drawn panel fills from
// left to right as the work advances, with the progress text drawn over it
// in inverse colours on the filled part.
#pragma once

#include <functional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "common/base/waitindicator.h"

class QPainter;
class QStatusBar;

namespace tai {

// The status bar's panel, stretched over the whole bar; what it shows is
// drawn by its draw handler (nothing without one).
class TStatusPanel : public QWidget {
  Q_OBJECT

 public:
  using TDrawHandler = std::function<void(QPainter& painter, const QRect& rect)>;
  explicit TStatusPanel(QWidget* parent = nullptr);
  TDrawHandler DrawHandler;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Draws the progress text (the format filled with Position, Max and the
// percentage) at (2, 2) in the rectangle twice: clipped to the filled part
// in the highlight colours, and clipped to the rest in the widget's own.
void DrawProgressText(QPainter& painter, const QRect& rect, const std::string& format, int position, int max);

class TStatusBarProgressIndicator : public IProgressIndicator {
 public:
  TStatusBarProgressIndicator(QStatusBar* statusBar, TStatusPanel* panel);

  // Never raise: a failure to draw is no reason to stop the work.
  void StartProgress(const std::string& format, int max) override;
  void SetProgress(int position) override;
  void EndProgress() override;

  int Max() const { return max_; }
  int Position() const { return position_; }
  const std::string& Format() const { return format_; }

 private:
  void Refresh();
  void Draw(QPainter& painter, const QRect& rect);

  QPointer<QStatusBar> statusBar_;
  QPointer<TStatusPanel> panel_;
  int max_ = 0;
  int position_ = 0;
  std::string format_;
  TStatusPanel::TDrawHandler savedDrawHandler_;
};

}  // namespace tai
