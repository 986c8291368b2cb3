// Iterated SHA-2 password hashes over OpenSSL's digests, and the legacy 16-bit verifier.
#include "model/password_hash.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <memory>

#include "core/assert.h"
#include "model/base64.h"

namespace quorvane {
namespace {

// UTF-8 to UTF-16 code units; a malformed byte becomes U+FFFD.
std::vector<std::uint16_t> utf16_units(std::string_view s) {
  std::vector<std::uint16_t> out;
  // UTF-8 never takes fewer bytes than UTF-16 takes units (four bytes give two units, a malformed
  // byte one), so this never reallocates.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = 0xFFFD;
    // These defaults stand when no branch accepts the sequence: one byte is consumed and replaced,
    // and decoding resumes at the next. A truncated E2 82 at the end therefore gives two U+FFFD,
    // not one.
    std::size_t len = 1;
    auto cont = [&](std::size_t k) {
      return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    auto c = [&](std::size_t k) { return std::uint32_t(static_cast<unsigned char>(s[i + k]) & 0x3F); };
    if (b0 < 0x80) {
      cp = b0;
    } else if (b0 >= 0xC2 && b0 < 0xE0 && cont(1)) {
      // C0 and C1 could only encode values below 0x80, so starting at C2 makes a range check
      // needless here: C3 A9 gives 0xE9.
      cp = ((b0 & 0x1Fu) << 6) | c(1);
      len = 2;
    } else if (b0 >= 0xE0 && b0 < 0xF0 && cont(1) && cont(2)) {
      const std::uint32_t v = ((b0 & 0x0Fu) << 12) | (c(1) << 6) | c(2);
      // Refuses overlong forms and encoded surrogates; ED A0 80 would be 0xD800 and becomes three
      // U+FFFD instead.
      if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
        cp = v;
        len = 3;
      }
    } else if (b0 >= 0xF0 && b0 < 0xF5 && cont(1) && cont(2) && cont(3)) {
      const std::uint32_t v = ((b0 & 0x07u) << 18) | (c(1) << 12) | (c(2) << 6) | c(3);
      if (v >= 0x10000 && v <= 0x10FFFF) {
        cp = v;
        len = 4;
      }
    }
    i += len;
    if (cp >= 0x10000) {
      // Splits the value into a surrogate pair: U+1F600 leaves 0xF600, which gives D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<std::uint16_t>(cp));
    }
  }
  return out;
}

const EVP_MD* evp_md(Digest d) {
  switch (d) {
    case Digest::Sha256: return EVP_sha256();
    case Digest::Sha384: return EVP_sha384();
    case Digest::Sha512: return EVP_sha512();
  }
  return EVP_sha512();
}

struct CtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// One digest context reused for every round; a failing digest call means OpenSSL itself is
// broken, which no input can cause.
class Hasher {
 public:
  explicit Hasher(Digest d) : md_(evp_md(d)), ctx_(EVP_MD_CTX_new()) { QV_ASSERT(ctx_, "no digest context"); }
  // Hashes a followed by b as one message and writes size() bytes to out. The input is consumed
  // before the result is written, so out may be the memory of a, as the rounds in iterated() need.
  void digest(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, std::uint8_t* out) {
    unsigned int n = 0;
    const bool ok = EVP_DigestInit_ex(ctx_.get(), md_, nullptr) == 1 &&
                    EVP_DigestUpdate(ctx_.get(), a.data(), a.size()) == 1 &&
                    EVP_DigestUpdate(ctx_.get(), b.data(), b.size()) == 1 &&
                    EVP_DigestFinal_ex(ctx_.get(), out, &n) == 1;
    QV_ASSERT(ok, "digest failed");
  }
  std::size_t size() const { return static_cast<std::size_t>(EVP_MD_get_size(md_)); }

 private:
  const EVP_MD* md_;
  std::unique_ptr<EVP_MD_CTX, CtxFree> ctx_;
};

// Folds ASCII case and underscores on its own copy, so "sha_512" is found, while "SHA512" without
// a separator is not.
std::optional<Digest> digest_named(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '_') c = '-';
  }
  if (name == "SHA-512") return Digest::Sha512;
  if (name == "SHA-384") return Digest::Sha384;
  if (name == "SHA-256") return Digest::Sha256;
  return std::nullopt;
}

constexpr std::string_view damaged = "the stored password hash is damaged";

}  // namespace

