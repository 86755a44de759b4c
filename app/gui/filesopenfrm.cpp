#include "app/gui/filesopenfrm.h"

#include <QAction>
#include <QDir>
#include <QStyle>
#include <filesystem>

#include "common/base/commonfunctions.h"
#include "common/gui/errorboundary.h"
#include "common/gui/filedialog.h"
#include "ui_filesopenfrm.h"

namespace tai {

TFilesOpenFrm::TFilesOpenFrm(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TFilesOpenFrm>()) {
  ui_->setupUi(this);
  static const QIcon openIcon = style()->standardIcon(QStyle::SP_DialogOpenButton);  // read once
  ui_->FileOpen1->setIcon(openIcon);
  ui_->btnOpen->setDefaultAction(ui_->FileOpen1);
  // Grey like its parent: the list is for reading only.
  QPalette palette = ui_->mmFiles->palette();
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  ui_->mmFiles->setPalette(palette);
  connect(ui_->FileOpen1, &QAction::triggered, this, [this] { RunGuarded([this] { Open(); }); });
}

TFilesOpenFrm::~TFilesOpenFrm() = default;

QAction* TFilesOpenFrm::FileOpen1() const { return ui_->FileOpen1; }
QPlainTextEdit* TFilesOpenFrm::FilesMemo() const { return ui_->mmFiles; }
QVBoxLayout* TFilesOpenFrm::UnderButtonLayout() const { return ui_->underButtonLayout; }

void TFilesOpenFrm::SetHint(const std::string& hint) {
  // "Open|Open export files" gives the tooltip "Open" and the status text "Open export files".
  // Without a bar, find returns npos and both get the whole hint.
  const size_t bar = hint.find('|');
  ui_->FileOpen1->setToolTip(QString::fromStdString(hint.substr(0, bar)));
  ui_->FileOpen1->setStatusTip(QString::fromStdString(bar == std::string::npos ? hint : hint.substr(bar + 1)));
}

void TFilesOpenFrm::Open() {
  TOpenFileRequest request;
  request.Caption = "Open Aloha export files";
  request.Filter = filter_;
  request.MultiSelect = true;
  request.Directory = lastFolder_;
  const std::vector<std::string> chosen = GetFileOpenDialog().GetOpenFileNames(window(), request);
  // A cancelled dialog gives an empty list, and the files shown before stay.
  if (!chosen.empty()) Choose(chosen);
}

void TFilesOpenFrm::Choose(const std::vector<std::string>& files) {
  if (files.empty()) return;
  // Qt's file dialog names files with "/" on every system: from here on, in
  // the list, the log, the journal and every message, they are named as the
  // system names them.
  std::vector<std::string> chosen;
  for (const std::string& file : files)
    chosen.push_back(QDir::toNativeSeparators(QString::fromStdString(file)).toStdString());
  const std::string folder = Utf8FromPath(PathFromUtf8(chosen.front()).parent_path());
  if (folder != lastFolder_) {
    lastFolder_ = folder;
    if (OnLastFolderChanged) OnLastFolderChanged(folder);
  }
  try {
    if (OnFilesChosen) OnFilesChosen(chosen);
  } catch (...) {
    // The owner keeps no file of a refused selection; neither does the list.
    files_.clear();
    ShowFiles();
    throw;
  }
  files_ = chosen;
  ShowFiles();
}

void TFilesOpenFrm::ShowFiles() {
  QStringList lines;
  for (const std::string& file : files_) lines << QString::fromStdString(file);
  ui_->mmFiles->setPlainText(lines.join('\n'));
}

}  // namespace tai
