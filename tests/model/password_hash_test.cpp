// Protection password hashes: the iterated SHA-2 scheme, the legacy verifier and verification.
#include "model/password_hash.h"

#include <gtest/gtest.h>

#include "model/base64.h"

namespace quorvane {
namespace {

// Checks how password hashes are computed, stored and verified, against fixed digests and against
// records built by hand. The hash functions are first pinned alone, then records made from their
// output go through verify. That call has three outcomes the tests keep apart: true for a match,
// false for a mismatch, and an error when the record can't be tested. Digests are compared as hex
// or base64 text, so a failure prints something readable.
std::string hex(const std::vector<std::uint8_t>& b) {
  constexpr char d[] = "0123456789abcdef";
  std::string s;
  for (auto x : b) {
    s += d[x >> 4];
    s += d[x & 15];
  }
  return s;
}

const std::array<std::uint8_t, 16> fixed_salt = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Takes the texts as given, so a test can hand verify a record with a bad name, salt, hash or
// count.
PasswordHash stored(std::string algorithm, std::string hash, std::string salt, std::uint32_t spin) {
  return PasswordHash(PasswordHash::Iterated{std::move(algorithm), std::move(hash), std::move(salt), spin});
}

// A spin count of 0 shows the starting hash by itself; if that passes and the count of 3 fails,
// the fault lies in the rounds, such as the place or start of the counter.
TEST(PasswordHash, IteratedPutsSaltFirstAndCounterLast) {
  const std::vector<std::uint8_t> salt = {1, 2};
  // H0 alone, then three rounds with counters 0, 1, 2.
  EXPECT_EQ(hex(iterated(Digest::Sha256, "ab", salt, 0)),
            "c2b1965bdace41dcc7b33de875162fb44672cf337a0efc095d134b6c39dfc848");
  EXPECT_EQ(hex(iterated(Digest::Sha256, "ab", salt, 3)),
            "bf8906537620b933b3166e883c0eb24c51de1fd625875bb3543c15c1991e22c1");
  // A character beyond U+FFFF is hashed as its surrogate pair.
  EXPECT_EQ(b64::encode(iterated(Digest::Sha384, "p\xC3\xA9\xF0\x9F\x98\x80", fixed_salt, 10)),
            "UAieNdddXENFhGD0XF478tOwD3mDdbIEleXVaxsd9mjsfQAVzIf2fHJauOqtqTDW");
  EXPECT_EQ(iterated(Digest::Sha512, "", {}, 0).size(), 64u);
}

TEST(PasswordHash, LegacyVerifier) {
  struct Case {
    std::string_view password;
    std::uint16_t want;
  };
  // The values follow from working from the last code unit to the first, rotating 15 bits left by
  // one after each, then XORing in the length and 0xCE4B. For "test": 74, E8^73=9B, 136^65=153,
  // 2A6^74=2D2, rotated 5A4; XOR length 4 is 5A0, and XOR CE4B is CBEB. A unit whose low byte is
  // zero gives its high byte: U+0100 gives 1, rotated 2, XOR length 1 is 3, hence CE48.
  constexpr Case cases[] = {
      {"", 0xCE4B},
      {"password", 0x83AF},
      {"test", 0xCBEB},
      {"\xC4\x80", 0xCE48},                     // U+0100 contributes its high byte
      {"a\xF0\x9F\x98\x80", 0xC88E},            // surrogate pair: two code units
      {"abcdefghijklmnopqrstuvwxyz", 0xD8E8},   // longer than 15 characters: all count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(legacy_hash(c.password), c.want);
  }
}

TEST(PasswordHash, LegacyVerifies) {
  const PasswordHash empty(PasswordHash::Legacy{0xCE4B});
  EXPECT_EQ(empty.verify("").value(), true);
  EXPECT_EQ(empty.verify("x").value(), false);
  EXPECT_EQ(PasswordHash(PasswordHash::Legacy{0x83AF}).verify("password").value(), true);
  // 0x83AE is one bit away from the verifier of "password"; a mismatch is a plain false, not an
  // error.
  EXPECT_EQ(PasswordHash(PasswordHash::Legacy{0x83AE}).verify("").value(), false);
}

// The salt is the one input that would vary between calls, so fixing it lets the whole stored text
// be pinned, including the spin count of 100000 written into new records.
TEST(PasswordHash, NewSha512IsDeterministicForAFixedSalt) {
  const auto a = PasswordHash::new_sha512("secret", fixed_salt);
  const auto b = PasswordHash::new_sha512("secret", fixed_salt);
  EXPECT_EQ(a, b);
  const auto& it = std::get<PasswordHash::Iterated>(a.variant());
  EXPECT_EQ(it.algorithm, "SHA-512");
  EXPECT_EQ(it.spin_count, 100000u);
  EXPECT_EQ(it.salt, "AAECAwQFBgcICQoLDA0ODw==");
  EXPECT_EQ(it.hash, "M5SOVnbQG4SHyBnRVAYzAx8mPtxyyzMuWxcMv7tkyFO3MBXX9OJjklwPglNHdoHVkKPm4MPfUblqHmAsXfF5HA==");
  EXPECT_EQ(a.verify("secret").value(), true);
  EXPECT_EQ(a.verify("Secret").value(), false);
  // The salt text holds exactly the bytes given, whatever their number.
  const std::vector<std::uint8_t> short_salt = {9, 9, 9};
  EXPECT_EQ(std::get<PasswordHash::Iterated>(PasswordHash::new_sha512("", short_salt).variant()).salt, "CQkJ");
}

TEST(PasswordHash, RandomSaltsDiffer) {
  const auto a = random_salt();
  const auto b = random_salt();
  // Both results can be failures, so they are checked before being dereferenced.
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  const auto h = PasswordHash::new_sha512_random("pw");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->verify("pw").value(), true);
  EXPECT_EQ(b64::decode(std::get<PasswordHash::Iterated>(h->variant()).salt)->size(), 16u);
}

TEST(PasswordHash, SaltFromIsTheHeadOfSha512) {
  const std::vector<std::uint8_t> seed = {'s', 'e', 'e', 'd'};
  const auto salt = salt_from(seed);
  // The 32 hex digits are 16 bytes, the first quarter of the 64-byte digest.
  EXPECT_EQ(hex({salt.begin(), salt.end()}), "7cf2e5730cdea22f7c2f6e8fb926ff73");
}

// Letter case doesn't matter and "_" may stand for "-". The stored hash is made with the digest
// named in the table, so a name mapped to another digest would show as a mismatch.
TEST(PasswordHash, VerifyAcceptsAlgorithmSpellings) {
  const std::vector<std::uint8_t> salt = {7, 7};
  const std::string salt_text = b64::encode(salt);
  struct Case {
    std::string_view name;
    Digest digest;
  };
  constexpr Case cases[] = {{"SHA-512", Digest::Sha512}, {"sha-256", Digest::Sha256}, {"sha_384", Digest::Sha384},
                            {"Sha_512", Digest::Sha512}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto h = stored(std::string(c.name), b64::encode(iterated(c.digest, "pw", salt, 5)), salt_text, 5);
    EXPECT_EQ(h.verify("pw").value(), true);
    EXPECT_EQ(h.verify("pW").value(), false);
  }
}

// The cases with two faults fix the order of the checks: empty name, spin count, base64, then
// unsupported name. An empty name with a count of 20000000 is reported as damaged, while MD5 with
// too large a count is reported for the count, even with a bad hash text.
TEST(PasswordHash, VerifyFailures) {
  // Base64 of the bytes 0, 1, 2, the salt that ok_hash is computed with; the two must change
  // together.
  const std::string ok_salt = "AAEC";
  const std::string ok_hash = b64::encode(iterated(Digest::Sha256, "pw", std::vector<std::uint8_t>{0, 1, 2}, 1));
  struct Case {
    std::string_view label;
    PasswordHash hash;
    std::string_view message;
  };
  const Case cases[] = {
      {"empty name", stored("", ok_hash, ok_salt, 1), "the stored password hash is damaged"},
      {"empty name before spin count", stored("", ok_hash, ok_salt, 20'000'000),
       "the stored password hash is damaged"},
      {"spin count", stored("SHA-256", ok_hash, ok_salt, 10'000'001),
       "the password uses a spin count of 10000001, more than the 10000000 allowed"},
      {"spin count before base64", stored("MD5", "!!", ok_salt, 4'294'967'295u),
       "the password uses a spin count of 4294967295, more than the 10000000 allowed"},
      {"bad salt", stored("SHA-256", ok_hash, "a-b", 1), "the stored password hash is damaged"},
      {"bad hash", stored("SHA-256", "a_b", ok_salt, 1), "the stored password hash is damaged"},
      {"base64 before name", stored("MD5", ok_hash, "a-b", 1), "the stored password hash is damaged"},
      {"no hyphen", stored("SHA384", ok_hash, ok_salt, 1), "passwords hashed with SHA384 aren't supported"},
      {"other digest", stored("SHA-1", ok_hash, ok_salt, 1), "passwords hashed with SHA-1 aren't supported"},
      {"named as stored", stored("md5", ok_hash, ok_salt, 1), "passwords hashed with md5 aren't supported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto got = c.hash.verify("pw");
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), c.message);
  }
  // The well-formed one matches.
  EXPECT_EQ(stored("SHA-256", ok_hash, ok_salt, 1).verify("pw").value(), true);
}

// The stored digest has 64 bytes where SHA-256 gives 32. It is valid base64, so verify answers
// false and doesn't call the record damaged.
TEST(PasswordHash, WrongLengthStoredHashIsAMismatchNotAnError) {
  const std::vector<std::uint8_t> salt = {1};
  const auto sha512 = iterated(Digest::Sha512, "pw", salt, 2);
  const auto h = stored("SHA-256", b64::encode(sha512), b64::encode(salt), 2);
  EXPECT_EQ(h.verify("pw").value(), false);
}

// The largest allowed count is hashed in full; a wrong stored digest then gives false.
TEST(PasswordHash, SpinCountAtTheLimitIsTested) {
  // The 32 bytes match the length of a SHA-256 digest, so length alone doesn't settle the answer.
  const auto h = stored("SHA-256", b64::encode(std::vector<std::uint8_t>(32, 0)), "AA==", max_spin_count);
  const auto got = h.verify("pw");
  // A count refused as too large would be an error, so a result here shows that the limit itself
  // is allowed.
  ASSERT_TRUE(got);
  EXPECT_FALSE(*got);
}

}  // namespace
}  // namespace quorvane