std::vector<std::uint8_t> iterated(Digest digest, std::string_view password, std::span<const std::uint8_t> salt,
                                   std::uint32_t spin_count) {
  std::vector<std::uint8_t> encoded;
  for (std::uint16_t u : utf16_units(password)) {
    // Low byte first whatever the host's byte order: U+00E9 becomes E9 00.
    encoded.push_back(static_cast<std::uint8_t>(u & 0xFF));
    encoded.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  Hasher hasher(digest);
  std::vector<std::uint8_t> h(hasher.size());
  hasher.digest(salt, encoded, h.data());
  // A count of 0 leaves the first digest as the result, which salt_from() relies on. No upper
  // limit is applied here; verify() checks it before calling.
  for (std::uint32_t i = 0; i < spin_count; ++i) {
    const std::uint8_t counter[4] = {std::uint8_t(i), std::uint8_t(i >> 8), std::uint8_t(i >> 16),
                                     std::uint8_t(i >> 24)};
    hasher.digest(h, counter, h.data());
  }
  return h;
}

std::uint16_t legacy_hash(std::string_view password) {
  const auto units = utf16_units(password);
  // Rotates left within 15 bits, so bit 14 comes back as bit 0: 0x4000 becomes 1.
  auto rotate = [](std::uint32_t h) { return ((h << 1) & 0x7FFF) | ((h >> 14) & 1); };
  std::uint32_t h = 0;
  // Walks from the last unit to the first. For "a", h becomes 0x61, the final rotation gives 0xC2,
  // the length 1 makes it 0xC3, and the constant yields 0xCE88.
  for (auto it = units.rbegin(); it != units.rend(); ++it) {
    const std::uint32_t low = *it & 0xFF;
    // A unit whose low byte is zero contributes its high byte instead, so U+0100 counts as 1.
    const std::uint32_t unit = low != 0 ? low : (*it >> 8);
    h = rotate(h) ^ unit;
  }
  h = rotate(h) ^ (units.size() & 0xFFFF) ^ 0xCE4B;
  return static_cast<std::uint16_t>(h);
}

std::array<std::uint8_t, 16> salt_from(std::span<const std::uint8_t> seed) {
  // An empty password adds no bytes and zero rounds follow, so this is the plain digest of the
  // seed, and equal seeds give equal salts.
  const auto d = iterated(Digest::Sha512, "", seed, 0);
  std::array<std::uint8_t, 16> out{};
  std::copy_n(d.begin(), out.size(), out.begin());
  return out;
}

Result<std::array<std::uint8_t, 16>, std::string> random_salt() {
  std::array<std::uint8_t, 16> out{};
  if (RAND_bytes(out.data(), static_cast<int>(out.size())) != 1)
    return Err{std::string("the system's random source could not make a password salt")};
  return out;
}

PasswordHash::PasswordHash() : v_(Legacy{}) {}

PasswordHash PasswordHash::new_sha512(std::string_view password, std::span<const std::uint8_t> salt) {
  // The raw salt bytes are hashed; the base64 text is only for storage, and verify() decodes it
  // before hashing again.
  const auto digest = iterated(Digest::Sha512, password, salt, new_spin_count);
  return PasswordHash(Iterated{"SHA-512", b64::encode(digest), b64::encode(salt), new_spin_count});
}

Result<PasswordHash, std::string> PasswordHash::new_sha512_random(std::string_view password) {
  auto salt = random_salt();
  if (!salt) return Err{salt.error()};
  return new_sha512(password, *salt);
}

Result<bool, std::string> PasswordHash::verify(std::string_view password) const {
  // Only 16 bits are compared, so different passwords can match, and this form never returns an
  // error.
  if (const auto* l = std::get_if<Legacy>(&v_)) return legacy_hash(password) == l->value;
  const auto& it = std::get<Iterated>(v_);
  if (it.algorithm.empty()) return Err{std::string(damaged)};
  // Checked before any hashing, since the work grows with the count; exactly max_spin_count is
  // still accepted.
  if (it.spin_count > max_spin_count)
    return Err{"the password uses a spin count of " + std::to_string(it.spin_count) + ", more than the " +
               std::to_string(max_spin_count) + " allowed"};
  const auto hash = b64::decode(it.hash);
  const auto salt = b64::decode(it.salt);
  if (!hash || !salt) return Err{std::string(damaged)};
  const auto digest = digest_named(it.algorithm);
  if (!digest) return Err{"passwords hashed with " + it.algorithm + " aren't supported"};
  // A stored hash that decodes to another length than the digest compares unequal, so it gives
  // false rather than an error.
  return iterated(*digest, password, *salt, it.spin_count) == *hash;
}

}  // namespace quorvane
