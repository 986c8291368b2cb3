// The encryption schemes: reading EncryptionInfo, checking the password and decrypting the
// package. Every key and password copy lives in a Secret, wiped when it goes out of scope.
#include "formats/crypto/decrypt.h"

#include <openssl/crypto.h>

#include <cstring>

#include "formats/cfb/compound.h"
#include "formats/package/ooxml_names.h"

namespace quorvane::crypto {
namespace {

// Each eight-byte constant is hashed together with other input so that one secret yields a
// different result per purpose. In decrypt_agile the first three follow the password hash and give
// three separate keys under one shared IV. The two hmac constants instead go through Params::iv
// and give two IVs under the one package key.
constexpr char block_verifier_input[] = "\xfe\xa7\xd2\x76\x3b\x4b\x9e\x79";
constexpr char block_verifier_hash[] = "\xd7\xaa\x0f\x6d\x30\x61\x34\x4e";
constexpr char block_key_value[] = "\x14\x6e\x0b\xe7\xab\xac\xd0\xd6";
constexpr char block_hmac_key[] = "\x5f\xb2\xad\x01\x0c\xb9\xe1\xf6";
constexpr char block_hmac_value[] = "\xa0\x67\x7f\x02\xb2\x2c\x84\x33";
constexpr std::size_t segment = 4096;
// The Standard header has no field for the number of rounds, so it is fixed here; the Agile
// descriptor states its own in spinCount.
constexpr std::uint32_t standard_spins = 50'000;

// The array of nine holds eight bytes and the literal's closing NUL. The explicit length keeps
// that NUL out of the hash, where it would change every derived key and IV.
std::string_view bk(const char (&k)[9]) { return {k, 8}; }

// Little-endian, built from the highest byte down: 10 00 00 00 gives 16. The caller must have
// checked that at + 4 bytes exist. The cast to unsigned char stops a byte of 0x80 or more from
// being sign-extended over the bytes already gathered.
std::uint32_t rd32(std::string_view s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}
std::uint16_t rd16(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}
// The inverse of rd32, used for the block numbers that go into a hash: 1 becomes 01 00 00 00.
std::string le32(std::uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// At least four upper-case digits, for error texts: 0x1 gives "0001", while 0x12345 keeps all
// five. The do loop runs once even for zero, and the padding then makes that "0000".
std::string hex4(std::uint32_t v) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), digits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  while (out.size() < 4) out.insert(out.begin(), '0');
  return out;
}

// A missing attribute and undecodable base64 both count as damage, but with different texts. How
// long the decoded bytes must be is left to the code that uses them.
DResult<std::string> b64_attr(const El& el, std::string_view name) {
  const auto text = el.attr(name);
  if (!text) return Err{DecryptError::damaged("no " + std::string(name))};
  auto bytes = base64(*text);
  if (!bytes) return Err{DecryptError::damaged("invalid base64")};
  return std::move(*bytes);
}

DecryptError not_blocks() { return DecryptError::damaged("ciphertext isn't whole AES blocks"); }

// CBC decryption of a copy of the value; the copy is a Secret since it may be key material.
DResult<Secret> cbc_value(const Secret& key, std::string_view iv, std::string_view value) {
  if (iv.size() != 16) return Err{DecryptError::damaged("an IV that isn't one AES block")};
  // A zero length passes this test. Callers therefore compare the size of the result with what
  // they need before they use it.
  if (value.size() % 16 != 0) return Err{not_blocks()};
  auto aes = Aes::create(key);
  if (!aes) return Err{DecryptError::damaged("AES with keyBits " + std::to_string(key.size() * 8))};
  Secret out(value);
  if (!aes->decrypt_cbc(out.data(), out.size(), iv)) return Err{not_blocks()};
  return out;
}

// The sizes are checked first because CRYPTO_memcmp reads n bytes from both sides; a value that is
// too short is a mismatch. Comparing a prefix is needed since a decrypted hash carries padding up
// to whole AES blocks: 20 bytes of SHA-1 are stored in 32. The comparison time does not depend on
// where the bytes differ.
bool same_prefix(const Secret& a, const Secret& b, std::size_t n) {
  return a.size() >= n && b.size() >= n && CRYPTO_memcmp(a.data(), b.data(), n) == 0;
}

// Derives one AES key from the password, proves it on the verifier pair, then decrypts the whole
// package with that same key in ECB mode. Since blocks are independent there, no IV or segment
// number is involved, unlike in decrypt_agile.
DResult<Decrypted> decrypt_standard(const StandardHeader& h, std::string_view package, const Secret& password) {
  const Hash sha1(Hash::Kind::Sha1);
  const std::string_view salt(reinterpret_cast<const char*>(h.salt.data()), 16);
  Secret key;
  {
    Secret hash = sha1.iterated(salt, password, standard_spins);
    // The four zero bytes are block number 0, appended to the iterated hash; this scheme uses no
    // other block here.
    Secret final_hash = sha1.digest({hash.view(), le32(0)});
    Secret pad1(64), pad2(64);
    // The digest is XORed into the front of two 64-byte pads. SHA-1 gives 20 bytes, so positions
    // 20 to 63 stay plain 0x36 and 0x5C.
    for (std::size_t i = 0; i < 64; ++i) {
      const unsigned char x = i < final_hash.size() ? final_hash.data()[i] : 0;
      pad1.data()[i] = 0x36 ^ x;
      pad2.data()[i] = 0x5C ^ x;
    }
    Secret x1 = sha1.digest({pad1.view()});
    Secret x2 = sha1.digest({pad2.view()});
    Secret both(x1.size() + x2.size());
    std::memcpy(both.data(), x1.data(), x1.size());
    std::memcpy(both.data() + x1.size(), x2.data(), x2.size());
    // The two digests together make 40 bytes, enough for the longest key. A 16-byte key is the
    // start of x1 alone, while a 32-byte key takes all 20 bytes of x1 and the first 12 of x2.
    key = both.resized(h.key_bytes, 0);
  }
  auto aes = Aes::create(key);
  if (!aes) return Err{DecryptError::damaged("AES with a " + std::to_string(h.key_bytes * 8) + "-bit key")};
  // Decryption works in place and the header is const, so both values are copied into Secrets
  // first.
  Secret verifier(std::string_view(reinterpret_cast<const char*>(h.verifier.data()), 16));
  Secret verifier_hash(std::string_view(reinterpret_cast<const char*>(h.verifier_hash.data()), 32));
  aes->decrypt_ecb(verifier.data(), verifier.size());
  aes->decrypt_ecb(verifier_hash.data(), verifier_hash.size());
  // 20 is the length of a SHA-1 digest; the last 12 of the 32 decrypted bytes are padding and are
  // not compared.
  if (!same_prefix(sha1.digest({verifier.view()}), verifier_hash, 20)) return Err{DecryptError::wrong_password()};

  auto parts = package_parts(package);
  if (!parts) return Err{std::move(parts).error()};
  const auto [size, data] = *parts;
  // Rounds up to whole AES blocks: a size of 20 needs 32 bytes of ciphertext. package_parts has
  // already held size to the length of the data, so the addition cannot overflow.
  const std::uint64_t whole = (size + 15) / 16 * 16;
  if (data.size() < whole) return Err{DecryptError::damaged("the package isn't whole AES blocks")};
  Decrypted out;
  out.package.assign(data.substr(0, whole));
  aes->decrypt_ecb(reinterpret_cast<unsigned char*>(out.package.data()), out.package.size());
  // Drops the padding of the last block, so the result has exactly the stated size.
  out.package.resize(size);
  return out;
}

// Whether the package's stored HMAC matches; any fault in the integrity values counts as a
// mismatch, since they only ever lead to a warning.
bool integrity_holds(const AgileDescriptor& a, const Secret& package_key, std::string_view package) {
  // The integrity values are encrypted under the package key with keyData's salt and hash, not
  // with those of the key encryptor that guards the password.
  const Params& d = a.key_data;
  auto key = cbc_value(package_key, d.iv(bk(block_hmac_key)), a.hmac_key);
  auto value = cbc_value(package_key, d.iv(bk(block_hmac_value)), a.hmac_value);
  const std::size_t n = d.hash.size();
  if (!key || !value || key->size() < n || value->size() < n) return false;
  Secret hmac_key = key->resized(n, 0);
  // The HMAC runs over the stream as stored: still encrypted and with its eight-byte size prefix.
  // Passing the decrypted bytes or the part after the prefix would never match.
  return same_prefix(d.hash.hmac(hmac_key, package), *value, n);
}

// Works in two stages. The password hash opens three small values: the verifier input, its
// expected hash and the package key. That package key, not one derived from the password, then
// decrypts the data in segments.
DResult<Decrypted> decrypt_agile(const AgileDescriptor& a, std::string_view package, const Secret& password) {
  const Params& k = a.key_encryptor;
  const Params& d = a.key_data;
  // The costly iterated hash is computed once and shared; value_of adds one cheap digest for each
  // value.
  const Secret hash = k.hash.iterated(k.salt, password, a.spin_count);
  const Secret salt_iv(std::string_view(k.salt));
  // The IV for all three values is the salt itself fitted to 16 bytes: a longer salt is cut, a
  // shorter one filled with 0x36.
  const Secret iv = salt_iv.resized(16, 0x36);
  auto value_of = [&](std::string_view block_key, std::string_view value) -> DResult<Secret> {
    const Secret final_hash = k.hash.digest({hash.view(), block_key});
    // The digest is fitted to the key length: for a 32-byte key, SHA-1's 20 bytes are followed by
    // twelve of 0x36.
    const Secret key = final_hash.resized(k.key_bytes, 0x36);
    return cbc_value(key, iv.view(), value);
  };
  auto input = value_of(bk(block_verifier_input), a.verifier_input);
  if (!input) return Err{std::move(input).error()};
  auto expected = value_of(bk(block_verifier_hash), a.verifier_hash);
  if (!expected) return Err{std::move(expected).error()};
  // The verifier input is as long as the salt but was padded to whole blocks before encryption.
  // With a 20-byte salt, 32 bytes come back and the last 12 must not be hashed. The min keeps a
  // short input from being lengthened with zeros.
  const Secret kept = input->resized(std::min(input->size(), k.salt.size()), 0);
  if (!same_prefix(k.hash.digest({kept.view()}), *expected, k.hash.size())) {
    return Err{DecryptError::wrong_password()};
  }
  auto key_value = value_of(bk(block_key_value), a.key_value);
  if (!key_value) return Err{std::move(key_value).error()};
  // Must come before the resize below, which would otherwise fill a short key with zeros. A longer
  // value is normal: a 24-byte key arrives in 32 bytes, and the padding is cut off.
  if (key_value->size() < d.key_bytes) return Err{DecryptError::damaged("a short encryptedKeyValue")};
  const Secret package_key = key_value->resized(d.key_bytes, 0);

  auto parts = package_parts(package);
  if (!parts) return Err{std::move(parts).error()};
  const auto [size, data] = *parts;
  auto aes = Aes::create(package_key);
  if (!aes) return Err{DecryptError::damaged("AES with keyBits " + std::to_string(d.key_bytes * 8))};
  // Decrypt in place on one copy, segment by segment, stopping once the stated size is reached.
  const std::uint64_t needed_segments = (size + segment - 1) / segment;
  Decrypted out;
  out.package.assign(data.substr(0, std::min<std::uint64_t>(data.size(), needed_segments * segment)));
  auto* buf = reinterpret_cast<unsigned char*>(out.package.data());
  for (std::uint64_t i = 0, at = 0; at < out.package.size(); ++i, at += segment) {
    // The segment number enters the IV as 32 bits; beyond that it would wrap round and repeat
    // earlier IVs.
    if (i >= (std::uint64_t{1} << 32)) return Err{DecryptError::damaged("too many segments")};
    const std::size_t n = std::min<std::size_t>(segment, out.package.size() - at);
    if (n % 16 != 0) return Err{not_blocks()};
    // CBC starts afresh in each segment, with an IV hashed from keyData's salt and the segment
    // number: the bytes from 4096 on use number 1.
    aes->decrypt_cbc(buf + at, n, d.iv(le32(static_cast<std::uint32_t>(i))));
  }
  out.package.resize(size);
  // A mismatch sets a flag and the decrypted package is still returned, so the caller decides what
  // to do with it.
  if (a.has_integrity) out.integrity_failed = !integrity_holds(a, package_key, package);
  return out;
}

}  // namespace

