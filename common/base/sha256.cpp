/*
 * Computes the digest with OpenSSL's EVP interface and spells it out as hexadecimal text.
 */
#include "common/base/sha256.h"

#include <openssl/evp.h>

#include <memory>

#include "common/base/exceptions.h"

namespace tai {

std::string Sha256Hex(std::string_view bytes) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // Stops at the first step that fails, a null context included, so digest and length are read
  // only after all succeeded. The context is freed on the throw as well.
  const bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1 &&
                  EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) == 1 &&
                  EVP_DigestFinal_ex(ctx.get(), digest, &length) == 1;
  if (!ok) throw Exception("SHA-256 is not available");
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 0x0F];
  }
  return hex;
}

}  // namespace tai
