// Where formatted log entries go: a text file (appended, flushed after each
// entry), a memory stream, or a string list.
#pragma once

#include <cstdio>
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
// the creator.
class TStreamLogOutput : public ILogOutput {
 public:
  explicit TStreamLogOutput(TMemoryStream& stream) : stream_(stream) {}
  void Write(const std::string& text) override;

 private:
  TMemoryStream& stream_;
};

// Adds each entry as one item of a list owned by the creator.
class TStringsLogOutput : public ILogOutput {
 public:
  explicit TStringsLogOutput(std::vector<std::string>& list) : list_(list) {}
  void Write(const std::string& text) override { list_.push_back(text); }

 private:
  std::vector<std::string>& list_;
};

}  // namespace tai
