/*
 * Hashes the bytes with OpenSSL's MD5 and spells the digest in lowercase hex.
 */
#include "core/md5.hpp"

#include <openssl/evp.h>

namespace meme {

result<std::string> md5_hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr) != 1)
    return fail("MD5 is not available");
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // The high four bits come first: 0x3f gives "3", then "f".
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  return hex;
}

} // namespace meme