// Serves both keyData and encryptedKey, which carry the same attributes. Missing cipher, chaining
// and hash names fall back to defaults, whereas blockSize, keyBits and saltValue must be present.
// A scheme this code does not handle is reported as unsupported, an impossible number as damaged.
DResult<Params> Params::read(const El& el) {
  const std::string_view cipher = el.attr("cipherAlgorithm").value_or("AES");
  if (cipher != "AES") return Err{DecryptError::unsupported(std::string(cipher))};
  const std::string_view chaining = el.attr("cipherChaining").value_or("ChainingModeCBC");
  if (chaining != "ChainingModeCBC") return Err{DecryptError::unsupported("AES " + std::string(chaining))};
  if (el.attr_u32("blockSize") != 16u) return Err{DecryptError::damaged("an AES block size that isn't 16")};
  Params p;
  const std::uint32_t bits = el.attr_u32("keyBits").value_or(0);
  if (bits != 128 && bits != 192 && bits != 256) {
    return Err{DecryptError::damaged("AES with keyBits " + std::to_string(bits))};
  }
  p.key_bytes = bits / 8;
  const std::string_view hash_name = el.attr("hashAlgorithm").value_or("SHA1");
  const auto hash = Hash::from_name(hash_name);
  if (!hash) return Err{DecryptError::unsupported(std::string(hash_name) + " hash")};
  p.hash = *hash;
  const auto salt = el.attr("saltValue");
  if (!salt) return Err{DecryptError::damaged("no saltValue")};
  auto bytes = base64(*salt);
  if (!bytes) return Err{DecryptError::damaged("invalid base64")};
  if (bytes->empty() || bytes->size() > 64) return Err{DecryptError::damaged("a salt that isn't 1 to 64 bytes")};
  p.salt = std::move(*bytes);
  return p;
}

