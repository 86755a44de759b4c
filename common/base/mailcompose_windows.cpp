// Handing a message to the user's mail program through Simple MAPI: the
// mail program registered as the default (Outlook, Thunderbird, ...) opens
// the new message in its own window. MAPI32.DLL is loaded when a message is
// composed, from the system folder only; MAPISendMailW takes the texts as
// they are, MAPISendMail (the ANSI form, for a mail program that offers only
// that) in the ANSI code page.
#include "common/base/mailcompose.h"
#include "common/base/commonfunctions.h"
#include "common/base/strutils.h"
#include "common/base/widestring.h"

#include <windows.h>
#include <mapi.h>

#include <vector>

namespace tai {

namespace {

// The layout of Simple MAPI's message, its recipients and its files, with
// texts of either width (MapiMessageW and MapiMessage).
template <class Char>
struct TMapiFile {
  ULONG ulReserved;
  ULONG flFlags;
  ULONG nPosition;
  Char* lpszPathName;
  Char* lpszFileName;
  void* lpFileType;
};

template <class Char>
struct TMapiRecipient {
  ULONG ulReserved;
  ULONG ulRecipClass;
  Char* lpszName;
  Char* lpszAddress;
  ULONG ulEIDSize;
  void* lpEntryID;
};

template <class Char>
struct TMapiMessage {
  ULONG ulReserved;
  Char* lpszSubject;
  Char* lpszNoteText;
  Char* lpszMessageType;
  Char* lpszDateReceived;
  Char* lpszConversationID;
  FLAGS flFlags;
  TMapiRecipient<Char>* lpOriginator;
  ULONG nRecipCount;
  TMapiRecipient<Char>* lpRecips;
  ULONG nFileCount;
  TMapiFile<Char>* lpFiles;
};

template <class Char>
using TSendMail = ULONG(WINAPI*)(LHANDLE, ULONG_PTR, TMapiMessage<Char>*, FLAGS, ULONG);

#ifndef MAPI_USE_DEFAULT
#define MAPI_USE_DEFAULT 0x00000040
#endif

// The user logs on if needed, in a session of the message's own, and edits
// and sends the message in the mail program's window.
constexpr FLAGS kSendFlags = MAPI_LOGON_UI | MAPI_NEW_SESSION | MAPI_DIALOG | MAPI_USE_DEFAULT;

struct TTexts {
  std::string Subject, Body;
  std::vector<std::string> Recipients, Files;
};

std::string AnsiFromUtf8(const std::string& text) {
  const std::wstring wide = WideFromUtf8(text);
  if (wide.empty()) return {};
  const int length =
      ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), length, nullptr, nullptr);
  return ansi;
}

std::wstring Convert(const std::string& text, wchar_t) { return WideFromUtf8(text); }
std::string Convert(const std::string& text, char) { return AnsiFromUtf8(text); }

// Builds the message in the form the function takes and sends it. Every text
// MAPI sees is a copy that lives until the call returns.
template <class Char>
ULONG Send(TSendMail<Char> send, const TTexts& texts) {
  using Text = std::basic_string<Char>;
  Text subject = Convert(texts.Subject, Char());
  Text body = Convert(texts.Body, Char());
  std::vector<Text> names, addresses, paths, fileNames;
  for (const std::string& recipient : texts.Recipients) {
    names.push_back(Convert(recipient, Char()));
    addresses.push_back(Convert("SMTP:" + recipient, Char()));
  }
  for (const std::string& file : texts.Files) {
    paths.push_back(Convert(file, Char()));
    fileNames.push_back(Convert(Utf8FromPath(PathFromUtf8(file).filename()), Char()));
  }
  std::vector<TMapiRecipient<Char>> recipients(names.size());
  for (size_t i = 0; i < names.size(); ++i)
    recipients[i] = {0, MAPI_TO, names[i].data(), addresses[i].data(), 0, nullptr};
  std::vector<TMapiFile<Char>> files(paths.size());
  for (size_t i = 0; i < paths.size(); ++i)
    files[i] = {0, 0, static_cast<ULONG>(-1), paths[i].data(), fileNames[i].data(), nullptr};
  TMapiMessage<Char> message{};
  message.lpszSubject = subject.data();
  message.lpszNoteText = body.data();
  message.nRecipCount = static_cast<ULONG>(recipients.size());
  message.lpRecips = recipients.empty() ? nullptr : recipients.data();
  message.nFileCount = static_cast<ULONG>(files.size());
  message.lpFiles = files.empty() ? nullptr : files.data();
  // The window the user clicked in owns the mail program's dialogs.
  const ULONG_PTR parent = reinterpret_cast<ULONG_PTR>(::GetActiveWindow());
  return send(0, parent, &message, kSendFlags, 0);
}

