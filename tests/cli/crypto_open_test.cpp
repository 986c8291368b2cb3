// Opening password-protected workbooks from the command line: each known password opens its
// package with the warning first, the saved copy opens without one, and refusals name the cause.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/corpus.h"
#include "program.h"

namespace quorvane::cli::testing {
namespace {

// Encrypted workbooks from the test corpus are opened with the file.open command, and the tests
// check the exit status, the warnings and the wording of refusals. Paths are resolved under the
// corpus folder, and open_cmd turns a path and an optional password into one --cmd value. The
// first test also saves each opened book and reads the copy back without a password; the last
// edits a package's bytes before opening it. Files made on the way go to temporary paths and are
// removed after use.
std::string corpus(const std::string& rel) { return (std::filesystem::path(QV_CORPUS_DIR) / rel).string(); }

// Builds the command as JSON by joining strings. A null password leaves the key out altogether,
// which is how a test asks for the "enter its password" refusal. Nothing is escaped, so neither
// argument may hold a quote or a backslash.
std::string open_cmd(const std::string& path, const char* password) {
  std::string p = "file.open={\"path\":\"" + path + "\"";
  if (password) p += std::string(",\"password\":\"") + password + "\"";
  return p + "}";
}

TEST(CryptoOpen, KnownPasswordsOpenAndSaveWithoutOne) {
  const struct {
    const char* path;
    const char* password;
  } cases[] = {
      {"xlnt/tests/data/7_encrypted_standard.xlsx", "password"},
      {"poi/test-data/poifs/protected_sha512.xlsx", "this is a test"},
      {"xlnt/tests/data/6_encrypted_libre.xlsx", "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C"},
      {"poi/test-data/poifs/protect.xlsx", "VelvetSweatshop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (!std::filesystem::exists(corpus(c.path))) QV_CORPUS_MISSING("corpus not present");
    // Every case writes to this same name, so the copy is removed at the end of the round.
    const std::string out = temp_path("plain.xlsx");
    const Outcome opened =
        run_program({"run", "--cmd", open_cmd(corpus(c.path), c.password), "--print", "used", "--csv", "--out", out});
    ASSERT_EQ(opened.status, 0) << opened.err;
    EXPECT_NE(opened.out.find("\"warnings\":[\"This workbook was password-protected. Quorvane saves it without the "
                              "password.\""),
              std::string::npos)
        << opened.out;
    // The password itself is never echoed (the one called "password" is in the warning's words).
    if (std::string(c.password) != "password") {
      // Both streams are searched, since a password could leak through a result line as well as
      // through an error message.
      EXPECT_EQ(opened.out.find(c.password), std::string::npos);
      EXPECT_EQ(opened.err.find(c.password), std::string::npos);
    }
    // No password is passed here: the run succeeds only if the copy was saved unencrypted.
    const Outcome plain = run_program({"run", "--in", out, "--print", "used", "--csv"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // The printed cells follow the result line of the open command.
    const std::string cells = opened.out.substr(opened.out.find('\n') + 1);
    // Two empty outputs would compare equal, so the cells must be there before the comparison
    // means anything.
    EXPECT_FALSE(cells.empty());
    EXPECT_EQ(plain.out, cells);
    std::filesystem::remove(out);
  }
}

TEST(CryptoOpen, RefusalsNameTheCause) {
  const std::string standard = corpus("xlnt/tests/data/7_encrypted_standard.xlsx");
  const std::string unknown = corpus("libreoffice_test-files/calc/xlsx-import/encryption/simple-encryption-2010.xlsx");
  if (!std::filesystem::exists(standard)) QV_CORPUS_MISSING("corpus not present");
  const Outcome wrong = run_program({"run", "--cmd", open_cmd(standard, "wrong")});
  EXPECT_NE(wrong.status, 0);
  EXPECT_NE(wrong.err.find("The password is incorrect. Check that Caps Lock is off and try again."), std::string::npos)
      << wrong.err;
  for (const std::string& path : {standard, unknown}) {
    const Outcome none = run_program({"run", "--cmd", open_cmd(path, nullptr)});
    EXPECT_NE(none.status, 0);
    EXPECT_NE(none.err.find("'" + path + "' is password-protected. Enter its password to open it."), std::string::npos)
        << none.err;
  }
}

TEST(CryptoOpen, AlteredPackageOpensWithAWarning) {
  const std::string source = corpus("poi/test-data/poifs/protected_sha512.xlsx");
  if (!std::filesystem::exists(source)) QV_CORPUS_MISSING("corpus not present");
  // The search below works on the raw package because the encryption descriptor is stored in it as
  // readable XML.
  std::string bytes = slurp(source);
  // Change the stored HMAC inside the descriptor: the package still decrypts, but no longer
  // matches its integrity value.
  const std::string key = "encryptedHmacValue=\"";
  const std::size_t at = bytes.find(key);
  ASSERT_NE(at, std::string::npos);
  char& c = bytes[at + key.size()];
  // Picking B when the character is already A guarantees a real change. Replacing one letter by
  // another keeps the length, so nothing else in the package shifts.
  c = c == 'A' ? 'B' : 'A';
  const std::string altered = temp_path("altered.xlsx");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program opens it.
  std::ofstream(altered, std::ios::binary) << bytes;
  const Outcome r = run_program({"run", "--cmd", open_cmd(altered, "this is a test")});
  std::filesystem::remove(altered);
  // A failed integrity check is only a warning: the run still has to succeed, unlike one with a
  // wrong password.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("The encrypted file failed its integrity check"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace quorvane::cli::testing
