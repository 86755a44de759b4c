/*
 * Builds the key of a saved password and implements the in-memory store, a plain map that is
 * bypassed when the store is set as unavailable.
 */
#include "common/tavapi/secretstore.h"

namespace tai {

// User "ann@east" on host "pay", port 443, gives "ann@east@pay:443", so the user part ends at the
// last "@".
std::string ConnectionSecretKey(const std::string& host, int32_t port, const std::string& username) {
  return username + "@" + host + ":" + std::to_string(port);
}

TSecretRead TMemorySecretStore::Read(const std::string& key) {
  if (!available_) return {TSecretAnswer::NoStore, {}};
  auto found = entries_.find(key);
  if (found == entries_.end()) return {TSecretAnswer::NotFound, {}};
  return {TSecretAnswer::Done, found->second};
}

TSecretAnswer TMemorySecretStore::Write(const std::string& key, const std::string& secret) {
  if (!available_) return TSecretAnswer::NoStore;
  entries_[key] = secret;
  return TSecretAnswer::Done;
}

TSecretAnswer TMemorySecretStore::Delete(const std::string& key) {
  if (!available_) return TSecretAnswer::NoStore;
  entries_.erase(key);
  return TSecretAnswer::Done;
}

}  // namespace tai