std::vector<std::string> NonBlankLines(const std::string& text) {
  std::vector<std::string> lines;
  for (const std::string& line : SplitLines(text))
    if (!Trim(line).empty()) lines.push_back(Trim(line));
  return lines;
}

class Library {
 public:
  Library() : module_(::LoadLibraryExW(L"mapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}
  ~Library() {
    if (module_) ::FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  HMODULE Get() const { return module_; }

 private:
  HMODULE module_;
};

[[noreturn]] void NoMailProgram(const std::string& why) {
  throw ENoMailProgram("No mail program was found to compose the message (" + why + "); no message was sent.");
}

}  // namespace

std::string MailComposeErrorText(int code) {
  switch (code) {
    case SUCCESS_SUCCESS:
      return {};
    case MAPI_USER_ABORT:
      return "The user canceled one of the dialog boxes; no message was sent.";
    case MAPI_E_FAILURE:
      return "One or more unspecified errors occurred; no message was sent.";
    case MAPI_E_LOGIN_FAILURE:
      return "There was no default logon, and the user failed to log on successfully when the logon dialog box "
             "was displayed. No message was sent.";
    case MAPI_E_INSUFFICIENT_MEMORY:
      return "There was insufficient memory to proceed. No message was sent.";
    case MAPI_E_TOO_MANY_FILES:
      return "There were too many file attachments; no message was sent.";
    case MAPI_E_TOO_MANY_RECIPIENTS:
      return "There were too many recipients; no message was sent.";
    case MAPI_E_ATTACHMENT_NOT_FOUND:
      return "The specified attachment was not found. No message was sent.";
    case MAPI_E_ATTACHMENT_OPEN_FAILURE:
      return "The specified attachment could not be open; no message was sent.";
    case MAPI_E_UNKNOWN_RECIPIENT:
      return "A recipient did not appear in the address list; no message was sent.";
    case MAPI_E_BAD_RECIPTYPE:
      return "The type of a recipient was not MAPI_TO, MAPI_CC, or MAPI_BCC. No message was sent.";
    case MAPI_E_TEXT_TOO_LARGE:
      return "The text in the message was too large to sent; the message was not sent.";
    case MAPI_E_AMBIGUOUS_RECIPIENT:
      return "A recipient matched more than one of the recipient descriptor structures and MAPI_DIALOG was not set. "
             "No message was sent.";
    case MAPI_E_NOT_SUPPORTED:
      return "No mail program was found to compose the message; no message was sent.";
    default:
      return "The mail program failed (Simple MAPI error " + std::to_string(code) + "); no message was sent.";
  }
}

// `program` names nothing here: the mail program is the one Windows has
// registered for Simple MAPI.
void SendMail(const std::string& recipients, const std::string& subject, const std::string& body,
              const std::string& attachments, const std::string& /*program*/) {
  const TTexts texts{subject, body, NonBlankLines(recipients), NonBlankLines(attachments)};
  Library mapi;
  if (!mapi.Get()) NoMailProgram("MAPI32.DLL cannot be loaded: " + SystemErrorText(::GetLastError()));
  ULONG result = SUCCESS_SUCCESS;
  if (FARPROC wide = ::GetProcAddress(mapi.Get(), "MAPISendMailW")) {
    result = Send(reinterpret_cast<TSendMail<wchar_t>>(reinterpret_cast<void*>(wide)), texts);
  } else if (FARPROC ansi = ::GetProcAddress(mapi.Get(), "MAPISendMail")) {
    result = Send(reinterpret_cast<TSendMail<char>>(reinterpret_cast<void*>(ansi)), texts);
  } else {
    NoMailProgram("MAPI32.DLL offers no MAPISendMail");
  }
  if (result == SUCCESS_SUCCESS) return;
  // No mail program registered, or one that could not take the message.
  if (result == MAPI_E_NOT_SUPPORTED || result == MAPI_E_FAILURE || result == MAPI_E_LOGIN_FAILURE)
    throw ENoMailProgram(MailComposeErrorText(static_cast<int>(result)));
  throw Exception(MailComposeErrorText(static_cast<int>(result)));
}

}  // namespace tai