// Hashes the salt followed by the block key, then cuts the digest to one AES block or fills it
// with 0x36. The block key is either a purpose constant or a segment number from le32.
std::string Params::iv(std::string_view block_key) const {
  const Secret h = hash.digest({salt, block_key});
  return std::string(h.resized(16, 0x36).view());
}

DResult<Streams> streams(std::string_view file) {
  auto c = Compound::open(file);
  if (!c) return Err{DecryptError::damaged(c.error())};
  auto info = c->root_stream("EncryptionInfo");
  if (!info) return Err{DecryptError::damaged(info.error())};
  auto package = c->root_stream("EncryptedPackage");
  if (!package) return Err{DecryptError::damaged(package.error())};
  // The order of these two tests decides the error. With no package stream the file is damaged,
  // whatever else it holds; a package without EncryptionInfo is taken to be protected by rights
  // management.
  if (!*package) return Err{DecryptError::damaged("no EncryptedPackage stream")};
  if (!*info) return Err{DecryptError::unsupported("rights-management")};
  return Streams{std::move(**info), std::move(**package)};
}

DResult<Scheme> scheme(std::string_view info) {
  if (info.size() < 4) return Err{DecryptError::damaged("truncated EncryptionInfo")};
  const std::uint16_t major = rd16(info, 0);
  const std::uint16_t minor = rd16(info, 2);
  if (major == 4 && minor == 4) {
    if (info.size() < 8) return Err{DecryptError::damaged("truncated EncryptionInfo")};
    return Scheme{Scheme::Agile{info.substr(8)}};
  }
  if ((major == 2 || major == 3 || major == 4) && minor == 2) return Scheme{Scheme::Standard{info.substr(4)}};
  if ((major == 3 || major == 4) && minor == 3) return Err{DecryptError::unsupported("Extensible")};
  return Err{DecryptError::unsupported("version " + std::to_string(major) + "." + std::to_string(minor))};
}

