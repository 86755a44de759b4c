// The file-open dialog behind a small interface, as the message dialogs
// are: the window shows Qt's dialog, a test hands it the next file names.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace tai {

struct TOpenFileRequest {
  std::string Caption;
  std::string Directory;  // where the dialog starts; empty: the current directory
  std::string Filter;     // Qt's form: "Aloha export files (extpay*.*)"
  bool MultiSelect = false;
};

class IFileOpenDialog {
 public:
  virtual ~IFileOpenDialog() = default;
  // The chosen existing files, empty when the operator cancels.
  virtual std::vector<std::string> GetOpenFileNames(QWidget* parent, const TOpenFileRequest& request) = 0;
};

class TQtFileOpenDialog : public IFileOpenDialog {
 public:
  std::vector<std::string> GetOpenFileNames(QWidget* parent, const TOpenFileRequest& request) override;
};

// For tests: answers from a queue (a cancel when it is empty) and records
// every request.
class TScriptedFileOpenDialog : public IFileOpenDialog {
 public:
  std::deque<std::vector<std::string>> next;
  std::vector<TOpenFileRequest> asked;
  std::vector<std::string> GetOpenFileNames(QWidget* parent, const TOpenFileRequest& request) override;
};

// The installed dialog; Qt's unless a test installed another.
IFileOpenDialog& GetFileOpenDialog();
// Installs a dialog (null: back to Qt's); returns the previous one.
std::shared_ptr<IFileOpenDialog> SetFileOpenDialog(std::shared_ptr<IFileOpenDialog> dialog);

}  // namespace tai
