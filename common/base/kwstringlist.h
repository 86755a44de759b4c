// The reference-counted string list of the kw library: strings with optional
// objects, in the order they were added; searches ignore letter case. The
// read-only face is what the settings store hands out; the full face adds the
// changing operations.
//
// Name=Value items: the name of an item is the text before its first "=", its
// value the text after it; an item without "=" has neither.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/exceptions.h"
#include "common/base/kwobjects.h"

namespace tai {

// An index or capacity outside the list: "List index out of bounds (5)".
class EStringListError : public Exception {
 public:
  using Exception::Exception;
};

using TkwObjectRef = std::shared_ptr<TkwInterfacedObject>;

class IkwStringListReader {
 public:
  virtual ~IkwStringListReader() = default;

  virtual std::string Strings(int index) const = 0;
  virtual TkwObjectRef Objects(int index) const = 0;
  // Same count and the same strings at every index (letter case counts,
  // objects do not).
  virtual bool Equals(const IkwStringListReader& other) const = 0;
  // The first index whose string equals S without regard to letter case, or -1.
  virtual int IndexOf(std::string_view s) const = 0;
  // The first index whose name part equals Name without regard to letter case, or -1.
  virtual int IndexOfName(std::string_view name) const = 0;
  // The first index holding this very object, or -1.
  virtual int IndexOfObject(const TkwObjectRef& object) const = 0;
  virtual int Capacity() const = 0;
  // The items separated by ","; an item holding a blank, a control character,
  // a "," or a '"' is quoted with '"' (inner quotes doubled). A list of one
  // empty item reads "".
  virtual std::string CommaText() const = 0;
  virtual int Count() const = 0;
  // As CommaText, with the list's own delimiter and quote character.
  virtual std::string DelimitedText() const = 0;
  // The text before the first "=" of the item; empty when it has none.
  virtual std::string Names(int index) const = 0;
  // The text after the first "=" of the item; empty when it has none.
  virtual std::string ValueFromIndex(int index) const = 0;
  // The value of the first item named Name; empty when there is none.
  virtual std::string Values(std::string_view name) const = 0;
  // Every item followed by a line break.
  virtual std::string Text() const = 0;
  virtual char Delimiter() const = 0;
  virtual char QuoteChar() const = 0;
  // The list's own re-entrant lock, for callers that share the list between
  // threads; the list's operations do not take it themselves.
  virtual void Lock() const = 0;
  virtual void Unlock() const = 0;
};

class IkwStringList : public IkwStringListReader {
 public:
  // Add and AddObject return the index of the new item (always the last).
  virtual int Add(std::string s) = 0;
  virtual int AddObject(std::string s, TkwObjectRef object) = 0;
  virtual void AddStrings(const IkwStringListReader& other) = 0;
  // Index may equal Count (append).
  virtual void Insert(int index, std::string s) = 0;
  virtual void InsertObject(int index, std::string s, TkwObjectRef object) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual void Exchange(int index1, int index2) = 0;
  virtual void Move(int currentIndex, int newIndex) = 0;
  virtual void SetStrings(int index, std::string s) = 0;
  virtual void SetObjects(int index, TkwObjectRef object) = 0;
  // Sets the value of the first item named Name, adding "Name=Value" when
  // there is none; an empty value deletes the item.
  virtual void SetValues(std::string_view name, std::string_view value) = 0;
  virtual void SetCapacity(int capacity) = 0;
  // Replaces the items with the lines of Text (CR LF, CR or LF end a line; a
  // final line break does not start another line).
  virtual void SetText(std::string_view text) = 0;
  // Replaces the items with those of a comma text (the reverse of CommaText:
  // blanks and "," separate items, quoted items keep them).
  virtual void SetCommaText(std::string_view text) = 0;
  virtual void SetDelimitedText(std::string_view text) = 0;
  virtual void SetDelimiter(char delimiter) = 0;
  virtual void SetQuoteChar(char quoteChar) = 0;
};

// The plain list: unsorted, in insertion order, duplicates allowed.
class TkwStringList : public TkwInterfacedObject, public IkwStringList {
 public:
  std::string Strings(int index) const override;
  TkwObjectRef Objects(int index) const override;
  bool Equals(const IkwStringListReader& other) const override;
  int IndexOf(std::string_view s) const override;
  int IndexOfName(std::string_view name) const override;
  int IndexOfObject(const TkwObjectRef& object) const override;
  int Capacity() const override;
  std::string CommaText() const override;
  int Count() const override;
  std::string DelimitedText() const override;
  std::string Names(int index) const override;
  std::string ValueFromIndex(int index) const override;
  std::string Values(std::string_view name) const override;
  std::string Text() const override;
  char Delimiter() const override { return delimiter_; }
  char QuoteChar() const override { return quoteChar_; }
  void Lock() const override { mutex_.lock(); }
  void Unlock() const override { mutex_.unlock(); }

  int Add(std::string s) override;
  int AddObject(std::string s, TkwObjectRef object) override;
  void AddStrings(const IkwStringListReader& other) override;
  void Insert(int index, std::string s) override;
  void InsertObject(int index, std::string s, TkwObjectRef object) override;
  void Delete(int index) override;
  void Clear() override;
  void Exchange(int index1, int index2) override;
  void Move(int currentIndex, int newIndex) override;
  void SetStrings(int index, std::string s) override;
  void SetObjects(int index, TkwObjectRef object) override;
  void SetValues(std::string_view name, std::string_view value) override;
  void SetCapacity(int capacity) override;
  void SetText(std::string_view text) override;
  void SetCommaText(std::string_view text) override;
  void SetDelimitedText(std::string_view text) override;
  void SetDelimiter(char delimiter) override { delimiter_ = delimiter; }
  void SetQuoteChar(char quoteChar) override { quoteChar_ = quoteChar; }

 private:
  struct Item {
    std::string text;
    TkwObjectRef object;
  };
  void CheckIndex(int index) const;
  static std::string Delimited(const std::vector<Item>& items, char delimiter, char quoteChar);
  static void ParseDelimited(std::string_view text, char delimiter, char quoteChar,
                             std::vector<Item>& items);

  std::vector<Item> items_;
  char delimiter_ = ',';
  char quoteChar_ = '"';
  mutable std::recursive_mutex mutex_;
};

// A new empty plain list.
std::shared_ptr<IkwStringList> NewKwStringList();

}  // namespace tai