DResult<StandardHeader> standard_header(std::string_view h) {
  const auto truncated = [] { return Err{DecryptError::damaged("truncated Standard encryption header")}; };
  if (h.size() < 4) return truncated();
  const std::uint32_t flags = rd32(h, 0);
  if (flags & 0x10) return Err{DecryptError::unsupported("external")};
  // Both bits must be set: flags of 0x04 alone select the older RC4 cipher, and 0x24 adds AES.
  if ((flags & 0x24) != 0x24) return Err{DecryptError::unsupported("RC4")};
  if (h.size() < 8) return truncated();
  const std::uint32_t header_size = rd32(h, 4);
  // The fixed fields read below end at offset 20, so a smaller header could not hold them.
  // Subtracting 8 from the size, already known to be at least 8, avoids an overflow that adding to
  // header_size could cause.
  if (header_size < 20 || h.size() - 8 < header_size) return truncated();
  const std::string_view eh = h.substr(8, header_size);
  const std::uint32_t alg = rd32(eh, 8);
  const std::uint32_t alg_hash = rd32(eh, 12);
  const std::uint32_t key_size = rd32(eh, 16);
  StandardHeader out;
  // Algorithm 0 leaves the choice open and is accepted for 128-bit keys alone; otherwise the
  // identifier and the key size must agree.
  const bool ok = (key_size == 128 && (alg == 0 || alg == 0x660E)) || (key_size == 192 && alg == 0x660F) ||
                  (key_size == 256 && alg == 0x6610);
  if (!ok) {
    // A known AES identifier with the wrong key size means a damaged file, while an unknown
    // identifier means a cipher that is not supported.
    if (alg == 0x660E || alg == 0x660F || alg == 0x6610) {
      return Err{DecryptError::damaged("AES with a " + std::to_string(key_size) + "-bit key")};
    }
    return Err{DecryptError::unsupported("cipher 0x" + hex4(alg))};
  }
  out.key_bytes = key_size / 8;
  if (alg_hash != 0 && alg_hash != 0x8004) return Err{DecryptError::unsupported("hash 0x" + hex4(alg_hash))};
  const std::string_view v = h.substr(8 + static_cast<std::size_t>(header_size));
  if (v.size() < 4 || rd32(v, 0) != 16) return Err{DecryptError::damaged("a Standard salt that isn't 16 bytes")};
  // The verifier block is 72 bytes: salt size 4, salt 16, verifier 16, hash size 4, encrypted hash
  // 32. The hash size at offset 36 is skipped, which is why the last copy starts at 40.
  if (v.size() < 72) return truncated();
  std::memcpy(out.salt.data(), v.data() + 4, 16);
  std::memcpy(out.verifier.data(), v.data() + 20, 16);
  std::memcpy(out.verifier_hash.data(), v.data() + 40, 32);
  return out;
}

