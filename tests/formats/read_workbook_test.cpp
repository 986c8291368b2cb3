// The open path: which reader the bytes and the name choose, and the kind every refusal carries.
#include "formats/read_workbook.h"

#include <gtest/gtest.h>

#include "cfb_fixture.h"
#include "crypto_fixture.h"
#include "ods_fixture.h"
#include "formats/xlsx/xlsx_write.h"
#include "model/workbook_json.h"

namespace quorvane {
namespace {

// Writes a default workbook with the number 42 in A1 as xlsx. A failed write is recorded with
// EXPECT_TRUE, since ASSERT macros cannot be used in a function that returns a value, and the
// empty string comes back so the calling test goes on. The encrypted-package test below reads the
// 42 back.
std::string xlsx_bytes() {
  Workbook wb;
  wb.sheet_mut(0)->cells.set(0, 0, Cell(Value::number(42)));
  auto bytes = write_xlsx(wb, XlsxKind::Workbook);
  EXPECT_TRUE(bytes);
  return bytes ? *bytes : std::string();
}

// Content decides first; the name decides between the text formats.
TEST(ReadWorkbook, ContentThenNameChooseTheReader) {
  const std::string xlsx = xlsx_bytes();
  const std::string json = write_workbook_json(Workbook());
  struct Case {
    const char* name;
    std::string bytes;
    FileKind::Value read_as;
  };
  // The xlsx bytes are read as xlsx under a .csv name and under no extension at all. Plain "a,b"
  // text goes to the CSV reader even when it is called page.html or data.ods, while tabs in
  // data.txt make it TSV. The upper-case .JSON name checks that the case of the extension does not
  // matter.
  const Case cases[] = {
      {"book.xlsx", xlsx, FileKind::Xlsx},      {"book.csv", xlsx, FileKind::Xlsx},
      {"book", xlsx, FileKind::Xlsx},           {"data.csv", "a;b\n1;2\n", FileKind::Csv},
      {"data.txt", "a\tb\n1\t2\n", FileKind::Tsv}, {"page.html", "a,b\n", FileKind::Csv},
      {"notes", "a,b\n", FileKind::Csv},        {"data.ods", "a,b\n", FileKind::Csv},
      {"book.JSON", json, FileKind::Json},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_workbook(c.bytes, c.name, std::nullopt);
    ASSERT_TRUE(read) << read.error().text;
    EXPECT_EQ(read->format, c.read_as);
    EXPECT_FALSE(read->encrypted);
  }
  // Delimited text names its first sheet after the file; a tab-separated name forces the tab.
  auto tsv = read_workbook("a,b\tc\n", "dir/My data.tab", std::nullopt);
  ASSERT_TRUE(tsv);
  // Both the directory and the extension are dropped from "dir/My data.tab".
  EXPECT_EQ(tsv->wb.sheet(0).name, "My data");
  // The comma comes before the tab in the text, so a split at commas would leave only "a" in A1.
  EXPECT_EQ(tsv->wb.sheet(0).value(0, 0), Value::text("a,b"));
}

// No cell text longer than a cell holds comes out of any reader: each is cut to 32,767 characters,
// with one warning per sheet naming the cells.
TEST(ReadWorkbook, NoCellTextIsLongerThanACellHolds) {
  const std::string long_text(40'000, 'L');
  Workbook book;
  book.sheet_mut(0)->name = "Data";
  // Row and column count from zero, so (1, 1) is B2, (2, 2) is C3 and (3, 3) is D4.
  book.sheet_mut(0)->cells.set(1, 1, Cell(Value::text(long_text)));
  book.sheet_mut(0)->cells.set(2, 2, Cell(Value::text(long_text + "!")));
  // Exactly at the limit: this text must come back whole and stay out of the warning, which
  // therefore speaks of 2 cells and not 3.
  book.sheet_mut(0)->cells.set(3, 3, Cell(Value::text(std::string(32'767, 'k'))));
  // The longest is C3, with 40,000 letters plus the "!". The lengths quoted are those before the
  // cut, so the over-long texts have to reach the reader uncut through the written file.
  const std::string both =
      "sheet \"Data\": the texts of 2 cells (B2, C3; the longest 40001 characters) were cut to the 32,767 characters "
      "a cell holds";
  auto xlsx = write_xlsx(book, XlsxKind::Workbook);
  ASSERT_TRUE(xlsx);
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<std::string, std::size_t>> cells;  // sheet!cell, characters
    std::string warning;
  };
  const Case cases[] = {
      {"book.xlsx", *xlsx, {{"B2", 32'767}, {"C3", 32'767}, {"D4", 32'767}}, both},
      {"book.json", write_workbook_json(book), {{"B2", 32'767}, {"C3", 32'767}, {"D4", 32'767}}, both},
      {"book.ods",
       test::ods_one_row("<table:table-cell office:value-type=\"string\"><text:p>" + long_text +
                         "</text:p></table:table-cell>"),
       {{"A1", 32'767}},
       "sheet \"T\": the text of A1 (40000 characters) was cut to the 32,767 characters a cell holds"},
      {"long.csv", "a," + long_text + "\n", {{"B1", 32'767}},
       "the text of B1 (40000 characters) was cut to the 32,767 characters a cell holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_workbook(c.bytes, c.name, std::nullopt);
    ASSERT_TRUE(read) << read.error().text;
    for (const auto& [cell, chars] : c.cells) {
      const CellRef at = *CellRef::parse(cell);
      // size() counts bytes, which equals characters here because every text is plain ASCII.
      EXPECT_EQ(read->wb.sheet(0).value(at.row, at.col).display().size(), chars) << cell;
    }
    // back() on an empty vector is undefined, so the test has to end here if there is no warning.
    ASSERT_FALSE(read->warnings.empty());
    EXPECT_EQ(read->warnings.back(), c.warning);
  }
}

// Each refusal carries its kind from where it happened, with the message users see.
TEST(ReadWorkbook, RefusalsCarryTheirKind) {
  const std::string plain = xlsx_bytes();
  const std::string locked = test::make_agile(plain).file();
  // A well-formed compound file whose one stream is not a workbook, so the container is recognised
  // but nothing in it can be opened.
  const std::string other_compound = test::build_cfb({{"Something", std::string(600, 'x')}}).bytes;
  // Begins with a zip local header signature, so it is taken for a package, but only zero bytes
  // follow.
  const std::string broken_zip = std::string("PK\x03\x04", 4) + std::string(40, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string_view> password;
    ReadError::Kind kind;
    std::string text;
  };
  // Encrypting the locked file once more gives a package that "secret" opens onto another
  // encrypted file; that counts as damage, not as a second request for a password. Plain text
  // named a.xlsb is refused, unlike the data.ods case above, which falls back to CSV. The same
  // broken zip is worded "open" for .xlsx and "import" for .ods.
  const Case cases[] = {
      {"a.xlsx", locked, std::nullopt, ReadError::Kind::PasswordNeeded,
       "'a.xlsx' is password-protected. Enter its password to open it."},
      {"a.xlsx", locked, "nope", ReadError::Kind::WrongPassword,
       "The password is incorrect. Check that Caps Lock is off and try again."},
      {"a.xlsx", test::make_agile(locked).file(), "secret", ReadError::Kind::DamagedEncryption,
       "We can't open 'a.xlsx': the encrypted file is damaged (it holds another encrypted file)."},
      {"a.bin", other_compound, std::nullopt, ReadError::Kind::NotAWorkbook,
       "'a.bin' is a legacy binary file but not an Rediz workbook (no workbook stream). Quorvane can't open it."},
      {"a.xlsx", broken_zip, std::nullopt, ReadError::Kind::Damaged, "We can't open 'a.xlsx': "},
      {"a.ods", broken_zip, std::nullopt, ReadError::Kind::Damaged, "We can't import 'a.ods': "},
      {"a.xlsb", "a,b\n", std::nullopt, ReadError::Kind::Damaged, "We can't import 'a.xlsb': "},
      {"a.json", "{", std::nullopt, ReadError::Kind::Damaged, "not a Quorvane JSON workbook: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = read_workbook(c.bytes, c.name, c.password);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, c.kind);
    // Compares only the beginning, so expected texts ending in ": " leave the detail after it
    // unchecked. A message shorter than expected simply compares unequal, since substr clamps its
    // length.
    EXPECT_EQ(read.error().text.substr(0, c.text.size()), c.text);
  }
}

// The right password opens the package with the note first; the package itself comes out for
// callers that look inside it, and other bytes pass as they are.
TEST(ReadWorkbook, EncryptedPackagesOpenWithTheirPassword) {
  const std::string plain = xlsx_bytes();
  const std::string locked = test::make_agile(plain).file();
  auto read = read_workbook(locked, "a.xlsx", "secret");
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_TRUE(read->encrypted);
  EXPECT_EQ(read->format, FileKind::Xlsx);
  EXPECT_EQ(read->wb.sheet(0).value(0, 0), Value::number(42));
  ASSERT_FALSE(read->warnings.empty());
  // The encryption note has to come before any warning from the reader itself, hence front().
  EXPECT_EQ(read->warnings.front(), "This workbook was password-protected. Quorvane saves it without the password.");

  auto package = decrypted_package(locked, "a.xlsx", "secret");
  ASSERT_TRUE(package);
  // Decryption must give back the exact bytes that were encrypted, with no padding left at the
  // end.
  EXPECT_EQ(*package, plain);
  // A password given for bytes that are not encrypted is no error.
  auto same = decrypted_package(plain, "a.xlsx", "secret");
  ASSERT_TRUE(same);
  EXPECT_EQ(*same, plain);
  auto wrong = decrypted_package(locked, "a.xlsx", "nope");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().kind, ReadError::Kind::WrongPassword);
}

}  // namespace
}  // namespace quorvane
