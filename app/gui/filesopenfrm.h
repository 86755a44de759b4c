// The file bar's chooser of Aloha export files: the action "&Open Aloha
// files" (several existing files at once) and the grey, read-only list of
// the files loaded. The owner loads the chosen files in OnFilesChosen; the
// list shows them once that returns, and is emptied when it fails (then no
// file is loaded).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

class QAction;
class QPlainTextEdit;
class QVBoxLayout;

namespace Ui {
class TFilesOpenFrm;
}

namespace tai {

class TFilesOpenFrm : public QWidget {
  Q_OBJECT

 public:
  explicit TFilesOpenFrm(QWidget* parent = nullptr);
  ~TFilesOpenFrm() override;

  // Qt's filter form: "Aloha export files (extpay*.*)".
  void SetFilter(const std::string& filter) { filter_ = filter; }
  // "Short|Long": the tooltip and the status-bar text of the action.
  void SetHint(const std::string& hint);

  // The chosen names, in the dialog's order; raises to refuse them.
  std::function<void(const std::vector<std::string>&)> OnFilesChosen;

  QAction* FileOpen1() const;
  QPlainTextEdit* FilesMemo() const;
  // Room under the button, for a control the owner puts there.
  QVBoxLayout* UnderButtonLayout() const;
  const std::vector<std::string>& Files() const { return files_; }

  // Runs the dialog and hands the chosen files on (nothing on cancel).
  void Open();
  // Hands files on as if chosen in the dialog (files dropped on the window).
  void Choose(const std::vector<std::string>& files);

  // The folder the dialog starts in: the folder of the files chosen last.
  const std::string& LastFolder() const { return lastFolder_; }
  void SetLastFolder(const std::string& folder) { lastFolder_ = folder; }
  // Called when the folder of the chosen files becomes the last folder.
  std::function<void(const std::string&)> OnLastFolderChanged;

 private:
  void ShowFiles();

  std::unique_ptr<Ui::TFilesOpenFrm> ui_;
  std::string filter_;
  std::string lastFolder_;
  std::vector<std::string> files_;
};

}  // namespace tai
