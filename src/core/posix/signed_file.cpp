#include "core/signed_file.hpp"

#include "core/hex_digit.hpp"
#include "core/os_error.hpp"

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace meme {

namespace {

struct fd_closer {
  int fd;
  ~fd_closer() { ::close(fd); }
};

// The whole file, mapped read-only: Ed25519 needs the message in one piece, and a mapping keeps
// an installer of any size out of the heap.
class mapped_file {
public:
  // Maps the file behind `fd`; the descriptor stays the caller's.
  result<void> map(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
      return fail(os_error(errno));
    m_size = static_cast<std::size_t>(info.st_size);
    if (m_size == 0)
      return {};
    void *data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED)
      return fail(os_error(errno));
    m_data = static_cast<const unsigned char *>(data);
    ::madvise(data, m_size, MADV_SEQUENTIAL);
    return {};
  }
  ~mapped_file() {
    if (m_data != nullptr)
      ::munmap(const_cast<unsigned char *>(m_data), m_size);
  }

  [[nodiscard]] const unsigned char *data() const { return m_data; }
  [[nodiscard]] std::size_t size() const { return m_size; }

private:
  const unsigned char *m_data = nullptr;
  std::size_t m_size = 0;
};

struct pkey_free {
  void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct md_ctx_free {
  void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

} // namespace

std::optional<ed25519_public_key> parse_public_key_hex(std::string_view hex) {
  ed25519_public_key key{};
  if (hex.size() != key.size() * 2)
    return std::nullopt;
  for (std::size_t i = 0; i < key.size(); ++i) {
    int high = hex_digit_value(hex[2 * i]), low = hex_digit_value(hex[2 * i + 1]);
    if (high < 0 || low < 0)
      return std::nullopt;
    key[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return key;
}

result<void> verify_signed_file(const std::filesystem::path &file, const ed25519_public_key &key) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return fail(prefixed("cannot read it: ")(os_error(errno)));
  fd_closer closer{fd};
  return verify_signed_file(fd, key);
}

result<void> verify_signed_file(int fd, const ed25519_public_key &key) {
  mapped_file content;
  if (auto mapped = content.map(fd); !mapped)
    return fail(prefixed("cannot read it: ")(mapped.error()));
  if (content.size() < signature_block_size ||
      std::memcmp(content.data() + content.size() - signature_magic.size(), signature_magic.data(),
                  signature_magic.size()) != 0)
    return fail("it carries no signature");

  std::unique_ptr<EVP_PKEY, pkey_free> public_key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  std::unique_ptr<EVP_MD_CTX, md_ctx_free> ctx(EVP_MD_CTX_new());
  if (!public_key || !ctx ||
      EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, public_key.get()) != 1)
    return fail("the publisher key cannot be used");

  const std::size_t signed_size = content.size() - signature_block_size;
  const unsigned char *signature = content.data() + signed_size;
  if (EVP_DigestVerify(ctx.get(), signature, 64, content.data(), signed_size) != 1)
    return fail("its signature does not match the publisher key");
  return {};
}

} // namespace meme
