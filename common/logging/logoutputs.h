// Where formatted log entries go: a text file (appended, flushed after each
// entry), a memory stream, or a string list.
#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "common/base/memorystream.h"

namespace tai {

class ILogOutput {
 public:
  virtual ~ILogOutput() = default;
  virtual void Write(const std::string& text) = 0;  // stores one entry
};
using ILogOutputPtr = std::shared_ptr<ILogOutput>;

class IFileLogOutput {
 public:
  virtual ~IFileLogOutput() = default;
  virtual std::string GetFileName() const = 0;
  virtual void CloseFile() = 0;
};

// Appends each entry and a line break to a file. The file is opened at once
// (creating its folder when missing) and reopened for appending at the next
// entry after CloseFile. Failures (a folder that cannot be made, a file that
// cannot be written) lose the entry and never raise.
class TFileLogOutput : public ILogOutput, public IFileLogOutput {
 public:
  explicit TFileLogOutput(std::string fileName);
  ~TFileLogOutput() override;

  void Write(const std::string& text) override;
  std::string GetFileName() const override { return fileName_; }
  void CloseFile() override;
  bool IsOpen() const { return file_ != nullptr; }

 private:
  void Open();
  std::FILE* file_ = nullptr;
  std::string fileName_;
};

// Writes each entry and CR LF at the position of a memory stream owned by
// the creator (its end, while the output is its only writer). Without a
// limit (0) the stream keeps every entry. With one, it keeps the newest
// entries within it: when the next entry would pass it, the oldest whole
// entries go, down to three quarters of the limit, and the stream starts
// with a line saying so (OlderEntriesNote). The newest entry stays even when
// it alone is larger.
class TStreamLogOutput : public ILogOutput {
 public:
  explicit TStreamLogOutput(TMemoryStream& stream, size_t limit = 0) : stream_(stream), limit_(limit) {}
  void Write(const std::string& text) override;

  size_t Limit() const { return limit_; }
  void SetLimit(size_t limit) { limit_ = limit; }

 private:
  void DropOldest(size_t incoming);

  TMemoryStream& stream_;
  size_t limit_;
  std::deque<size_t> entries_;  // the sizes of the entries kept, oldest first
  size_t entryBytes_ = 0;       // and their sum
};

// The first line of a stream whose oldest entries were dropped.
std::string OlderEntriesNote(size_t limit);

// An amount of memory as a person reads it: "16 MB", "64 kB", "100 bytes".
std::string MemorySizeText(size_t bytes);

// Adds each entry as one item of a list owned by the creator.
class TStringsLogOutput : public ILogOutput {
 public:
  explicit TStringsLogOutput(std::vector<std::string>& list) : list_(list) {}
  void Write(const std::string& text) override { list_.push_back(text); }

 private:
  std::vector<std::string>& list_;
};

}  // namespace tai
