/*
 * Holds the one application key, created with its default on first use and changed in place
 * afterwards.
 */
#include "common/tavapi/tavapikey.h"

namespace tai {

namespace {

std::string& Key() {
  static std::string key = kDefaultTavApplicationKey;
  return key;
}

}  // namespace

const std::string& TavApplicationKey() { return Key(); }

void SetTavApplicationKey(std::string key) { Key() = std::move(key); }

}  // namespace tai
