// The desktop's secret store on Windows: the Credential Manager.
#include "common/base/format.h"
#include "common/base/widestring.h"
#include "common/tavapi/credentialsecretstore.h"
#include "common/tavapi/keychainsecretstore.h"

#include <windows.h>
#include <wincred.h>

#include <vector>

namespace tai {

namespace {

// The entry Available() looks for: a store that can tell that it has no
// such entry is there.
constexpr const char* kProbeKey = "tavlora-aloha-import store check";

// The user part of "<user>@<host>:<port>" (the whole key when it has no
// "@"), shown as the credential's user name.
std::string UserPart(const std::string& key) {
  const size_t at = key.rfind('@');
  return at == std::string::npos ? key : key.substr(0, at);
}

}  // namespace

// The Credential Manager answers each call at once: there is nothing to wait
// for, so no waiter is kept.
void SetSecretStoreWaiter(TSecretStoreWaiter) {}

TCredentialSecretStore::TCredentialSecretStore(ICommonLoggerPtr logger, std::string service)
    : logger_(std::move(logger)), service_(std::move(service)) {}

std::string TCredentialSecretStore::TargetName(const std::string& key) const { return service_ + "/" + key; }

TSecretAnswer TCredentialSecretStore::Failed(unsigned long error, const char* doing) {
  if (error == ERROR_NOT_FOUND) {
    presence_ = TPresence::Present;
    return TSecretAnswer::NotFound;
  }
  presence_ = TPresence::Missing;
  logger_->LogWarning("No secret store on this desktop: the password is kept only until the program closes",
                      Format("The desktop's secret store could not %s: %s", {std::string(doing), SystemErrorText(error)}));
  return TSecretAnswer::NoStore;
}

bool TCredentialSecretStore::Available() {
  if (presence_ == TPresence::Unknown) Read(kProbeKey);
  return presence_ == TPresence::Present;
}

TSecretRead TCredentialSecretStore::Read(const std::string& key) {
  if (presence_ == TPresence::Missing) return {TSecretAnswer::NoStore, {}};
  PCREDENTIALW credential = nullptr;
  if (!::CredReadW(WideFromUtf8(TargetName(key)).c_str(), CRED_TYPE_GENERIC, 0, &credential))
    return {Failed(::GetLastError(), "read the saved password"), {}};
  presence_ = TPresence::Present;
  std::string secret(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
  ::SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
  ::CredFree(credential);
  return {TSecretAnswer::Done, std::move(secret)};
}

// The password is the credential's blob, in UTF-8.
TSecretAnswer TCredentialSecretStore::Write(const std::string& key, const std::string& secret) {
  if (presence_ == TPresence::Missing) return TSecretAnswer::NoStore;
  std::wstring target = WideFromUtf8(TargetName(key));
  std::wstring user = WideFromUtf8(UserPart(key));
  std::wstring comment = L"Tavlora Aloha Import: a payroll server's password";
  std::vector<BYTE> blob(secret.begin(), secret.end());
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.data();
  credential.Comment = comment.data();
  credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
  credential.CredentialBlob = blob.empty() ? nullptr : blob.data();
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  credential.UserName = user.data();
  const bool written = ::CredWriteW(&credential, 0);
  const DWORD error = written ? ERROR_SUCCESS : ::GetLastError();
  if (!blob.empty()) ::SecureZeroMemory(blob.data(), blob.size());
  if (!written) return Failed(error, "keep the password");
  presence_ = TPresence::Present;
  return TSecretAnswer::Done;
}

TSecretAnswer TCredentialSecretStore::Delete(const std::string& key) {
  if (presence_ == TPresence::Missing) return TSecretAnswer::NoStore;
  if (!::CredDeleteW(WideFromUtf8(TargetName(key)).c_str(), CRED_TYPE_GENERIC, 0)) {
    const DWORD error = ::GetLastError();
    // Nothing to delete is done too.
    if (error != ERROR_NOT_FOUND) return Failed(error, "delete the saved password");
  }
  presence_ = TPresence::Present;
  return TSecretAnswer::Done;
}

ISecretStorePtr NewDesktopSecretStore(ICommonLoggerPtr logger) {
  return std::make_shared<TCredentialSecretStore>(std::move(logger));
}

}  // namespace tai
