/*
 * Stores formatted entries in a file or in a size-limited memory stream. The file output opens
 * lazily, so a write after CloseFile opens it again for appending. The stream output tracks the
 * size of each entry it holds, which lets it drop whole entries from the front before writing a
 * new one.
 */
#include "common/logging/logoutputs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/base/commonfunctions.h"

namespace tai {

TFileLogOutput::TFileLogOutput(std::string fileName) : fileName_(std::move(fileName)) { Open(); }

TFileLogOutput::~TFileLogOutput() { CloseFile(); }

void TFileLogOutput::Open() {
  if (file_ || fileName_.empty()) return;
  std::error_code ec;
  const std::filesystem::path file = PathFromUtf8(fileName_);
  const std::filesystem::path dir = file.parent_path();
  if (!dir.empty()) std::filesystem::create_directories(dir, ec);
  file_ = OpenStdioFile(file, "ab");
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
  const size_t size = text.size() + 2;
  // The 2 bytes of the line break count towards the limit, and room is made before the write.
  if (limit_ > 0 && stream_.Size() + size > limit_) DropOldest(size);
  stream_.Write(text);
  stream_.Write("\r\n");
  entries_.push_back(size);
  entryBytes_ += size;
}

// Rewrites the stream as the note and the newest entries that leave room for
// the incoming one within three quarters of the limit.
void TStreamLogOutput::DropOldest(size_t incoming) {
  // With a limit of 1000 the target is 750; the note takes 84 bytes, so an incoming 100 leaves at
  // most 566 for kept entries.
  const std::string note = OlderEntriesNote(limit_) + "\r\n\r\n";
  const size_t target = limit_ - limit_ / 4;
  while (!entries_.empty() && note.size() + entryBytes_ + incoming > target) {
    entryBytes_ -= entries_.front();
    entries_.pop_front();
  }
  // entryBytes_ leaves out the note, so taking the tail also sheds a note from an earlier drop;
  // min keeps the subtraction from wrapping below zero.
  const size_t keep = std::min(entryBytes_, stream_.Size());
  const std::string kept = stream_.Data().substr(stream_.Size() - keep);
  stream_.Clear();
  stream_.Write(note);
  stream_.Write(kept);
}

std::string OlderEntriesNote(size_t limit) {
  return "Older entries were dropped: this log keeps the newest entries, up to " + MemorySizeText(limit) + ".";
}

// Only exact multiples get a larger unit: 2048 gives "2 kB", 1536 gives "1536 bytes".
std::string MemorySizeText(size_t bytes) {
  constexpr size_t kB = 1024;
  if (bytes >= kB * kB && bytes % (kB * kB) == 0) return std::to_string(bytes / (kB * kB)) + " MB";
  if (bytes >= kB && bytes % kB == 0) return std::to_string(bytes / kB) + " kB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace tai
