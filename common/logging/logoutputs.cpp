#include "common/logging/logoutputs.h"

#include <filesystem>
#include <system_error>

namespace tai {

TFileLogOutput::TFileLogOutput(std::string fileName) : fileName_(std::move(fileName)) { Open(); }

TFileLogOutput::~TFileLogOutput() { CloseFile(); }

void TFileLogOutput::Open() {
  if (file_ || fileName_.empty()) return;
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::path(fileName_).parent_path();
  if (!dir.empty()) std::filesystem::create_directories(dir, ec);
  file_ = std::fopen(fileName_.c_str(), "ab");
}

void TFileLogOutput::Write(const std::string& text) {
  Open();
  if (!file_) return;
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fwrite("\r\n", 1, 2, file_);
  std::fflush(file_);
}

void TFileLogOutput::CloseFile() {
  if (!file_) return;
  std::fflush(file_);
  std::fclose(file_);
  file_ = nullptr;
}

void TStreamLogOutput::Write(const std::string& text) {
  stream_.Write(text);
  stream_.Write("\r\n");
}

}  // namespace tai