// Turns the XML into byte fields without needing the password, so check_encryption can use it too.
// The values stay encrypted, and apart from the salts their lengths are checked during decryption.
DResult<AgileDescriptor> agile_descriptor(std::string_view descriptor) {
  auto root = xml::parse(descriptor);
  if (!root) return Err{DecryptError::damaged(root.error().text())};
  AgileDescriptor a;
  const El* key_data = root->child("keyData");
  if (!key_data) return Err{DecryptError::damaged("no keyData")};
  auto kd = Params::read(*key_data);
  if (!kd) return Err{std::move(kd).error()};
  a.key_data = std::move(*kd);
  const El* encryptor = nullptr;
  if (const El* list = root->child("keyEncryptors")) {
    for (const El& e : list->kids("keyEncryptor")) {
      // A package may list several key encryptors; the first one for passwords is taken. If there
      // is none, the file opens by other means and is reported as unsupported, not as damaged.
      if (e.attr("uri") == names::ns_password_key_encryptor) {
        encryptor = &e;
        break;
      }
    }
  }
  if (!encryptor) return Err{DecryptError::unsupported("certificate")};
  const El* key = encryptor->child("encryptedKey");
  if (!key) return Err{DecryptError::damaged("no encryptedKey")};
  auto ke = Params::read(*key);
  if (!ke) return Err{std::move(ke).error()};
  a.key_encryptor = std::move(*ke);
  const auto spins = key->attr_u32("spinCount");
  if (!spins) return Err{DecryptError::damaged("no spinCount")};
  // The count comes from the file and sets how many hash rounds decrypt_agile runs, so the limit
  // bounds the time spent on one password.
  if (*spins > max_spin_count) {
    return Err{DecryptError::damaged("a spin count of " + std::to_string(*spins) + ", more than the " +
                                     std::to_string(max_spin_count) + " allowed")};
  }
  a.spin_count = *spins;
  for (auto [name, field] : {std::pair{"encryptedVerifierHashInput", &a.verifier_input},
                             std::pair{"encryptedVerifierHashValue", &a.verifier_hash},
                             std::pair{"encryptedKeyValue", &a.key_value}}) {
    auto bytes = b64_attr(*key, name);
    if (!bytes) return Err{std::move(bytes).error()};
    *field = std::move(*bytes);
  }
  if (const El* integrity = root->child("dataIntegrity")) {
    auto hkey = b64_attr(*integrity, "encryptedHmacKey");
    auto hvalue = b64_attr(*integrity, "encryptedHmacValue");
    // A malformed integrity element cannot be checked; it is reported like a failed check.
    a.has_integrity = true;
    // A value that fails to decode stays empty, and integrity_holds then finds it shorter than the
    // hash and reports a mismatch.
    if (hkey) a.hmac_key = std::move(*hkey);
    if (hvalue) a.hmac_value = std::move(*hvalue);
  }
  return a;
}

