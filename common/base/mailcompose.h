// Handing a message to the user's mail program: a new message, with its
// recipients, subject, body and attachments filled in, opens in the mail
// program's own window, where the user edits and sends it. On Linux through
// xdg-email (xdg-utils; mailcompose_posix.cpp): composing returns once the
// mail program has the message, without waiting for the user to send it. On
// Windows through Simple MAPI (MAPISendMailW; mailcompose_windows.cpp) with
// the mail program registered there: the call returns when the mail
// program's window closes, though some mail programs return at once. Either
// way the attachments must stay in place.
#pragma once

#include <string>

#include "common/base/childprocess.h"

namespace tai {

inline constexpr const char* kMailComposeProgram = "xdg-email";

// No mail program took the message because there is none to take it (none
// installed or registered, or it could not log on): the attachments may be
// offered another way. Its message ends "no message was sent".
class ENoMailProgram : public EOSError {
 public:
  using EOSError::EOSError;
};

// Recipients and attachments are texts of one item per line (blank lines
// are skipped). Raises with a clear message when the message could not be
// handed over (ENoMailProgram when there is no mail program to take it);
// "no message was sent" ends each of them. `program` is the compose program
// on Linux; on Windows it means nothing (Simple MAPI reaches the registered
// mail program).
void SendMail(const std::string& recipients, const std::string& subject, const std::string& body,
              const std::string& attachments, const std::string& program = kMailComposeProgram);

// The message for a result of the hand-over (empty for 0): on Linux an exit
// status of the compose program, on Windows a Simple MAPI result code.
std::string MailComposeErrorText(int code);

}  // namespace tai
