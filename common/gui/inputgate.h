// While the window's thread waits for the payroll server, the operator's
// input reaches nothing but the wait window: clicks, keys, the wheel,
// shortcuts, context menus and drops meant for any other window of the
// program are refused, and a click there brings the wait window up. This is
// the one place that keeps server work from starting twice and the company
// or the mapping pages from changing under an exchange that is still out.
// Qt's modality alone does not do it: a window manager's close button ends
// the wait window's modality, and a window of its own such as the check's is
// not blocked by it.
//
// A modal window opened while the gate is closed (a question, or an error box
// raised during the wait) is above the wait window and takes input like it:
// otherwise nothing could answer it.
#pragma once

#include <vector>

#include <QObject>
#include <QPointer>

class QWidget;

namespace tai {

class TLargeWaitIndicator;

class TInputGate : public QObject {
 public:
  // Closes the gate on the whole application for as long as it lives; the
  // wait window (when it shows) stays open to input.
  explicit TInputGate(TLargeWaitIndicator& wait);
  ~TInputGate() override;

  // Whether the event is input from the operator that the gate refuses.
  static bool IsOperatorInput(const QEvent& event);

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override;

 private:
  bool ForTheWaitWindow(QObject* receiver) const;
  // Whether the receiver is (in) a modal window opened during the wait.
  bool ForAWindowAbove(QObject* receiver) const;
  // Notes a modal window being shown now.
  void Shown(QObject* receiver);
  void BringUpTheWaitWindow() const;

  TLargeWaitIndicator& wait_;
  std::vector<QPointer<QWidget>> above_;
};

}  // namespace tai
