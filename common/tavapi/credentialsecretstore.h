// The saved password in Windows' Credential Manager (Windows only): one
// generic credential per entry, kept on this computer for this user
// (CredReadW, CredWriteW, CredDeleteW). The Credential Manager answers at
// once. When it fails, it is taken as no store for the rest of the session,
// logged once with Windows' own message; the password is never logged.
#pragma once

#include <string>

#include "common/logging/logger.h"
#include "common/tavapi/secretstore.h"

namespace tai {

class TCredentialSecretStore : public ISecretStore {
 public:
  explicit TCredentialSecretStore(ICommonLoggerPtr logger, std::string service = kSecretStoreService);

  bool Available() override;
  TSecretRead Read(const std::string& key) override;
  TSecretAnswer Write(const std::string& key, const std::string& secret) override;
  TSecretAnswer Delete(const std::string& key) override;

  // The credential's target name of an entry: "<service>/<key>", so
  // "tavlora-aloha-import/<user>@<host>:<port>" for a payroll server's user.
  std::string TargetName(const std::string& key) const;

 private:
  // The answer to a call that failed with the error; any error but "not
  // found" makes the store missing for the session.
  TSecretAnswer Failed(unsigned long error, const char* doing);

  enum class TPresence { Unknown, Present, Missing };

  ICommonLoggerPtr logger_;
  std::string service_;
  TPresence presence_ = TPresence::Unknown;
};

}  // namespace tai
