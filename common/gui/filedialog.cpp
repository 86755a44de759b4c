/*
 * Keeps one replaceable dialog for the whole program and hands out Qt's whenever none is
 * installed. Callers ask GetFileOpenDialog each time they need it, so a replacement takes effect
 * at the next call.
 */
#include "common/gui/filedialog.h"

#include <QFileDialog>

namespace tai {

namespace {
std::shared_ptr<IFileOpenDialog>& Installed() {
  static std::shared_ptr<IFileOpenDialog> dialog;
  return dialog;
}
}  // namespace

std::vector<std::string> TQtFileOpenDialog::GetOpenFileNames(QWidget* parent, const TOpenFileRequest& request) {
  QFileDialog dialog(parent, QString::fromStdString(request.Caption), QString::fromStdString(request.Directory),
                     QString::fromStdString(request.Filter));
  dialog.setFileMode(request.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  std::vector<std::string> files;
  if (dialog.exec() != QDialog::Accepted) return files;
  for (const QString& file : dialog.selectedFiles()) files.push_back(file.toStdString());
  return files;
}

std::vector<std::string> TScriptedFileOpenDialog::GetOpenFileNames(QWidget*, const TOpenFileRequest& request) {
  // Recorded before the queue is looked at, so a request answered with a cancel is recorded too.
  asked.push_back(request);
  if (next.empty()) return {};
  std::vector<std::string> files = std::move(next.front());
  next.pop_front();
  return files;
}

// The reference does not own the dialog: an installed one may die once it is replaced and the
// returned pointer is dropped.
IFileOpenDialog& GetFileOpenDialog() {
  static TQtFileOpenDialog qtDialog;
  return Installed() ? *Installed() : qtDialog;
}

std::shared_ptr<IFileOpenDialog> SetFileOpenDialog(std::shared_ptr<IFileOpenDialog> dialog) {
  // The move leaves the slot null until the next line; the caller can install the returned pointer
  // again to restore it.
  std::shared_ptr<IFileOpenDialog> previous = std::move(Installed());
  Installed() = std::move(dialog);
  return previous;
}

}  // namespace tai
