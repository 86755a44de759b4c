// Where a saved password is kept: the desktop's secret store (Secret
// Service on Linux desktops, the Credential Manager on Windows, the Keychain
// on macOS), behind a small interface so that the connection settings need
// no desktop. The desktop's implementation is keychainsecretstore.h; a store
// held in memory serves the tests and a machine without a store.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tai {

// The service the program's entries are kept under.
inline constexpr const char* kSecretStoreService = "tavlora-aloha-import";

// What the store answered. NoStore: no store answered (none on this
// desktop, a locked one the user did not unlock, or one that did not answer
// in time); nothing was read or kept.
enum class TSecretAnswer { Done, NotFound, NoStore };

struct TSecretRead {
  TSecretAnswer Answer = TSecretAnswer::NoStore;
  std::string Secret;  // when Done
};

class ISecretStore {
 public:
  virtual ~ISecretStore() = default;
  // Whether a store answers here. Once it has not, it is not asked again.
  virtual bool Available() = 0;
  virtual TSecretRead Read(const std::string& key) = 0;
  virtual TSecretAnswer Write(const std::string& key, const std::string& secret) = 0;
  // Done also when there was no entry to delete.
  virtual TSecretAnswer Delete(const std::string& key) = 0;
};
using ISecretStorePtr = std::shared_ptr<ISecretStore>;

// The entry of a payroll server's user: "<user>@<host>:<port>".
std::string ConnectionSecretKey(const std::string& host, int32_t port, const std::string& username);

// Entries held in memory for as long as the object lives; with `available`
// false it answers as a machine without a store does.
class TMemorySecretStore : public ISecretStore {
 public:
  explicit TMemorySecretStore(bool available = true) : available_(available) {}
  bool Available() override { return available_; }
  TSecretRead Read(const std::string& key) override;
  TSecretAnswer Write(const std::string& key, const std::string& secret) override;
  TSecretAnswer Delete(const std::string& key) override;

  const std::map<std::string, std::string>& Entries() const { return entries_; }

 private:
  bool available_;
  std::map<std::string, std::string> entries_;
};

}  // namespace tai
