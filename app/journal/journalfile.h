// The import journal's file as the operating system keeps it: read whole
// under a shared lock, and appended to under an exclusive lock that also
// covers a last reading, so that a look at what the journal holds and the
// record written after it are one step that two programs cannot interleave.
// Every append is flushed to disk before it returns; a file or folder it
// creates is made readable only by the user, and its name is flushed to disk
// too. One implementation per platform (journalfile_posix.cpp; the
// Windows one beside it).
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace tai {

// The whole file read under a shared lock; nullopt when it does not exist
// yet. Raises EImportJournalError ("... cannot be read: <reason>").
std::optional<std::string> ReadJournalFile(const std::string& path);

// The file opened for appending, created when missing (and its folders),
// with an exclusive lock held until the object goes. Raises
// EImportJournalError ("... cannot be written: <reason>").
class TJournalAppender {
 public:
  explicit TJournalAppender(const std::string& path);
  ~TJournalAppender();
  TJournalAppender(const TJournalAppender&) = delete;
  TJournalAppender& operator=(const TJournalAppender&) = delete;

  // The whole file as it is now, under the lock.
  std::string ReadAll();
  // Writes the line (without its line break) at the end of the file, on a
  // line of its own even after a line torn by a crash, and flushes it to
  // disk.
  void AppendLine(const std::string& line);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace tai
