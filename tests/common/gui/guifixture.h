// Test helper for the window tests: a temporary folder with the settings
// directory, a redirection file and scripted dialogs, and the real frame
// opened offscreen over them.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "common/base/appinfo.h"
#include "common/base/childprocess.h"
#include "common/base/dialogs.h"
#include "common/base/kwsettingsqt.h"
#include "common/base/redirection.h"
#include "common/gui/filedialog.h"
#include "tests/common/base/tempfolder.h"
#include "tests/common/logging/sevenzip.h"

namespace tai::test {

// Lets the event loop run, as it does between an operator's actions (views
// take their data's changes then).
inline void Settle() { QTest::qWait(0); }

// Clicks a row of a view (in the given column) as the operator does, after
// letting the event loop run.
inline void ClickRow(QAbstractItemView* view, int row, int column = 0) {
  Settle();
  const QModelIndex index = view->model()->index(row, column);
  view->scrollTo(index);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// Expects a name for screen readers on every control of the window that
// takes the focus (a view's viewport speaks through its view; drop-down
// lists are windows of their own); returns how many controls there are.
inline int ExpectEveryControlNamed(QWidget* window) {
  int controls = 0;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (widget->focusPolicy() == Qt::NoFocus || widget->window() != window) continue;
    if (qobject_cast<QAbstractScrollArea*>(widget->parentWidget())) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    EXPECT_NE(accessible, nullptr);
    if (!accessible) continue;
    EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
        << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    ++controls;
  }
  return controls;
}

// Presses Enter on every message box the program shows while this lives,
// as an operator does: on the control that has the focus in the box. Keeps
// each box's text and the button Enter pressed.
class EnterOnMessageBoxes {
 public:
  struct Answered {
    std::string text;
    QMessageBox::StandardButton button;
  };

  EnterOnMessageBoxes() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { PressEnter(); });
    timer_.start(10);
  }
  std::vector<Answered> answered;

 private:
  void PressEnter() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || box->property("enterPressed").toBool()) return;
    box->setProperty("enterPressed", true);
    QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
    answered.push_back({box->text().toStdString(), box->standardButton(box->clickedButton())});
  }
  QTimer timer_;
};

class GuiFixture : public ::testing::Test {
 public:
  // Scripted dialogs for a test without the fixture.
  struct ScopedDialogs {
    ScopedDialogs() : previous(SetDialogs(dialogs)) {}
    ~ScopedDialogs() { SetDialogs(previous); }
    std::shared_ptr<TScriptedDialogs> dialogs = std::make_shared<TScriptedDialogs>();
    std::shared_ptr<IDialogs> previous;
  };

 protected:
  GuiFixture() {
    SetUserSettingsDirectory(dir / "config");
    previousDialogs_ = SetDialogs(dialogs);
    previousFileDialog_ = SetFileOpenDialog(fileDialog);
    SetApplicationFileVersion("1.4");
    WriteRedirection();
  }
  ~GuiFixture() override {
    SetFileOpenDialog(previousFileDialog_);
    SetDialogs(previousDialogs_);
  }

  // The redirection file: the user log, the archives and 7-Zip in the
  // temporary folder; extra lines go to [Filenames].
  void WriteRedirection(const std::string& filenames = "Log=%ThisDir%/logs/user.log\nSevenZipDll=" + kSevenZip + "\n") {
    std::ofstream(redirectionFile) << "[Directories]\nLogArchives=%ThisDir%/archives\n[Filenames]\n" << filenames;
  }
  std::function<std::shared_ptr<IRedirection>()> Redirection() const {
    return [file = redirectionFile] { return std::shared_ptr<IRedirection>(KwCreate<TRedirectionFile>(file)); };
  }

  // The settings file of the program's store.
  std::string SettingsFile() const { return UserSettingsFileName(kSettingsOrganization, SettingsApplicationName()); }

  // A folder of stand-in programs put first on PATH, for the desktop
  // programs a test must not start for real (xdg-open, xdg-email). Each
  // writes its arguments, one per line, to <name>.args in the folder.
  std::string FakeProgram(const std::string& name, int exitStatus = 0) {
    const std::string file = dir.Write("bin/" + name, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" +
                                                          dir.Path() + "/bin/" + name + ".args.tmp\"\nmv \"" +
                                                          dir.Path() + "/bin/" + name + ".args.tmp\" \"" +
                                                          dir.Path() + "/bin/" + name + ".args\"\nexit " +
                                                          std::to_string(exitStatus) + "\n");
    RunProcess("chmod", {"+x", file});
    return dir / ("bin/" + name + ".args");
  }
  std::string PathWithFakes() const {
    const char* path = std::getenv("PATH");
    return dir / "bin" + ":" + (path ? path : "/usr/bin:/bin");
  }

  // Waits up to five seconds for a file, processing events meanwhile.
  static bool WaitForFile(const std::string& file) {
    QElapsedTimer timer;
    timer.start();
    while (!std::filesystem::exists(file) && timer.elapsed() < 5000) QTest::qWait(20);
    return std::filesystem::exists(file);
  }

  template <class T>
  static T* Find(const QObject* root, const char* name) {
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no " << name;
    return found;
  }

  // The errors the dialogs showed, in order.
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const auto& shown : dialogs->shown)
      if (shown.kind == TScriptedDialogs::Shown::Error) errors.push_back(shown.text);
    return errors;
  }

  TempFolder dir;
  std::string redirectionFile = dir / "test.red";
  std::shared_ptr<TScriptedDialogs> dialogs = std::make_shared<TScriptedDialogs>();
  std::shared_ptr<TScriptedFileOpenDialog> fileDialog = std::make_shared<TScriptedFileOpenDialog>();

 private:
  std::shared_ptr<IDialogs> previousDialogs_;
  std::shared_ptr<IFileOpenDialog> previousFileDialog_;
};

}  // namespace tai::test