// Splits off the 64-bit little-endian size of the decrypted package. The returned view borrows
// from the argument, which must outlive it. A size beyond the data is refused here, so callers can
// round it up and later resize to it without growing the output.
DResult<std::pair<std::uint64_t, std::string_view>> package_parts(std::string_view package) {
  if (package.size() < 8) return Err{DecryptError::damaged("truncated EncryptedPackage")};
  const std::uint64_t size = rd32(package, 0) | std::uint64_t{rd32(package, 4)} << 32;
  const std::string_view data = package.substr(8);
  if (data.size() < size) return Err{DecryptError::damaged("the package is shorter than its stated size")};
  return std::pair{size, data};
}

// Follows the same path as decrypt up to the point where a password is needed, so an unsupported
// or malformed scheme can be reported before asking for one. The size prefix and the ciphertext
// are not examined.
DResult<void> check_encryption(std::string_view file) {
  auto s = streams(file);
  if (!s) return Err{std::move(s).error()};
  auto sc = scheme(s->info);
  if (!sc) return Err{std::move(sc).error()};
  if (const auto* agile = std::get_if<Scheme::Agile>(&sc->v)) {
    auto a = agile_descriptor(agile->descriptor);
    if (!a) return Err{std::move(a).error()};
  } else {
    auto h = standard_header(std::get<Scheme::Standard>(sc->v).header);
    if (!h) return Err{std::move(h).error()};
  }
  return {};
}

DResult<Decrypted> decrypt(std::string_view file, std::string_view password) {
  auto s = streams(file);
  if (!s) return Err{std::move(s).error()};
  auto sc = scheme(s->info);
  if (!sc) return Err{std::move(sc).error()};
  // Both schemes hash the password as UTF-16LE, so it is converted once, before the choice between
  // them.
  const Secret pw = utf16le(password);
  if (const auto* agile = std::get_if<Scheme::Agile>(&sc->v)) {
    auto a = agile_descriptor(agile->descriptor);
    if (!a) return Err{std::move(a).error()};
    return decrypt_agile(*a, s->package, pw);
  }
  auto h = standard_header(std::get<Scheme::Standard>(sc->v).header);
  if (!h) return Err{std::move(h).error()};
  return decrypt_standard(*h, s->package, pw);
}

}  // namespace quorvane::crypto
