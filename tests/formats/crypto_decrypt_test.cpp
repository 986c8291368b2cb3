// Decrypting password-protected packages: both schemes on built fixtures, the descriptor and
// header refusals, the package framing and the integrity check.
#include "formats/crypto/decrypt.h"

#include <gtest/gtest.h>

#include "crypto_fixture.h"

namespace quorvane::crypto {
namespace {

using test::make_agile;
using test::make_standard;

// Makes n bytes that don't repeat every 256: byte 0 is 0, while byte 256 is 256 * 7 + 1, which is
// 1 in a char. Byte 4096 is 16, so segments that were swapped or decrypted twice would show up in
// a comparison.
std::string plain_text(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
  return s;
}

// "ok:<bytes>" or the kind and detail of the refusal.
std::string outcome(const DResult<Decrypted>& r) {
  // The whole package goes into the text, so one string comparison checks success and content
  // together. The integrity flag isn't part of it; tests that care look at it themselves.
  if (r) return "ok:" + r->package;
  switch (r.error().kind) {
    case DecryptError::WrongPassword: return "wrong password";
    case DecryptError::Unsupported: return "unsupported: " + r.error().detail;
    case DecryptError::Damaged: break;
  }
  return "damaged: " + r.error().detail;
}
// check_encryption takes no password, so this overload has no text for a wrong one and reports
// whatever isn't Unsupported as damaged.
std::string outcome(const DResult<void>& r) {
  if (r) return "ok";
  return (r.error().kind == DecryptError::Unsupported ? "unsupported: " : "damaged: ") + r.error().detail;
}

// Encrypts with the fixture and decrypts again over several hashes, key sizes and lengths. In
// 4096-byte segments, 10000 bytes need three, 4096 fill exactly one, 17 run one byte past an AES
// block and 0 is an empty package. "SHA-256" with a hyphen is accepted as a hash name as well.
TEST(DecryptTest, AgileRoundTrips) {
  struct Case {
    const char* hash;
    std::size_t bits;
    std::size_t size;
    const char* password;
  } cases[] = {{"SHA512", 256, 10000, "secret"}, {"SHA1", 128, 4096, "secret"}, {"SHA-256", 192, 17, "пароль"},
               {"SHA384", 256, 0, "x"}, {"SHA1", 128, 100, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.hash) + " " + std::to_string(c.size));
    const std::string plain = plain_text(c.size);
    const auto file = make_agile(plain, {.password = c.password, .hash = c.hash, .key_bits = c.bits}).file();
    EXPECT_EQ(outcome(check_encryption(file)), "ok");
    auto r = decrypt(file, c.password);
    EXPECT_EQ(outcome(r), "ok:" + plain);
    // The check above doesn't end the test when it fails, so r is tested before it is
    // dereferenced.
    if (r) EXPECT_FALSE(r->integrity_failed);
    // Adding a character makes a wrong password even for the case whose password is empty.
    EXPECT_EQ(outcome(decrypt(file, std::string(c.password) + "!")), "wrong password");
  }
  // The empty password is a password like any other.
  EXPECT_EQ(outcome(decrypt(make_agile("abc", {.password = "secret"}).file(), "")), "wrong password");
}

// Major versions 2, 3 and 4 are accepted, and so is an algorithm id of 0 with a 128-bit key. The
// 1000 bytes aren't a multiple of 16, so the padding has to be cut back to the stated size.
// "Secret" shows that case matters.
TEST(DecryptTest, StandardRoundTrips) {
  struct Case {
    std::uint16_t major;
    std::uint32_t alg;
    std::uint32_t bits;
  } cases[] = {{4, 0x660E, 128}, {3, 0x660E, 128}, {2, 0, 128}, {4, 0x660F, 192}, {4, 0x6610, 256}};
  const std::string plain = plain_text(1000);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + " " + std::to_string(c.bits));
    const auto file = make_standard(plain, {.major = c.major, .alg = c.alg, .key_bits = c.bits}).file();
    EXPECT_EQ(outcome(check_encryption(file)), "ok");
    EXPECT_EQ(outcome(decrypt(file, "secret")), "ok:" + plain);
    EXPECT_EQ(outcome(decrypt(file, "Secret")), "wrong password");
  }
}

