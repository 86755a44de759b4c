// Handing a message to the user's mail program: a new message, with its
// recipients, subject, body and attachments filled in, opens in the mail
// program's own window (xdg-email, from xdg-utils), where the user edits and
// sends it. Composing returns once the mail program has the message; it does
// not wait for the user to send it, so the attachments must stay in place.
#pragma once

#include <string>

namespace tai {

inline constexpr const char* kMailComposeProgram = "xdg-email";

// Recipients and attachments are texts of one item per line (blank lines
// are skipped). Raises with a clear message when the message could not be
// handed over; "no message was sent" ends each of them.
void SendMail(const std::string& recipients, const std::string& subject, const std::string& body,
              const std::string& attachments, const std::string& program = kMailComposeProgram);

// The message for an exit status of the compose program (empty for 0).
std::string MailComposeErrorText(int exitCode);

}  // namespace tai
