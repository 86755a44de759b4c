// The wait window: a small frameless child window of the main window,
// centred on it (above the main window, not above other programs), that
// lists the messages of all open waits (the outermost first). It appears
// with the first wait, is painted at once (the thread is about to be busy),
// changes with every wait that starts or ends, and goes with the last. It is
// modal to the main window: while it shows, the main window takes no input.
// While the main window is hidden (during start-up) it is created but not
// shown. While the window's thread waits for the payroll server it also
// offers "Cancel" (Escape presses it). It does not close before its wait
// ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QFrame>
#include <QPointer>

#include "common/base/waitindicator.h"

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace Ui {
class TWaitIndicatorForm;
}

namespace tai {

class TWaitIndicatorForm : public QFrame {
  Q_OBJECT

 public:
  explicit TWaitIndicatorForm(QWidget* owner);
  ~TWaitIndicatorForm() override;
  QLabel* Message() const;
  // A line under the messages (hidden when empty).
  QLabel* Note() const;
  QPushButton* CancelButton() const;

 protected:
  // Escape presses Cancel while it is offered.
  void keyPressEvent(QKeyEvent* event) override;
  // The window lives exactly as long as a wait runs and goes with its end:
  // a window manager's close button or Alt+F4 changes nothing (closing would
  // hide it and end its modality while the wait still runs).
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<Ui::TWaitIndicatorForm> ui_;
};

class TLargeWaitIndicator : public IWaitIndicator {
 public:
  explicit TLargeWaitIndicator(QWidget* owner);
  ~TLargeWaitIndicator() override;

  void StartWait(const std::string& message) override;
  // An end without an open wait is an assertion failure.
  void EndWait() override;

  TWaitIndicatorForm* Form() const { return form_; }
  const std::vector<std::string>& Messages() const { return messages_; }

  // Offers "Cancel", which calls onCancel, and takes the keyboard so that
  // Escape reaches it; requires an open wait.
  void OfferCancel(std::function<void()> onCancel);
  // Takes "Cancel" away; the note, when not empty, says why.
  void WithdrawCancel(const std::string& note = {});
  bool CancelOffered() const;

 private:
  void CheckInvariant() const;
  void ShowMessages();
  void Repaint();

  QPointer<QWidget> owner_;
  QPointer<TWaitIndicatorForm> form_;
  std::vector<std::string> messages_;
  std::function<void()> onCancel_;
};

}  // namespace tai
