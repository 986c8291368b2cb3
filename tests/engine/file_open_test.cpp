// What an open reports beyond the reader: packages encrypted with the write-protection password,
// and cells calling functions nobody here defines.
#include <gtest/gtest.h>

#include <algorithm>

#include "../formats/crypto_fixture.h"
#include "engine/bus/session.h"
#include "engine/file/file_io.h"
#include "engine/state/calc_port.h"
#include "formats/crypto/decrypt.h"
#include "formats/xlsx/xlsx_write.h"

namespace quorvane {
namespace {

std::string plain_package() {
  Workbook wb;
  wb.sheet_mut(0)->cells.set(0, 0, Cell(Value::number(42)));
  auto bytes = write_xlsx(wb, XlsxKind::Workbook);
  EXPECT_TRUE(bytes);
  return bytes ? *bytes : std::string();
}

// A workbook protected only against changes opens without asking and says how; the same scheme
// under any other password still asks for it, and a given password is used as given.
TEST(FileOpen, WriteProtectedPackagesOpenWithoutAsking) {
  const std::string plain = plain_package();
  const std::string velvet(crypto::write_protection_password);
  struct Case {
    const char* scheme;
    std::string file;
  };
  test::AgileSpec agile;
  agile.password = velvet;
  test::StandardSpec standard;
  standard.password = velvet;
  const Case cases[] = {{"agile", test::make_agile(plain, agile).file()},
                        {"standard", test::make_standard(plain, standard).file()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme);
    auto opened = io::open_bytes("book.xlsx", c.file);
    ASSERT_TRUE(opened) << opened.error().text();
    EXPECT_EQ(opened->wb.sheet(0).value(0, 0), Value::number(42));
    ASSERT_GE(opened->warnings.size(), 2u);
    EXPECT_EQ(opened->warnings[0],
              "This workbook is protected against changes only: it opened with the default password of such files, "
              "without asking for one.");
    EXPECT_EQ(opened->warnings[1], "This workbook was password-protected. Quorvane saves it without the password.");
  }

  const std::string secret = test::make_agile(plain).file();
  auto refused = io::open_bytes("book.xlsx", secret);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "'book.xlsx' is password-protected. Enter its password to open it.");
  EXPECT_EQ(refused.error().cause, EngineError::Cause::PasswordNeeded);
  auto given = io::open_bytes_with_password("book.xlsx", secret, std::string_view("secret"));
  ASSERT_TRUE(given);
  EXPECT_EQ(given->warnings.front(), "This workbook was password-protected. Quorvane saves it without the password.");
  // A wrong password given by the user is not replaced by the default one.
  auto wrong = io::open_bytes_with_password("book.xlsx", test::make_agile(plain, agile).file(), std::string_view("x"));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text(), "The password is incorrect. Check that Caps Lock is off and try again.");
  EXPECT_EQ(wrong.error().cause, EngineError::Cause::None);
}

// The open names the functions once and counts the cells; the cells keep their saved values once
// the document is made, and a save writes them back, not #NAME?.
TEST(FileOpen, CellsCallingUnknownFunctionsAreReportedOnce) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  auto saved = [&](std::uint32_t row, const char* formula, Value v) {
    Cell c = Cell::with_formula(Formula(formula));
    c.value = std::move(v);
    s->cells.set(row, 0, c);
  };
  for (std::uint32_t r = 0; r < 3; ++r) saved(r, "GETPIVOTDATA(\"Sales\",B1)", Value::number(0));
  saved(3, "USDOLLAR(B1)+MYMACRO()", Value::text("$1.00"));
  saved(4, "LET(f,LAMBDA(x,x),f(1))", Value::number(1));
  saved(5, "SUM(B1:B3)", Value::number(0));
  auto bytes = write_xlsx(wb, XlsxKind::Workbook);
  ASSERT_TRUE(bytes);
  auto opened = io::open_bytes("book.xlsx", *bytes);
  ASSERT_TRUE(opened) << opened.error().text();
  const std::string want =
      "4 cells call functions quorvane-cli does not compute (GETPIVOTDATA, USDOLLAR, MYMACRO); they keep their saved "
      "values.";
  EXPECT_EQ(std::count(opened->warnings.begin(), opened->warnings.end(), want), 1) << opened->warnings.size();

  DocState doc(std::move(opened->wb), std::string("book.xlsx"), "book.xlsx", make_calc());
  EXPECT_EQ(doc.wb->sheet(0).value(0, 0), Value::number(0));
  EXPECT_EQ(doc.wb->sheet(0).value(3, 0), Value::text("$1.00"));
  auto again = write_xlsx(*doc.wb, XlsxKind::Workbook);
  ASSERT_TRUE(again);
  auto back = io::open_bytes("book.xlsx", *again);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->wb.sheet(0).value(2, 0), Value::number(0));
  EXPECT_EQ(back->wb.sheet(0).value(3, 0), Value::text("$1.00"));
}

