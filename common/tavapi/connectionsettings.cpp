#include "common/tavapi/connectionsettings.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/base/commonfunctions.h"
#include "common/base/exceptions.h"
#include "common/base/format.h"
#include "common/base/strutils.h"
#include "common/tavapi/tavapikey.h"

namespace tai {

namespace {

constexpr size_t kAesBlockSize = 16;

std::string ConnectionKey(const std::string& baseKey) { return baseKey + "TavloraConnection\\"; }

// AES-128 in ECB mode over whole blocks, without padding.
std::string AesEcb(const std::string& data, const std::string& key, bool encrypt) {
  // A key of another length is accepted: a shorter one is filled up with zero bytes, and of a
  // longer one only the first 16 bytes count.
  unsigned char keyBytes[kAesBlockSize] = {};
  std::memcpy(keyBytes, key.data(), std::min(key.size(), kAesBlockSize));
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string out(data.size() + kAesBlockSize, '\0');
  int written = 0;
  int finalWritten = 0;
  // The chain stops at the first step that fails, a null context included. With padding off, the
  // final step fails when the data is not whole blocks, so callers pad or check the length first.
  bool ok = ctx && EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, keyBytes, nullptr, encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
            EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                             reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size())) == 1 &&
            EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &finalWritten) == 1;
  // The key copy is wiped before the throw, so it is gone after a failed run too.
  OPENSSL_cleanse(keyBytes, sizeof keyBytes);
  if (!ok) throw Exception(encrypt ? "Password encryption failed" : "Password decryption failed");
  out.resize(static_cast<size_t>(written + finalWritten));
  return out;
}

}  // namespace

std::string EncryptPassword(const std::string& password, const std::string& key) {
  if (password.empty()) return std::string();
  std::string padded = password;
  // Rounds the length up to whole blocks: 11 bytes become (11 + 15) / 16 * 16 = 16, 17 become 32,
  // and 16 stay 16 with no zero byte added.
  padded.resize((password.size() + kAesBlockSize - 1) / kAesBlockSize * kAesBlockSize, '\0');
  std::string encrypted = AesEcb(padded, key, true);
  OPENSSL_cleanse(padded.data(), padded.size());
  return HexEncode(encrypted);
}

std::string DecryptPassword(const std::string& hexText, const std::string& key) {
  std::string encrypted = HexDecode(hexText);
  if (encrypted.size() % kAesBlockSize != 0) throw Exception("Invalid buffer size for decryption");
  if (encrypted.empty()) return std::string();
  std::string decrypted = AesEcb(encrypted, key, false);
  // A password that fills its last block has no zero byte; find then gives npos and substr keeps
  // the whole text. Another key than the one used to encrypt raises nothing here, as there is no
  // padding to check; the result is just different bytes.
  return decrypted.substr(0, decrypted.find('\0'));
}

std::string PasswordKey(IkwSettings& settings, const std::string& baseKey) {
  std::string key = settings.GetAsString(ConnectionKey(baseKey) + "PasswordKey");
  return key.empty() ? kDefaultPasswordKey : key;
}

void SetPasswordKey(IkwSettings& settings, const std::string& newKey, const std::string& baseKey) {
  std::string key = ConnectionKey(baseKey);
  std::string savedHex = settings.GetAsString(key + "PasswordHex");
  // Decryption and encryption both run before the first write, so an exception from either leaves
  // the settings as they were. The old key must still be stored at this point, since PasswordKey
  // reads it from the settings.
  std::string password = DecryptPassword(savedHex, PasswordKey(settings, baseKey));
  // An empty new key encrypts with the default, the same key PasswordKey returns once the empty
  // text is stored below.
  std::string newHex = EncryptPassword(password, newKey.empty() ? kDefaultPasswordKey : newKey);
  if (!savedHex.empty()) settings.SetAsString(key + "PasswordHex", newHex);
  settings.SetAsString(key + "PasswordKey", newKey);
}

void ApplyStoredApplicationKey(IkwSettings& settings, const std::string& baseKey) {
  std::string key = settings.GetAsString(ConnectionKey(baseKey) + "ApplicationKey");
  SetTavApplicationKey(key.empty() ? kDefaultTavApplicationKey : key);
}

bool ObfuscatedPasswordAllowed(IkwSettings& settings, const std::string& baseKey) {
  // A setting that cannot be read counts as not allowed, so a read error does not lead to a
  // PasswordHex being written.
  try {
    return settings.GetAsString(ConnectionKey(baseKey) + "AllowObfuscatedPassword") == "1";
  } catch (...) {
    return false;
  }
}

