// Secret, base64, the SHA digests and AES over OpenSSL's libcrypto.
#include "formats/crypto/primitives.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <cstring>

#include "formats/package/utf8.h"

namespace quorvane::crypto {
namespace {

// A kind outside the four falls back to SHA-1 here, and size() falls back to 20 for it, so the
// buffer length and the digest still agree.
const EVP_MD* md_of(Hash::Kind k) {
  switch (k) {
    case Hash::Kind::Sha1: return EVP_sha1();
    case Hash::Kind::Sha256: return EVP_sha256();
    case Hash::Kind::Sha384: return EVP_sha384();
    case Hash::Kind::Sha512: return EVP_sha512();
  }
  return EVP_sha1();
}

struct MdCtx {
  EVP_MD_CTX* p = EVP_MD_CTX_new();
  ~MdCtx() { EVP_MD_CTX_free(p); }  // frees with the state wiped
};

}  // namespace

Secret::Secret(std::string_view bytes) : b_(bytes.begin(), bytes.end()) {}

// The old bytes are wiped before the vector is replaced, because its storage would otherwise be
// released with the secret still in it. The self-check keeps an object from wiping itself.
Secret& Secret::operator=(Secret&& o) noexcept {
  if (this != &o) {
    wipe();
    b_ = std::move(o.b_);
  }
  return *this;
}

// Clears up to the capacity, not just the size, and leaves the size unchanged, so the buffer then
// reads as zeros.
void Secret::wipe() {
  if (b_.capacity() > 0) OPENSSL_cleanse(b_.data(), b_.capacity());
}

// Works on a new buffer and leaves this one untouched. With fill 0x36, a 20-byte digest resized to
// 32 keeps its 20 bytes and gets twelve of 0x36; resized to 16 it loses the last four.
Secret Secret::resized(std::size_t n, unsigned char fill) const {
  Secret out(n);
  for (std::size_t i = 0; i < n; ++i) out.b_[i] = i < b_.size() ? b_[i] : fill;
  return out;
}

void wipe(std::string& bytes) {
  // The cleansing has to come before clear(), which only resets the length and leaves the
  // characters in memory.
  if (bytes.capacity() > 0) OPENSSL_cleanse(bytes.data(), bytes.capacity());
  bytes.clear();
}

Secret utf16le(std::string_view password) {
  // A first pass counts the code units, since a Secret cannot grow. Both passes must decode and
  // count alike, or the second would write past the end of the buffer. next_cp advances i itself.
  std::size_t units = 0;
  for (std::size_t i = 0; i < password.size();) {
    const char32_t cp = xlsx_detail::next_cp(password, i);
    units += cp >= 0x10000 ? 2 : 1;
  }
  Secret out(2 * units);
  unsigned char* p = out.data();
  auto put = [&](char32_t u) {
    *p++ = static_cast<unsigned char>(u & 0xFF);
    *p++ = static_cast<unsigned char>(u >> 8);
  };
  for (std::size_t i = 0; i < password.size();) {
    char32_t cp = xlsx_detail::next_cp(password, i);
    if (cp >= 0x10000) {
      // Splits a code point above the 16-bit range into a surrogate pair: U+1F600 leaves 0xF600,
      // giving 0xD83D and 0xDE00, stored as 3D D8 00 DE.
      cp -= 0x10000;
      put(0xD800 + (cp >> 10));
      put(0xDC00 + (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

std::optional<std::string> base64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t acc = 0;
  int bits = 0;
  for (const char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '=') continue;
    else return std::nullopt;
    // Each letter adds six bits and a byte leaves as soon as eight are waiting. "TWE=" holds 19,
    // 22 and 4: after the second letter 12 bits are waiting and 'M' comes out, after the third 10
    // are and 'a' comes out, and the last two bits are dropped. Bits already used stay in the
    // accumulator, and the 0xFF mask hides them.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

std::optional<Hash> Hash::from_name(std::string_view name) {
  if (name == "SHA1" || name == "SHA-1") return Hash(Kind::Sha1);
  if (name == "SHA256" || name == "SHA-256") return Hash(Kind::Sha256);
  if (name == "SHA384" || name == "SHA-384") return Hash(Kind::Sha384);
  if (name == "SHA512" || name == "SHA-512") return Hash(Kind::Sha512);
  return std::nullopt;
}

// Must match the output length of the digest md_of picks, because digest, iterated and hmac
// allocate this many bytes and OpenSSL writes a full digest into them.
std::size_t Hash::size() const {
  switch (k_) {
    case Kind::Sha1: return 20;
    case Kind::Sha256: return 32;
    case Kind::Sha384: return 48;
    case Kind::Sha512: return 64;
  }
  return 20;
}

Secret Hash::digest(std::initializer_list<std::string_view> pieces) const {
  MdCtx ctx;
  Secret out(size());
  unsigned int len = 0;
  EVP_DigestInit_ex(ctx.p, md_of(k_), nullptr);
  // Feeding the pieces one after another gives the digest of their concatenation without building
  // a joined copy of secret bytes.
  for (const std::string_view p : pieces) EVP_DigestUpdate(ctx.p, p.data(), p.size());
  EVP_DigestFinal_ex(ctx.p, out.data(), &len);
  return out;
}

Secret Hash::iterated(std::string_view salt, const Secret& password, std::uint32_t spins) const {
  // One context for the whole loop: the spin count may reach ten million.
  MdCtx ctx;
  const EVP_MD* md = md_of(k_);
  const std::size_t n = size();
  Secret h(n);
  unsigned int len = 0;
  EVP_DigestInit_ex(ctx.p, md, nullptr);
  EVP_DigestUpdate(ctx.p, salt.data(), salt.size());
  EVP_DigestUpdate(ctx.p, password.data(), password.size());
  EVP_DigestFinal_ex(ctx.p, h.data(), &len);
  // Room for the 4-byte counter and the longest digest, SHA-512's 64 bytes.
  unsigned char block[4 + 64];
  for (std::uint32_t i = 0; i < spins; ++i) {
    // The counter goes in low byte first whatever the machine's byte order: round 258 starts with
    // 02 01 00 00. With zero spins the loop is skipped and the hash of salt and password is
    // returned.
    block[0] = static_cast<unsigned char>(i);
    block[1] = static_cast<unsigned char>(i >> 8);
    block[2] = static_cast<unsigned char>(i >> 16);
    block[3] = static_cast<unsigned char>(i >> 24);
    std::memcpy(block + 4, h.data(), n);
    // Null arguments restart the context with the digest it already has, which spares setting the
    // algorithm up again in every round.
    EVP_DigestInit_ex2(ctx.p, nullptr, nullptr);
    EVP_DigestUpdate(ctx.p, block, 4 + n);
    EVP_DigestFinal_ex(ctx.p, h.data(), &len);
  }
  // The block is a plain array that still holds an intermediate hash, so it is wiped by hand.
  OPENSSL_cleanse(block, sizeof block);
  return h;
}

Secret Hash::hmac(const Secret& key, std::string_view data) const {
  Secret out(size());
  unsigned int len = 0;
  HMAC(md_of(k_), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
       data.size(), out.data(), &len);
  return out;
}

// ECB and CBC have separate contexts because decrypt_cbc resets its own with a new IV on each
// call, while the ECB one stays as create left it.
struct Aes::Ctx {
  EVP_CIPHER_CTX* ecb = EVP_CIPHER_CTX_new();
  EVP_CIPHER_CTX* cbc = EVP_CIPHER_CTX_new();
  ~Ctx() {
    EVP_CIPHER_CTX_free(ecb);  // wipes the key schedule
    EVP_CIPHER_CTX_free(cbc);
  }
};

Aes::Aes(std::unique_ptr<Ctx> c) : c_(std::move(c)) {}
// The moves and the destructor are defaulted here, where Ctx is a complete type, since unique_ptr
// needs that to delete it.
Aes::Aes(Aes&&) noexcept = default;
Aes& Aes::operator=(Aes&&) noexcept = default;
Aes::~Aes() = default;

std::optional<Aes> Aes::create(const Secret& key) {
  const EVP_CIPHER* ecb = nullptr;
  const EVP_CIPHER* cbc = nullptr;
  switch (key.size()) {
    case 16: ecb = EVP_aes_128_ecb(), cbc = EVP_aes_128_cbc(); break;
    case 24: ecb = EVP_aes_192_ecb(), cbc = EVP_aes_192_cbc(); break;
    case 32: ecb = EVP_aes_256_ecb(), cbc = EVP_aes_256_cbc(); break;
    default: return std::nullopt;
  }
  auto c = std::make_unique<Ctx>();
  if (!c->ecb || !c->cbc) return std::nullopt;
  if (EVP_DecryptInit_ex(c->ecb, ecb, nullptr, key.data(), nullptr) != 1) return std::nullopt;
  // Only the key is set for CBC; the IV arrives with each decrypt_cbc call.
  if (EVP_DecryptInit_ex(c->cbc, cbc, nullptr, key.data(), nullptr) != 1) return std::nullopt;
  // With padding on, OpenSSL would hold back the last block until a final call, which the decrypt
  // methods never make.
  EVP_CIPHER_CTX_set_padding(c->ecb, 0);
  EVP_CIPHER_CTX_set_padding(c->cbc, 0);
  return Aes(std::move(c));
}

bool Aes::decrypt_ecb(unsigned char* buf, std::size_t n) {
  if (n % 16 != 0) return false;
  for (std::size_t at = 0; at < n;) {
    // OpenSSL takes an int length, so larger buffers go in pieces of 1 GiB. That is a multiple of
    // 16, so each piece is whole blocks and is decrypted fully in place.
    const int chunk = static_cast<int>(std::min<std::size_t>(n - at, std::size_t{1} << 30));
    int len = 0;
    if (EVP_DecryptUpdate(c_->ecb, buf + at, &len, buf + at, chunk) != 1) return false;
    at += static_cast<std::size_t>(chunk);
  }
  return true;
}

bool Aes::decrypt_cbc(unsigned char* buf, std::size_t n, std::string_view iv) {
  if (n % 16 != 0 || iv.size() != 16) return false;
  // Null cipher and key keep those from create, and the IV starts a new chain, so calls are
  // independent of each other. Within one call the context carries the chain from piece to piece.
  if (EVP_DecryptInit_ex(c_->cbc, nullptr, nullptr, nullptr, reinterpret_cast<const unsigned char*>(iv.data())) != 1)
    return false;
  for (std::size_t at = 0; at < n;) {
    const int chunk = static_cast<int>(std::min<std::size_t>(n - at, std::size_t{1} << 30));
    int len = 0;
    if (EVP_DecryptUpdate(c_->cbc, buf + at, &len, buf + at, chunk) != 1) return false;
    at += static_cast<std::size_t>(chunk);
  }
  return true;
}

}  // namespace quorvane::crypto
