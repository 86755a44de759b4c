// Where and as whom the program connects, as the operator gives it and as
// the settings store keeps it.
//
// Stored values, under "<base key>TavloraConnection\" below the settings
// root (the base key is empty in this program):
//   APIServerAddress  host name or address, without port
//   APIServerPort     TCP port; 9943 when absent
//   Username          the user name, trimmed
//   SavePassword      "1" when the password is saved
//   PasswordHex       the password, AES-128-ECB encrypted, as upper-case
//                     hexadecimal text: written only on a machine without a
//                     secret store and only while AllowObfuscatedPassword is
//                     "1"; read (and moved into the store) as earlier
//                     installations wrote it
//   Password          a plain password of earlier installations: read when
//                     present, never written, deleted by every save
//   AllowObfuscatedPassword  "1": without a secret store, a saved password
//                     is kept as PasswordHex (off when absent)
//   PasswordKey       the key of PasswordHex (below)
//   ApplicationKey    the application key sent with every connect call;
//                     "TAVLORA-ALOHA-IMPORT" when absent or empty (see
//                     ApplyStoredApplicationKey)
//
// A saved password is kept in the desktop's secret store (secretstore.h),
// under the entry of its server address, port and user name, never in the
// settings. Reading takes the store's entry first, else PasswordHex, else
// Password; a password found in one of the old forms is moved into the store
// as soon as it is read, and the old form deleted. Without a store the
// password is kept only for the session, unless AllowObfuscatedPassword
// asks for PasswordHex.
//
// The password key is the setting "PasswordKey" in the same key, read each
// time a password is encrypted or decrypted; when it is absent or empty the
// key is "Kilo.Marble", the key of earlier installations. Its first 16 bytes
// are the AES key (padded with zero bytes). Change it with SetPasswordKey,
// which re-encrypts a saved password with the new key; a PasswordHex written
// under another key does not decrypt to the right password.
//
// Anyone who can read the settings can recover a PasswordHex: the key is
// stored beside it (or is the well-known default), so that form only keeps
// the password from being read at a glance. That is why it is written only
// where the setting allows it.
#pragma once

#include <string>

#include "common/base/kwsettings.h"
#include "common/logging/logger.h"
#include "common/tavapi/secretstore.h"
#include "common/tavapi/tavapiconnection.h"

namespace tai {

inline constexpr int32_t kDefaultAPIServerPort = 9943;
inline constexpr const char* kDefaultPasswordKey = "Kilo.Marble";

// The connection values as stored, the password from the secret store (or
// an old form, which is moved into the store when one is there); a value
// that cannot be read is logged (StopException) and leaves its field at its
// default, the others still load.
TTavAPIConnectionParam LoadConnectionSettings(ICommonLogger& logger, IkwSettings& settings, ISecretStore& store,
                                              const std::string& baseKey = {});
// Writes the values and deletes a plain "Password". With SavePassword the
// password goes into the secret store (without a store: nowhere, or
// "PasswordHex" where AllowObfuscatedPassword allows it); without it the
// store's entry is deleted. An entry of the server and user saved before is
// deleted when they change. Errors of the settings propagate.
void SaveConnectionSettings(const TTavAPIConnectionParam& params, IkwSettings& settings, ISecretStore& store,
                            const std::string& baseKey = {});

// The two halves of that save, for a window that stores every change of the
// page at once but the password only when the operator is done with it (a
// write to the secret store for every letter typed would be slow, and a
// store that answered late could keep the first letters): the values
// without the password (and without the store), ...
void SaveConnectionValues(const TTavAPIConnectionParam& params, IkwSettings& settings, const std::string& baseKey = {});
// ... and the password, in the store (or PasswordHex, as above), deleting the
// entry `previousSecretKey` (the one the password was kept under before)
// when it is another.
void SaveConnectionPassword(const TTavAPIConnectionParam& params, IkwSettings& settings, ISecretStore& store,
                            const std::string& previousSecretKey, const std::string& baseKey = {});
// The store's entry of the server and user the settings hold; empty when
// they hold none.
std::string StoredSecretKey(IkwSettings& settings, const std::string& baseKey = {});
// Whether AllowObfuscatedPassword is "1".
bool ObfuscatedPasswordAllowed(IkwSettings& settings, const std::string& baseKey = {});

// The password key in force: the "PasswordKey" setting, else the default.
std::string PasswordKey(IkwSettings& settings, const std::string& baseKey = {});
// Stores a new password key (empty: back to the default) and re-encrypts a
// saved "PasswordHex" with it. A stored password that cannot be decrypted
// raises, and nothing is changed.
void SetPasswordKey(IkwSettings& settings, const std::string& newKey, const std::string& baseKey = {});

// Makes the stored "ApplicationKey" the one the connect call sends (see
// tavapikey.h); without a stored one, the built-in default. Run once at
// start-up, before connecting.
void ApplyStoredApplicationKey(IkwSettings& settings, const std::string& baseKey = {});

// The password encrypted with AES-128 in ECB mode, its last block filled
// with zero bytes, as upper-case hexadecimal text ("" for "").
std::string EncryptPassword(const std::string& password, const std::string& key);
// The reverse: the decrypted bytes up to the first zero byte. A non-hexadecimal
// pair raises the conversion error; data whose length is not a multiple of
// 16 bytes raises "Invalid buffer size for decryption".
std::string DecryptPassword(const std::string& hexText, const std::string& key);

// The connection settings page's rules, for the page and the terminal alike.

// Host and port of an address text: trimmed and split at ":"; with exactly
// two parts the host is the first and the port the second, which must read
// as a number from 1 to 65535 (Problem says so otherwise, and the address is
// not yet valid: a half-typed "host:" is one); with one part or more than two
// the host is the whole trimmed text and the port 9943.
struct TAPIServerAddress {
  std::string Host;
  int32_t Port = kDefaultAPIServerPort;
  std::string Problem;  // empty when the text reads as an address
  bool IsValid() const { return Problem.empty(); }
};
TAPIServerAddress ParseAPIServerAddress(const std::string& addressText);
inline constexpr const char* kAPIServerPortProblem = "The port after the colon must be a number from 1 to 65535";
// The address text of a host and port: ":<port>" only when the port is not 9943.
std::string FormatAPIServerAddress(const std::string& host, int32_t port);

// The parameters the page's texts give (the user name trimmed, the password
// as it is). An address that is not valid raises its problem.
TTavAPIConnectionParam ConnectionParamsFromTexts(const std::string& addressText, const std::string& userNameText,
                                                 const std::string& password, bool savePassword);
// The address is not blank, has at most one ":" and is valid, the user name
// is not blank and the password is not empty.
bool IsConnectionComplete(const std::string& addressText, const std::string& userNameText,
                          const std::string& password);

// The help for the address field, lines ended by CR LF.
std::string APIServerAddressHelpText();

}  // namespace tai