namespace {

// Deletes those present, so that a start with nothing to delete writes
// nothing.
void DeleteOldPasswordForms(IkwSettings& settings, const std::string& key) {
  const auto names = settings.GetValueNames(key);
  for (const char* name : {"Password", "PasswordHex"})
    if (names->IndexOf(name) >= 0) settings.DeleteValue(key + name);
}

// The store's entry of the loaded server and user when "Save password" is
// set; else (and when the store has none) "PasswordHex", else "Password".
// An old form is moved into the store when one answers.
void LoadPassword(ICommonLogger& logger, IkwSettings& settings, ISecretStore& store, const std::string& baseKey,
                  TTavAPIConnectionParam& params) {
  const std::string key = ConnectionKey(baseKey);
  const std::string secretKey = ConnectionSecretKey(params.APIServerAddress, params.APIServerPort, params.Username);
  // Becomes true only when the store was asked and said that it has no such entry. A store that
  // failed, or was not asked because SavePassword is off, leaves it false, and the old form then
  // stays in the settings.
  bool storeAnswered = false;
  if (params.SavePassword && !params.APIServerAddress.empty() && !params.Username.empty()) {
    const TSecretRead read = store.Read(secretKey);
    if (read.Answer == TSecretAnswer::Done) {
      params.Password = read.Secret;
      // The password is already set, so a failed deletion is only logged and loading goes on.
      try {
        DeleteOldPasswordForms(settings, key);  // the store's entry wins
      } catch (...) {
        logger.StopException();
      }
      return;
    }
    storeAnswered = read.Answer == TSecretAnswer::NotFound;
  }

  std::string password;
  // The two old forms have separate catches, so a PasswordHex that cannot be decrypted still lets
  // the plain Password be tried.
  try {
    const std::string hex = settings.GetAsString(key + "PasswordHex");
    if (!hex.empty()) password = DecryptPassword(hex, PasswordKey(settings, baseKey));
  } catch (...) {
    logger.StopException();
  }
  try {
    if (password.empty() && settings.GetValueNames(key)->IndexOf("Password") >= 0)
      password = settings.GetAsString(key + "Password");
  } catch (...) {
    logger.StopException();
  }
  if (password.empty()) return;
  params.Password = password;

  // Without a store the settings stay as they are: the next save keeps or
  // drops the old form as the settings ask.
  if (!storeAnswered || store.Write(secretKey, password) != TSecretAnswer::Done) return;
  // Reached only after the store confirmed the write; deleting the old forms earlier could lose
  // the only saved copy.
  try {
    DeleteOldPasswordForms(settings, key);
    logger.LogEvent("The saved password was moved into the desktop's secret store");
  } catch (...) {
    logger.StopException();
  }
}

}  // namespace

TTavAPIConnectionParam LoadConnectionSettings(ICommonLogger& logger, IkwSettings& settings, ISecretStore& store,
                                              const std::string& baseKey) {
  std::string key = ConnectionKey(baseKey);
  TTavAPIConnectionParam params;
  try {
    params.APIServerAddress = settings.GetAsString(key + "APIServerAddress");
  } catch (...) {
    logger.StopException();
  }
  try {
    params.APIServerPort = static_cast<int32_t>(settings.GetValue(key + "APIServerPort", kDefaultAPIServerPort).AsInt());
  } catch (...) {
    logger.StopException();
  }
  try {
    params.Username = settings.GetAsString(key + "Username");
  } catch (...) {
    logger.StopException();
  }
  try {
    params.SavePassword = settings.GetAsBoolean(key + "SavePassword");
  } catch (...) {
    logger.StopException();
  }
  LoadPassword(logger, settings, store, baseKey, params);
  return params;
}

std::string StoredSecretKey(IkwSettings& settings, const std::string& baseKey) {
  const std::string key = ConnectionKey(baseKey);
  try {
    const std::string host = settings.GetAsString(key + "APIServerAddress");
    const std::string user = settings.GetAsString(key + "Username");
    const auto port = static_cast<int32_t>(settings.GetValue(key + "APIServerPort", kDefaultAPIServerPort).AsInt());
    if (!host.empty() && !user.empty()) return ConnectionSecretKey(host, port, user);
  } catch (...) {
    // nothing readable was saved before
  }
  return {};
}

void SaveConnectionValues(const TTavAPIConnectionParam& params, IkwSettings& settings, const std::string& baseKey) {
  const std::string key = ConnectionKey(baseKey);
  settings.SetAsString(key + "APIServerAddress", params.APIServerAddress);
  settings.SetAsInteger(key + "APIServerPort", params.APIServerPort);
  settings.SetAsString(key + "Username", params.Username);
  settings.DeleteValue(key + "Password");
  // With SavePassword on, PasswordHex stays until SaveConnectionPassword decides about it, so that
  // storing the values alone does not drop a saved password.
  if (!params.SavePassword) settings.DeleteValue(key + "PasswordHex");
  settings.SetAsBoolean(key + "SavePassword", params.SavePassword);
}

