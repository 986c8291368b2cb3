// Builds password-protected packages for the decryption tests: the Agile and Standard
// EncryptionInfo streams and the encrypted package, inside a compound file.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <string>

#include "cfb_fixture.h"
#include "formats/crypto/primitives.h"

namespace quorvane::test {

// Builds password-protected packages in memory from a plain byte string and a spec. Two makers
// each derive keys from the password and fixed salts, encrypt a verifier with its hash and then
// the content, and return an Agile holding the two streams, whose file() wraps them in a compound
// file. make_agile draws a separate package key, encrypts by segment and describes itself in
// base64 attributes of XML, while make_standard encrypts the content directly under the
// password-derived key and writes binary fields. Salts, keys and verifiers come from fixed_bytes,
// so the same input gives the same bytes on each run.
inline std::string to_base64(std::string_view bytes) {
  static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                            static_cast<unsigned char>(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += letters[(v >> k) & 63];
  }
  // One byte left over fills two letters: 0x01 becomes 0x010000, whose top two groups are 0 and
  // 16, giving "AQ==".
  if (i + 1 == bytes.size()) {
    const std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    out += letters[(v >> 18) & 63];
    out += letters[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += letters[(v >> 18) & 63];
    out += letters[(v >> 12) & 63];
    out += letters[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Copies the integer's bytes as the host stores them, so the little-endian result relies on a
// little-endian host: 20 gives 14 00 00 00.
inline std::string le32s(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
inline std::string le64s(std::uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

// AES encryption of whole blocks (the input is zero-padded to a block first).
inline std::string aes_encrypt(std::string_view key, std::string plain, bool cbc, std::string_view iv = {}) {
  // Rounds up to whole blocks: 20 bytes become 32, 16 stay 16 and empty input stays empty. Callers
  // must store the true length elsewhere, since the zeros can't be told from data.
  plain.resize((plain.size() + 15) / 16 * 16, '\0');
  const EVP_CIPHER* c = nullptr;
  switch (key.size()) {
    case 16: c = cbc ? EVP_aes_128_cbc() : EVP_aes_128_ecb(); break;
    case 24: c = cbc ? EVP_aes_192_cbc() : EVP_aes_192_ecb(); break;
    // Any other key size lands here, and the cipher then reads 32 bytes from the key.
    default: c = cbc ? EVP_aes_256_cbc() : EVP_aes_256_ecb(); break;
  }
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, c, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     cbc ? reinterpret_cast<const unsigned char*>(iv.data()) : nullptr);
  // With padding off and whole blocks given, the update call emits all the output, so no final
  // call is needed. Left on, padding would call for a further block that out has no room for.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  std::string out(plain.size(), '\0');
  int len = 0;
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
                    reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
  EVP_CIPHER_CTX_free(ctx);
  return out;
}

inline std::string fixed_bytes(std::size_t n, unsigned char seed) {
  std::string s(n, '\0');
  // Seed 1 gives 1, 38, 75, 112 and so on, modulo 256. As 37 is odd, no value repeats within 256
  // bytes.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + 37 * i);
  return s;
}

struct AgileSpec {
  std::string password = "secret";
  std::uint32_t spins = 1000;
  std::string hash = "SHA512";
  std::size_t key_bits = 256;
  bool integrity = true;
};

struct Agile {
  std::string info;     // the EncryptionInfo stream
  std::string package;  // the EncryptedPackage stream
  std::string file() const { return build_cfb({{"EncryptionInfo", info}, {"EncryptedPackage", package}}).bytes; }
};

// Cuts as well as pads: for a 32-byte key, a 64-byte digest loses its second half, while a 20-byte
// one gains 12 fill bytes.
inline std::string resize_pad(std::string s, std::size_t n, char fill) {
  s.resize(n, fill);
  return s;
}

inline Agile make_agile(const std::string& plain, const AgileSpec& spec = {}) {
  using crypto::Hash;
  using crypto::Secret;
  // The result is dereferenced unchecked, so spec.hash must be a name that from_name knows.
  const Hash hash = *Hash::from_name(spec.hash);
  const std::size_t kb = spec.key_bits / 8;
  const std::string salt_k = fixed_bytes(16, 1), salt_d = fixed_bytes(16, 2), package_key = fixed_bytes(kb, 3);
  const Secret pw = crypto::utf16le(spec.password);
  const Secret h = hash.iterated(salt_k, pw, spec.spins);
  const std::string iv_k = resize_pad(salt_k, 16, '\x36');
  // Encrypts a value under a key derived from the password hash and a block key. Different block
  // keys give the three values different AES keys, though they share one IV; the costly iterated
  // hash is computed just once.
  auto enc_k = [&](std::string_view block_key, std::string value) {
    const Secret fin = hash.digest({h.view(), block_key});
    return aes_encrypt(resize_pad(std::string(fin.view()), kb, '\x36'), std::move(value), true, iv_k);
  };
  // For content and integrity values it is the IV that varies, by segment number or block key,
  // while the key stays package_key.
  auto iv_d = [&](std::string_view block_key) {
    return resize_pad(std::string(hash.digest({salt_d, block_key}).view()), 16, '\x36');
  };
  const std::string verifier = fixed_bytes(16, 4);
  const std::string evi = enc_k(std::string_view("\xfe\xa7\xd2\x76\x3b\x4b\x9e\x79", 8), verifier);
  const std::string evh = enc_k(std::string_view("\xd7\xaa\x0f\x6d\x30\x61\x34\x4e", 8),
                                std::string(hash.digest({verifier}).view()));
  const std::string ekv = enc_k(std::string_view("\x14\x6e\x0b\xe7\xab\xac\xd0\xd6", 8), package_key);
  Agile a;
  a.package = le64s(plain.size());
  // Segments are encrypted independently, each with an IV from its index. For 5000 bytes they are
  // 4096 and 904, the latter padded to 912, so the package is 8 + 4096 + 912 = 5016 bytes.
  for (std::size_t at = 0, i = 0; at < plain.size(); at += 4096, ++i) {
    a.package += aes_encrypt(package_key, plain.substr(at, 4096), true, iv_d(le32s(static_cast<std::uint32_t>(i))));
  }
  const std::string hmac_key = fixed_bytes(hash.size(), 5);
  // The MAC covers the size prefix and the padded ciphertext, so it must come after the loop has
  // finished the package.
  const Secret mac = hash.hmac(Secret(std::string_view(hmac_key)), a.package);
  const std::string ehk = aes_encrypt(package_key, hmac_key, true, iv_d(std::string_view("\x5f\xb2\xad\x01\x0c\xb9\xe1\xf6", 8)));
  const std::string ehv =
      aes_encrypt(package_key, std::string(mac.view()), true, iv_d(std::string_view("\xa0\x67\x7f\x02\xb2\x2c\x84\x33", 8)));
  const std::string common = " saltSize=\"16\" blockSize=\"16\" keyBits=\"" + std::to_string(spec.key_bits) +
                             "\" hashSize=\"" + std::to_string(hash.size()) +
                             "\" cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"" + spec.hash + "\"";
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
      "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
      "<keyData" + common + " saltValue=\"" + to_base64(salt_d) + "\"/>";
  // Turning integrity off drops just this element; the package and the other values stay the same.
  if (spec.integrity) {
    xml += "<dataIntegrity encryptedHmacKey=\"" + to_base64(ehk) + "\" encryptedHmacValue=\"" + to_base64(ehv) + "\"/>";
  }
  xml += "<keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
         "<p:encryptedKey spinCount=\"" + std::to_string(spec.spins) + "\"" + common + " saltValue=\"" +
         to_base64(salt_k) + "\" encryptedVerifierHashInput=\"" + to_base64(evi) +
         "\" encryptedVerifierHashValue=\"" + to_base64(evh) + "\" encryptedKeyValue=\"" + to_base64(ekv) +
         "\"/></keyEncryptor></keyEncryptors></encryption>";
  // The explicit length keeps the zero bytes, which would otherwise end the literal after its
  // first byte.
  a.info = std::string("\x04\x00\x04\x00\x40\x00\x00\x00", 8) + xml;
  return a;
}

// flags, alg, alg_hash and salt_size are only written to the stream: changing them alters what it
// declares, not how the data is encrypted, and the salt stays 16 bytes. key_bits is both declared
// and used to cut the key.
struct StandardSpec {
  std::string password = "secret";
  std::uint16_t major = 4;
  std::uint32_t flags = 0x24;
  std::uint32_t alg = 0x660E;
  std::uint32_t alg_hash = 0x8004;
  std::uint32_t key_bits = 128;
  std::uint32_t salt_size = 16;
};

// The Standard EncryptionInfo stream and EncryptedPackage stream for the plain bytes.
inline Agile make_standard(const std::string& plain, const StandardSpec& spec = {}) {
  using crypto::Hash;
  using crypto::Secret;
  const Hash sha1;
  const std::string salt = fixed_bytes(16, 7);
  const Secret h = sha1.iterated(salt, crypto::utf16le(spec.password), 50000);
  const Secret fin = sha1.digest({h.view(), le32s(0)});
  // The 20 digest bytes are XORed into the start of two 64-byte pads, leaving the other 44 bytes
  // as fill. Hashing both pads yields 40 bytes: a 128-bit key takes 16 from the first digest, a
  // 256-bit key all 20 plus 12 from the second.
  std::string p1(64, '\x36'), p2(64, '\x5c');
  for (std::size_t i = 0; i < 20; ++i) {
    p1[i] = static_cast<char>(p1[i] ^ fin.data()[i]);
    p2[i] = static_cast<char>(p2[i] ^ fin.data()[i]);
  }
  const std::string key =
      (std::string(sha1.digest({p1}).view()) + std::string(sha1.digest({p2}).view())).substr(0, spec.key_bits / 8);
  const std::string verifier = fixed_bytes(16, 8);
  std::string header = le32s(spec.flags) + le32s(0) + le32s(spec.alg) + le32s(spec.alg_hash) + le32s(spec.key_bits) +
                       le32s(0x18) + le32s(0) + le32s(0) + std::string("x\0\0\0", 4);
  // The flags appear twice, here and inside the header, whose size (36 bytes) precedes it. The 20
  // is the verifier hash's length before padding; its encrypted form takes 32 bytes.
  std::string info = std::string(1, static_cast<char>(spec.major)) + std::string("\0\x02\0", 3) + le32s(spec.flags) +
                     le32s(static_cast<std::uint32_t>(header.size())) + header + le32s(spec.salt_size) + salt +
                     aes_encrypt(key, verifier, false) + le32s(20) +
                     aes_encrypt(key, std::string(sha1.digest({verifier}).view()), false);
  Agile a;
  a.info = std::move(info);
  // The content is encrypted in one pass without segments or an IV, so equal 16-byte blocks give
  // equal ciphertext. The leading size lets a reader drop the zero padding.
  a.package = le64s(plain.size()) + aes_encrypt(key, plain, false);
  return a;
}

}  // namespace quorvane::test
