// While the window waits (for the payroll server, or for the desktop's secret
// store), the actions and controls that start server work or change the
// company, the files or the pages are disabled, so that nothing can start
// them: not the operator's input (the input gate refuses that too), not an
// assistive tool pressing a button or choosing a list entry through the
// accessibility interface, which no input filter sees, and not code that
// triggers an action. The windows name those actions and controls here once.
// Their own enable rules go on running during the wait and take effect again
// when it ends: a disabled group of actions, or a disabled control around
// others, outweighs what the rules set on each one.
#pragma once

#include <vector>

#include <QPointer>

class QAction;
class QActionGroup;
class QObject;
class QWidget;

namespace tai {

class TWaitLock {
 public:
  // The actions' group belongs to `owner`.
  explicit TWaitLock(QObject* owner);
  TWaitLock(const TWaitLock&) = delete;
  TWaitLock& operator=(const TWaitLock&) = delete;

  // An action that starts server work or changes the company, the files or
  // the pages. It may belong to no other group of actions.
  void Add(QAction* action);
  // A control holding such controls: it is disabled whole during a wait.
  // Code that enables and disables controls by their own rules leaves this
  // one alone (it names a control around them).
  void Add(QWidget* control);

  // Disables them all (the first of nested calls) or enables them again (the
  // last). The control that had the keyboard focus gets it back.
  void Lock();
  void Unlock();
  bool Locked() const { return depth_ > 0; }

 private:
  QActionGroup* actions_;
  std::vector<QPointer<QWidget>> controls_;
  QPointer<QWidget> focus_;
  int depth_ = 0;
};

}  // namespace tai
