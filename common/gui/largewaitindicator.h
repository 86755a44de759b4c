// The wait window: a small frameless tool window, centred on the main
// window, that lists the messages of all open waits (the outermost first).
// It appears with the first wait, is painted at once (the thread is about
// to be busy), changes with every wait that starts or ends, and goes with
// the last. While the main window is hidden (during start-up) it is created
// but not shown.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QFrame>
#include <QPointer>

#include "common/base/waitindicator.h"

class QLabel;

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

 private:
  void CheckInvariant() const;
  void ShowMessages();

  QPointer<QWidget> owner_;
  QPointer<TWaitIndicatorForm> form_;
  std::vector<std::string> messages_;
};

}  // namespace tai
