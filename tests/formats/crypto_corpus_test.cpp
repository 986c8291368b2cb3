// The encrypted packages of the shared corpus: known passwords open, the unknown one is asked
// for, and damaged copies (cut short or with flipped bits) are refused without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "common/corpus.h"
#include "formats/cfb/compound.h"
#include "formats/crypto/decrypt.h"
#include "formats/sniff.h"
#include "test_files.h"

namespace quorvane::crypto {
namespace {

// A corpus file, with its path relative to QV_CORPUS_DIR, and the password that opens it, in
// UTF-8.
struct Known {
  const char* path;
  const char* password;
};
constexpr Known known[] = {
    {"xlnt/tests/data/7_encrypted_standard.xlsx", "password"},
    {"poi/test-data/poifs/protected_sha512.xlsx", "this is a test"},
    {"xlnt/tests/data/6_encrypted_libre.xlsx", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"},
    {"poi/test-data/poifs/protect.xlsx", "VelvetSweatshop"},
};

// Returns an empty string for a file that isn't there; callers take empty to mean absent.
std::string corpus_file(const char* rel) {
  const std::filesystem::path p = std::filesystem::path(QV_CORPUS_DIR) / rel;
  return std::filesystem::exists(p) ? test::read_file(p.string()) : std::string();
}

TEST(DecryptCorpus, KnownPasswords) {
  for (const Known& k : known) {
    SCOPED_TRACE(k.path);
    const std::string file = corpus_file(k.path);
    if (file.empty()) QV_CORPUS_MISSING("corpus not present");
    EXPECT_EQ(sniff(file), Sniffed::Encrypted);
    EXPECT_TRUE(check_encryption(file));
    auto plain = decrypt(file, k.password);
    ASSERT_TRUE(plain) << plain.error().detail;
    EXPECT_EQ(sniff(plain->package), Sniffed::Xlsx);
    EXPECT_FALSE(plain->integrity_failed);
    // The same file with a wrong password must report exactly that, not damage.
    auto wrong = decrypt(file, "wrong");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), DecryptError::wrong_password());
  }
  const std::string unknown = corpus_file("libreoffice_test-files/calc/xlsx-import/encryption/simple-encryption-2010.xlsx");
  // Without a password just the encryption header can be checked. An absent file is passed over
  // here.
  if (!unknown.empty()) EXPECT_TRUE(check_encryption(unknown));
}

TEST(DecryptCorpus, DamagedCopiesNeverCrash) {
  // The fixed seed repeats the same damage on every run.
  std::mt19937 rng(1234);
  std::size_t refused = 0, opened = 0;
  for (const Known& k : known) {
    const std::string file = corpus_file(k.path);
    if (file.empty()) QV_CORPUS_MISSING("corpus not present");
    std::vector<std::string> copies;
    // The step of size / 23 + 1 gives at most 23 cuts, the first one empty, and can't be 0 for
    // tiny files.
    for (std::size_t cut = 0; cut < file.size(); cut += file.size() / 23 + 1) copies.push_back(file.substr(0, cut));
    for (int i = 0; i < 40; ++i) {
      std::string c = file;
      // Flips one to four random bits, depending on i.
      for (int flips = 0; flips < 1 + i % 4; ++flips) c[rng() % c.size()] ^= static_cast<char>(1u << (rng() % 8));
      copies.push_back(std::move(c));
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
      const std::string& c = copies[i];
      (void)is_encrypted(c);
      (void)check_encryption(c);
      // Decrypting runs the full spin count: only some of the copies.
      if (i % 3 != 0) continue;
      auto r = decrypt(c, k.password);
      r ? ++opened : ++refused;
    }
  }
  // The totals run over all files. Some damaged copies still open, so both counters must move;
  // otherwise the loop would have tested one outcome alone.
  EXPECT_GT(refused, 0u);
  EXPECT_GT(opened, 0u);
}

}  // namespace
}  // namespace quorvane::crypto