// A formula over several cells that calls a function nobody here defines (an array formula's
// block, or a dynamic array's spill) keeps every cell's saved value, not only its top-left one:
// shown, read by other formulas, written back by a save, and kept again when a change of its
// input makes it compute anew.
TEST(FileOpen, BlocksCallingUnknownFunctionsKeepEverySavedValue) {
  for (const bool array_formula : {true, false}) {
    SCOPED_TRACE(array_formula ? "array formula" : "spill");
    Workbook wb;
    Sheet* s = wb.sheet_mut(0);
    Formula block("MYMACRO(B1:B3)");
    if (array_formula) block.array = RangeRef::parse("A1:A3");
    Cell anchor = Cell::with_formula(std::move(block));
    anchor.value = Value::number(5);
    s->cells.set(0, 0, anchor);
    for (std::uint32_t r = 0; r < 3; ++r) s->cells.set(r, 1, Cell(Value::number(r + 1)));
    Cell reader = Cell::with_formula(Formula("A2*2&A3"));
    reader.value = Value::text("12x");
    s->cells.set(0, 2, reader);
    s->spill_ranges[CellRef{0, 0}] = *RangeRef::parse("A1:A3");
    s->spilled_values[CellRef{1, 0}] = Value::number(6);
    s->spilled_values[CellRef{2, 0}] = Value::text("x");
    auto bytes = write_xlsx(wb, XlsxKind::Workbook);
    ASSERT_TRUE(bytes);
    auto expect_saved = [](const Workbook& book, const char* when) {
      SCOPED_TRACE(when);
      const Sheet& sh = book.sheet(0);
      EXPECT_EQ(sh.value(0, 0), Value::number(5));
      EXPECT_EQ(sh.value(1, 0), Value::number(6));
      EXPECT_EQ(sh.value(2, 0), Value::text("x"));
      EXPECT_EQ(sh.value(0, 2), Value::text("12x"));
    };
    auto opened = io::open_bytes("book.xlsx", *bytes);
    ASSERT_TRUE(opened) << opened.error().text();
    expect_saved(opened->wb, "as read");

    DocState doc(std::move(opened->wb), std::string("book.xlsx"), "book.xlsx", make_calc());
    expect_saved(*doc.wb, "calculated");
    auto again = write_xlsx(*doc.wb, XlsxKind::Workbook);
    ASSERT_TRUE(again);
    auto back = io::open_bytes("book.xlsx", *again);
    ASSERT_TRUE(back) << back.error().text();
    expect_saved(back->wb, "saved and reopened");

    Workbook edited = *doc.wb;
    edited.sheet_mut(0)->cells.set(1, 1, Cell(Value::number(20)));
    const ChangedCell changed[] = {{0, CellRef{1, 1}}};
    doc.calc->cells_changed(edited, changed);
    expect_saved(edited, "after its input changed");
  }
}

}  // namespace
}  // namespace quorvane