// EncryptionInfo starts with the major and minor version, two little-endian 16-bit numbers, and
// they choose the scheme. The strings contain zero bytes, so each is built with an explicit
// length. Version 4.4 needs more than 6 bytes, while 3.2 goes on to the Standard header and finds
// it cut short.
TEST(DecryptTest, Schemes) {
  struct Case {
    const char* what;
    std::string info;
    const char* want;
  } cases[] = {
      {"3 bytes", std::string("\x04\x00\x04", 3), "damaged: truncated EncryptionInfo"},
      {"4.4 in 6 bytes", std::string("\x04\x00\x04\x00\x40\x00", 6), "damaged: truncated EncryptionInfo"},
      {"3.3", std::string("\x03\x00\x03\x00", 4), "unsupported: Extensible"},
      {"4.3", std::string("\x04\x00\x03\x00", 4), "unsupported: Extensible"},
      {"2.3", std::string("\x02\x00\x03\x00", 4), "unsupported: version 2.3"},
      {"1.1", std::string("\x01\x00\x01\x00", 4), "unsupported: version 1.1"},
      {"3.2 is Standard", std::string("\x03\x00\x02\x00", 4), "damaged: truncated Standard encryption header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The package stream is present and states a size of 0, so the outcome depends on the info
    // bytes.
    const test::Agile a{c.info, test::le64s(0)};
    EXPECT_EQ(outcome(check_encryption(a.file())), c.want);
  }
}

// Each case changes the fixture's header in the fields it names and leaves the rest valid. Flags
// 0x04 and 0x20 must both be set, or the file counts as RC4; 0x34 adds 0x10 to them and counts as
// external.
TEST(DecryptTest, StandardHeaderRefusals) {
  const std::string plain = "x";
  struct Case {
    const char* what;
    test::StandardSpec spec;
    const char* want;
  } cases[] = {
      {"no AES flag", {.flags = 0x04}, "unsupported: RC4"},
      {"no CryptoAPI flag", {.flags = 0x20}, "unsupported: RC4"},
      {"external", {.flags = 0x34}, "unsupported: external"},
      {"RC4 cipher", {.alg = 0x6801}, "unsupported: cipher 0x6801"},
      {"AES-128 with a 256-bit key", {.alg = 0x660E, .key_bits = 256}, "damaged: AES with a 256-bit key"},
      {"MD5", {.alg_hash = 0x8003}, "unsupported: hash 0x8003"},
      {"15-byte salt", {.salt_size = 15}, "damaged: a Standard salt that isn't 16 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(outcome(check_encryption(make_standard(plain, c.spec).file())), c.want);
  }
  // The AES flag is looked at before the header size.
  auto rc4 = standard_header(std::string("\x04\0\0\0", 4));
  ASSERT_FALSE(rc4);
  EXPECT_EQ(rc4.error(), DecryptError::unsupported("RC4"));
  auto cut = make_standard(plain);
  // One byte less is enough for the header to count as truncated.
  cut.info.resize(cut.info.size() - 1);
  EXPECT_EQ(outcome(check_encryption(cut.file())), "damaged: truncated Standard encryption header");
}

// Builds a descriptor from the attribute text of its two elements, replacing SALT with 16 bytes
// and VALUE with 32 bytes in base64. The search is case-sensitive, so names such as saltValue stay
// untouched. It starts from the front after each replacement, so a replacement must not contain
// its own placeholder or the loop wouldn't end.
std::string descriptor(std::string key_data, std::string key) {
  const std::string salt = test::to_base64(test::fixed_bytes(16, 1));
  const std::string value = test::to_base64(std::string(32, 'v'));
  auto fill = [&](std::string s) {
    for (std::size_t at; (at = s.find("SALT")) != std::string::npos;) s.replace(at, 4, salt);
    for (std::size_t at; (at = s.find("VALUE")) != std::string::npos;) s.replace(at, 5, value);
    return s;
  };
  return "<encryption xmlns:p=\"urn:p\"><keyData " + fill(key_data) +
         "/><keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
         "<p:encryptedKey " + fill(key) + "/></keyEncryptor></keyEncryptors></encryption>";
}

TEST(DecryptTest, AgileDescriptors) {
  // Cipher, chaining and hash are left out, so a descriptor built from this alone relies on their
  // defaults.
  const std::string params = "blockSize=\"16\" keyBits=\"128\" saltValue=\"SALT\"";
  const std::string values =
      " encryptedVerifierHashInput=\"VALUE\" encryptedVerifierHashValue=\"VALUE\" encryptedKeyValue=\"VALUE\"";
  const std::string key = params + " spinCount=\"100000\"" + values;
  // Names are matched exactly, so "aes" and "sha256" are refused. An empty cipherAlgorithm isn't
  // taken as absent: it is refused with an empty name, where no attribute at all gives AES. The
  // spin count limit includes 10,000,000 itself. Absent keyBits read as 0 and fail like a wrong
  // size. The last case cuts params off before SALT and supplies its own 4-byte salt, so keyData
  // is valid and the refusal comes from having no key encryptor.
  struct Case {
    const char* what;
    std::string xml;
    const char* want;
  } cases[] = {
      {"defaults: AES, CBC, SHA-1", descriptor(params, key), "ok"},
      {"spin count 10,000,000", descriptor(params, params + " spinCount=\"10000000\"" + values), "ok"},
      {"spin count 10,000,001", descriptor(params, params + " spinCount=\"10000001\"" + values),
       "damaged: a spin count of 10000001, more than the 10000000 allowed"},
      {"no spin count", descriptor(params, params + values), "damaged: no spinCount"},
      {"lower-case aes", descriptor("cipherAlgorithm=\"aes\" " + params, key), "unsupported: aes"},
      {"empty cipher", descriptor("cipherAlgorithm=\"\" " + params, key), "unsupported: "},
      {"CFB", descriptor("cipherChaining=\"ChainingModeCFB\" " + params, key), "unsupported: AES ChainingModeCFB"},
      {"lower-case sha256", descriptor("hashAlgorithm=\"sha256\" " + params, key), "unsupported: sha256 hash"},
      {"MD5 on the encryptor", descriptor(params, "hashAlgorithm=\"MD5\" " + key), "unsupported: MD5 hash"},
      {"no block size", descriptor("keyBits=\"128\" saltValue=\"SALT\"", key),
       "damaged: an AES block size that isn't 16"},
      {"keyBits 100", descriptor("blockSize=\"16\" keyBits=\"100\" saltValue=\"SALT\"", key),
       "damaged: AES with keyBits 100"},
      {"no keyBits", descriptor("blockSize=\"16\" saltValue=\"SALT\"", key), "damaged: AES with keyBits 0"},
      {"no salt", descriptor("blockSize=\"16\" keyBits=\"128\"", key), "damaged: no saltValue"},
      {"65-byte salt",
       descriptor("blockSize=\"16\" keyBits=\"128\" saltValue=\"" + test::to_base64(std::string(65, 's')) + "\"", key),
       "damaged: a salt that isn't 1 to 64 bytes"},
      {"broken base64", descriptor("blockSize=\"16\" keyBits=\"128\" saltValue=\"ab$c\"", key),
       "damaged: invalid base64"},
      {"no encryptedKeyValue",
       descriptor(params, params + " spinCount=\"1\" encryptedVerifierHashInput=\"VALUE\" encryptedVerifierHashValue=\"VALUE\""),
       "damaged: no encryptedKeyValue"},
      {"no keyData", "<encryption/>", "damaged: no keyData"},
      {"no key encryptors", "<encryption><keyData " + params.substr(0, params.find("SALT")) +
                                test::to_base64("salt") + "\"/></encryption>",
       "unsupported: certificate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Eight bytes come before the XML: version 4.4 and four more. The cases below set those four
    // to zero and still get as far as the descriptor.
    const test::Agile a{std::string("\x04\x00\x04\x00\x40\x00\x00\x00", 8) + c.xml, test::le64s(0)};
    EXPECT_EQ(outcome(check_encryption(a.file())), c.want);
  }
  // A certificate encryptor alone.
  std::string cert = descriptor(params, key);
  // 21 is the length of "keyEncryptor/password" and has to change with that text.
  cert.replace(cert.find("keyEncryptor/password"), 21, "keyEncryptor/certificate");
  EXPECT_EQ(outcome(check_encryption(test::Agile{std::string("\x04\0\x04\0\0\0\0\0", 8) + cert, "12345678"}.file())),
            "unsupported: certificate");
  auto bad_xml = check_encryption(test::Agile{std::string("\x04\0\x04\0\0\0\0\0", 8) + "<a><b", "12345678"}.file());
  ASSERT_FALSE(bad_xml);
  // Compares the start of the message; what follows is the parser's own wording.
  EXPECT_EQ(bad_xml.error().detail.rfind("the file contains invalid XML: ", 0), 0u) << bad_xml.error().detail;
}

// The decoder passes over line breaks, tabs and "=" wherever they stand and doesn't require
// padding, but a character outside the alphabet such as "-" gives nullopt.
TEST(DecryptTest, Base64AsDescriptorsWriteIt) {
  EXPECT_EQ(base64("TWFu"), "Man");
  EXPECT_EQ(base64("TW\r\nFu\t"), "Man");
  EXPECT_EQ(base64("TW=Fu=="), "Man");
  EXPECT_EQ(base64("TWE"), "Ma");  // no padding
  EXPECT_EQ(base64(""), "");
  EXPECT_EQ(base64("TW-u"), std::nullopt);
  const Secret u = utf16le("a\xD0\xBF\xF0\x9F\x98\x80");  // a, п, U+1F600
  // U+1F600 lies beyond 16 bits and becomes the pair D83D DE00, low byte first. With two bytes
  // each for the other characters that makes 8, given explicitly because of the zero bytes.
  EXPECT_EQ(u.view(), std::string("a\0\x3f\x04\x3d\xd8\x00\xde", 8));
}

TEST(DecryptTest, Containers) {
  // A package without EncryptionInfo is reported as rights-management, by decrypt as well as by
  // check_encryption.
  const auto no_info = test::build_cfb({{"EncryptedPackage", test::le64s(0)}}).bytes;
  EXPECT_EQ(outcome(check_encryption(no_info)), "unsupported: rights-management");
  EXPECT_EQ(outcome(decrypt(no_info, "x")), "unsupported: rights-management");
  const auto neither = test::build_cfb({{"Workbook", "x"}}).bytes;
  EXPECT_EQ(outcome(check_encryption(neither)), "damaged: no EncryptedPackage stream");
  // The one-byte info would itself count as truncated, but the absent package is reported first.
  const auto info_only = test::build_cfb({{"EncryptionInfo", "x"}}).bytes;
  EXPECT_EQ(outcome(check_encryption(info_only)), "damaged: no EncryptedPackage stream");
  EXPECT_EQ(outcome(check_encryption("PK\x03\x04 not a container")), "damaged: damaged compound file: missing signature");
}

TEST(DecryptTest, PackageFraming) {
  // A stated size of 0 gives nothing.
  EXPECT_EQ(outcome(decrypt(make_agile("").file(), "secret")), "ok:");
  EXPECT_EQ(outcome(decrypt(make_standard("").file(), "secret")), "ok:");
  // A damaged package behind a wrong password: the password is checked first.
  for (auto a : {make_agile(plain_text(5000)), make_standard(plain_text(5000))}) {
    // 5000 bytes need 5008 of ciphertext in whole blocks; 100 fewer can't cover the stated size.
    a.package.resize(a.package.size() - 100);
    EXPECT_EQ(outcome(decrypt(a.file(), "wrong")), "wrong password");
    EXPECT_EQ(outcome(decrypt(a.file(), "secret")), "damaged: the package is shorter than its stated size");
    // Seven bytes don't even hold the 8-byte size at the front.
    a.package.resize(7);
    EXPECT_EQ(outcome(decrypt(a.file(), "secret")), "damaged: truncated EncryptedPackage");
  }
  // A last segment wholly past the stated size is not decrypted, even when it is not whole blocks.
  auto extra = make_agile(plain_text(4096));
  // The extra bytes start a second segment at 4096, where the stated size already ends.
  extra.package += "abc";
  EXPECT_EQ(outcome(decrypt(extra.file(), "secret")), "ok:" + plain_text(4096));
  // Here the second segment holds the last 4 bytes of the package, so it has to be decrypted, and
  // the 3 added bytes leave it short of whole blocks.
  auto ragged = make_agile(plain_text(4100));
  ragged.package += "abc";
  EXPECT_EQ(outcome(decrypt(ragged.file(), "secret")), "damaged: ciphertext isn't whole AES blocks");
  // Standard: the stated size rounded up to whole blocks must be there.
  auto standard = make_standard(plain_text(40));
  // Keeps the size field and 40 of the 48 bytes that 40 rounds up to. The stated size is covered,
  // but the third block is half there.
  standard.package.resize(8 + 40);
  EXPECT_EQ(outcome(decrypt(standard.file(), "secret")), "damaged: the package isn't whole AES blocks");
}

TEST(DecryptTest, IntegrityCheck) {
  auto a = make_agile(plain_text(5000));
  // Bytes past the stated size are covered by the HMAC but do not change the package.
  a.package += std::string(16, 'x');
  auto r = decrypt(a.file(), "secret");
  ASSERT_TRUE(r);
  // Compares inside EXPECT_TRUE, which keeps 5000 binary bytes out of a failure message.
  EXPECT_TRUE(r->package == plain_text(5000));
  // A failed check doesn't refuse the package; it comes back whole with this flag set, and the
  // caller decides.
  EXPECT_TRUE(r->integrity_failed);
  auto none = decrypt(make_agile(plain_text(5000), {.integrity = false}).file(), "secret");
  ASSERT_TRUE(none);
  // Without integrity data the flag stays false, so false means that no mismatch was found, not
  // that a check took place.
  EXPECT_FALSE(none->integrity_failed);
}

}  // namespace
}  // namespace quorvane::crypto
