// The program's exception hierarchy. Every failure the program reports is an
// Exception (or derives from one); its message is what the operator sees.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace tai {

// Base of every exception the program raises on purpose. Each exception gets
// an identity when it is first constructed; copies (a re-raise of a caught
// exception by value) keep it, so the exception logger can tell an exception
// it already logged from a new one.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message);
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }
  uint64_t Id() const { return id_; }

 private:
  std::string message_;
  uint64_t id_;
};

// A violated precondition or other programming error.
class EAssertionFailed : public Exception {
 public:
  EAssertionFailed() : Exception("Assertion failure") {}
  explicit EAssertionFailed(std::string message) : Exception(std::move(message)) {}
};

// The silent abort: raised by a "No" to a question; shows nothing.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}

 protected:
  explicit EAbort(std::string message) : Exception(std::move(message)) {}
};

// The operator cancelled a wait (the Cancel of the wait window): a silent
// abort like EAbort, which the log records as an event, not as an error.
class ECancelledByOperator : public EAbort {
 public:
  ECancelledByOperator() : EAbort("Cancelled by the operator") {}
};

// A value that cannot be converted ("'x' is not a valid integer value").
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A file that cannot be opened, read or written.
class EFileError : public Exception {
 public:
  using Exception::Exception;
};

// Raises EAssertionFailed with the text unless the condition holds.
void KwAssert(bool condition, const char* text = "Assertion failure");

}  // namespace tai
