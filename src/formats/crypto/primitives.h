// The building blocks of package decryption: wiped byte buffers, the four SHA digests, AES block
// decryption in ECB and CBC mode, and the forgiving base64 of encryption descriptors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quorvane::crypto {

// A byte buffer for passwords and keys: wiped when it is destroyed or overwritten, never
// reallocated behind its owner's back (its size is fixed at construction).
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::size_t n) : b_(n, 0) {}
  explicit Secret(std::string_view bytes);
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  Secret(Secret&& o) noexcept : b_(std::move(o.b_)) {}
  Secret& operator=(Secret&& o) noexcept;
  ~Secret() { wipe(); }

  unsigned char* data() { return b_.data(); }
  const unsigned char* data() const { return b_.data(); }
  std::size_t size() const { return b_.size(); }
  std::string_view view() const { return {reinterpret_cast<const char*>(b_.data()), b_.size()}; }
  // Keeps the first n bytes (n at most the size), or pads with `fill` up to n.
  Secret resized(std::size_t n, unsigned char fill) const;
  void wipe();

 private:
  std::vector<unsigned char> b_;
};

// Wipes a buffer that held secret bytes.
void wipe(std::string& bytes);

// The password as UTF-16LE code units (no terminator); invalid UTF-8 becomes U+FFFD.
Secret utf16le(std::string_view password);

// Standard base64 letters; whitespace and "=" are skipped anywhere, leftover bits dropped.
std::optional<std::string> base64(std::string_view text);

class Hash {
 public:
  enum class Kind : std::uint8_t { Sha1, Sha256, Sha384, Sha512 };
  constexpr Hash(Kind k = Kind::Sha1) : k_(k) {}
  // "SHA1"/"SHA-1", "SHA256"/"SHA-256", "SHA384"/"SHA-384", "SHA512"/"SHA-512", case significant.
  static std::optional<Hash> from_name(std::string_view name);
  std::size_t size() const;
  Kind kind() const { return k_; }
  // The digest of the pieces joined.
  Secret digest(std::initializer_list<std::string_view> pieces) const;
  // H0 = hash(salt + password); then `spins` times H = hash(i as 32-bit LE + H).
  Secret iterated(std::string_view salt, const Secret& password, std::uint32_t spins) const;
  // The HMAC of the data under the key.
  Secret hmac(const Secret& key, std::string_view data) const;

 private:
  Kind k_;
};

// An AES decryption key (16, 24 or 32 bytes). Buffers must be whole 16-byte blocks.
class Aes {
 public:
  static std::optional<Aes> create(const Secret& key);
  Aes(Aes&&) noexcept;
  Aes& operator=(Aes&&) noexcept;
  ~Aes();

  // Each returns false when the buffer is not whole blocks (or the IV not one block).
  bool decrypt_ecb(unsigned char* buf, std::size_t n);
  bool decrypt_cbc(unsigned char* buf, std::size_t n, std::string_view iv);

 private:
  struct Ctx;
  explicit Aes(std::unique_ptr<Ctx> c);
  std::unique_ptr<Ctx> c_;
};

}  // namespace quorvane::crypto
