// PasswordHash: the stored verifier of a protection password, legacy 16-bit or iterated SHA-2.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"

namespace quorvane {

enum class Digest : std::uint8_t { Sha256, Sha384, Sha512 };

// Verification refuses stored hashes that ask for more iterations than this, which bounds the
// work a hostile file can cause.
inline constexpr std::uint32_t max_spin_count = 10'000'000;
// Iterations of new hashes.
inline constexpr std::uint32_t new_spin_count = 100'000;

// H0 = digest(salt + UTF-16LE password); then spin_count rounds of digest(H + counter as
// 32-bit little-endian, from 0). 32, 48 or 64 bytes.
std::vector<std::uint8_t> iterated(Digest digest, std::string_view password, std::span<const std::uint8_t> salt,
                                   std::uint32_t spin_count);

// The legacy 16-bit verifier over every UTF-16 code unit of the password. Weak: only for
// checking passwords against hashes read from files.
std::uint16_t legacy_hash(std::string_view password);

// The first 16 bytes of the SHA-512 digest of a seed.
std::array<std::uint8_t, 16> salt_from(std::span<const std::uint8_t> seed);

// 16 bytes from the system's secure random source; an error text when it has none to give.
Result<std::array<std::uint8_t, 16>, std::string> random_salt();

class PasswordHash {
 public:
  struct Legacy {
    std::uint16_t value = 0;
    bool operator==(const Legacy&) const = default;
  };
  // Texts kept exactly as made or read, so a hash read from a file is written back unchanged.
  struct Iterated {
    std::string algorithm;  // "SHA-512" for new hashes
    std::string hash;       // base64 of the final digest
    std::string salt;       // base64 of the salt bytes
    std::uint32_t spin_count = 0;
    bool operator==(const Iterated&) const = default;
  };
  using Variant = std::variant<Legacy, Iterated>;

  // Legacy 0: only a slot for readers to fill.
  PasswordHash();
  PasswordHash(Legacy l) : v_(std::move(l)) {}
  PasswordHash(Iterated i) : v_(std::move(i)) {}

  // SHA-512 with new_spin_count iterations over the given salt (random_salt() outside tests).
  static PasswordHash new_sha512(std::string_view password, std::span<const std::uint8_t> salt);
  // A new SHA-512 hash over a fresh random salt; fails only when the random source does.
  static Result<PasswordHash, std::string> new_sha512_random(std::string_view password);

  const Variant& variant() const { return v_; }

  // True when the password matches, false when it does not; an error text when the stored
  // hash cannot be tested (damaged, too many iterations, unsupported algorithm).
  Result<bool, std::string> verify(std::string_view password) const;

  bool operator==(const PasswordHash&) const = default;

 private:
  Variant v_;
};

}  // namespace quorvane