void SaveConnectionPassword(const TTavAPIConnectionParam& params, IkwSettings& settings, ISecretStore& store,
                            const std::string& previousSecretKey, const std::string& baseKey) {
  const std::string key = ConnectionKey(baseKey);
  const std::string secretKey = ConnectionSecretKey(params.APIServerAddress, params.APIServerPort, params.Username);
  // The store is told every change, also while it counts as missing: one
  // that has not answered yet keeps the change for when it does (a write
  // still out must not have the last word), one that is not there answers
  // NoStore at once.
  if (params.SavePassword) {
    const TSecretAnswer answer =
        params.Password.empty() ? store.Delete(secretKey) : store.Write(secretKey, params.Password);
    if (answer != TSecretAnswer::Done && ObfuscatedPasswordAllowed(settings, baseKey))
      settings.SetAsString(key + "PasswordHex", EncryptPassword(params.Password, PasswordKey(settings, baseKey)));
    else
      settings.DeleteValue(key + "PasswordHex");
  } else {
    store.Delete(secretKey);
    settings.DeleteValue(key + "PasswordHex");
  }
  if (!previousSecretKey.empty() && previousSecretKey != secretKey) store.Delete(previousSecretKey);
}

void SaveConnectionSettings(const TTavAPIConnectionParam& params, IkwSettings& settings, ISecretStore& store,
                            const std::string& baseKey) {
  // The entry of the server and user saved before, deleted when they
  // change, so that no password stays behind under a name no longer used.
  const std::string previousSecretKey = StoredSecretKey(settings, baseKey);
  // From here on the settings hold the new server and user, so the previous entry's name can no
  // longer be derived from them.
  SaveConnectionValues(params, settings, baseKey);
  SaveConnectionPassword(params, settings, store, previousSecretKey, baseKey);
}

TAPIServerAddress ParseAPIServerAddress(const std::string& addressText) {
  std::string text = Trim(addressText);
  std::vector<std::string> parts = SplitString(text, ':');
  // Text with no colon, or with more than one, is taken whole as the host: "a:b:c" gives the host
  // "a:b:c" and port 9943.
  if (parts.size() != 2) return {text, kDefaultAPIServerPort, ""};
  int64_t port = 0;
  // The range is checked on the 64-bit number before the cast, so 70000 is refused instead of
  // wrapping. The host is kept beside the problem, and the port is 0.
  if (!TryStrToInt64(parts[1], port) || port < 1 || port > 65535) return {parts[0], 0, kAPIServerPortProblem};
  return {parts[0], static_cast<int32_t>(port), ""};
}

std::string FormatAPIServerAddress(const std::string& host, int32_t port) {
  // Leaving out the default port loses nothing, because ParseAPIServerAddress puts it back: "host"
  // reads as port 9943 and "host:9944" as 9944.
  if (port == kDefaultAPIServerPort) return host;
  return host + ":" + std::to_string(port);
}

TTavAPIConnectionParam ConnectionParamsFromTexts(const std::string& addressText, const std::string& userNameText,
                                                 const std::string& password, bool savePassword) {
  TTavAPIConnectionParam params;
  TAPIServerAddress address = ParseAPIServerAddress(addressText);
  // Only the address is checked here; an empty user name or password passes, and
  // IsConnectionComplete is the test for those.
  if (!address.IsValid()) throw Exception(address.Problem);
  params.APIServerAddress = address.Host;
  params.APIServerPort = address.Port;
  params.Username = Trim(userNameText);
  params.Password = password;
  params.SavePassword = savePassword;
  return params;
}

bool IsConnectionComplete(const std::string& addressText, const std::string& userNameText,
                          const std::string& password) {
  // The colons are counted separately because ParseAPIServerAddress accepts "a:b:c" as a valid
  // host. The port rule comes from the parse, so "host:0" is not complete.
  return !IsBlank(addressText) && SplitString(addressText, ':').size() <= 2 &&
         ParseAPIServerAddress(addressText).IsValid() && !IsBlank(userNameText) && !password.empty();
}

std::string APIServerAddressHelpText() {
  // The port and the address syntax are literal text: keep them in step with kDefaultAPIServerPort
  // and with what ParseAPIServerAddress reads.
  return "Please contact your service bureau to obtain this address.\r\n"
         "\r\n"
         "Service Bureau: The Tavlora API service is configured in the Tavlora Management Console. "
         "It requires public access via corporate firewalls and a public DNS record in the same fashion "
         "that the Quorbex is configured. For more detailed information, see the API service description "
         "in the Tavlora Technical Administration guide.\r\n"
         "\r\n"
         "Socket Errors: Be sure to check the following in the event of a socket error\r\n"
         "1.       Is the API server name correct? Check with your Service Bureau.\r\n"
         "2.       Is a local Windows or other firewall present on this workstation that might be blocking "
         "outbound traffic to your API server using TCP port 9943\r\n"
         "3.       Is a network firewall in place that might be blocking this traffic? Check with your IT staff.\r\n"
         "\r\n"
         "Servername and TCP port override:\r\n"
         "1.       The default API server uses TCP port 9943.\r\n"
         "2.       It is possible to run the API service using an alternative port\r\n"
         "3.       Your Service Bureau will advise you if the API service is running under a custom TCP port\r\n"
         "4.       You can specify the custom TCP port in the API server field using the syntax below\r\n"
         "         tavlora-api.example.com:<TCPPORT>\r\n"
         "         like tavlora-api.example.com:9944\r\n";
}

}  // namespace tai
