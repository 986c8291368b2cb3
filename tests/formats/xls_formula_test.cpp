// formula::decode on a few bytes of tokens: operators, references and their relative rule,
// names, functions, attributes, array constants, the limits and every refusal that matters.
#include "formats/xls/formula.h"

#include <gtest/gtest.h>

#include <random>

#include "formula/printer.h"
#include "xls_fixture.h"

namespace quorvane::xls::formula {
namespace {

using test::biff::f64;
using test::biff::u16;
using test::biff::u32;
using test::biff::u8;

// Tokens find their entries in these lists by number, and the numbering differs: name tokens count
// from 1, so 1 is Rate, while sheet link tokens count from 0. Reordering or shortening a list
// changes what the cases below must expect.
Links links() {
  Links l;
  l.sheet_names = {"Data", "Chart 1", "Last"};
  // The second slot exists but has no text, so name token 2 is refused as a missing name, just
  // like token 0, which has no slot at all.
  l.name_texts = {"Rate", ""};
  SupBook self;
  self.is_self = true;
  SupBook addin;
  addin.is_addin = true;
  addin.names = {"_xlfn.IFERROR", "MyAddIn"};
  SupBook other;
  other.names = {"Elsewhere"};
  l.supbooks = {self, addin, other};
  // An entry holds a workbook link, a first sheet and a last sheet. Entry 0 is Data, 1 is the span
  // Data:Last, 2 has no valid sheet and prints #REF!, 3 leads to the add-in, 4 to the other
  // workbook, and 5 names link 7 although there are three. Index 9 in the cases lies past this
  // list.
  l.xti = {{0, 0, 0}, {0, 0, 2}, {0, 0xFFFF, 0xFFFF}, {1, 0, 0}, {2, 0, 0}, {7, 0, 0}};
  return l;
}

// "=" and the printed formula, or "!" and the reason.
std::string run(const std::string& rgce, const std::string& extra = "", std::uint32_t row = 0, std::uint32_t col = 0,
                Mode mode = Mode::Cell) {
  const Links l = links();
  // A refusal comes back as a plain reason text, so one string can carry either outcome; the
  // prefix keeps a printed formula from being mistaken for a reason.
  auto r = decode(rgce, extra, row, col, mode, l);
  if (!r) return "!" + r.error();
  return "=" + print(*r);
}

// The column word carries the relative flags in its top bits: 0x8000 for the row, 0x4000 for the
// column. A set flag means no dollar sign, so ref(4, 2, false, true) stores 0x4002 as its column
// word and prints C$5.
std::string ref(std::uint16_t row, std::uint16_t col, bool rel_row = true, bool rel_col = true) {
  return u8(0x24) + u16(row) + u16(col | (rel_row ? 0x8000 : 0) | (rel_col ? 0x4000 : 0));
}
// Both corners are fully relative, and the last row and column are inclusive. An area over the
// full 65536 rows or 256 columns prints in short form: area(0, 65535, 1, 2) gives B:C and area(1,
// 2, 0, 255) gives 2:3.
std::string area(std::uint16_t r1, std::uint16_t r2, std::uint16_t c1, std::uint16_t c2) {
  return u8(0x25) + u16(r1) + u16(r2) + u16(c1 | 0xC000) + u16(c2 | 0xC000);
}
std::string num(std::uint16_t v) { return u8(0x1E) + u16(v); }

// Tokens are in postfix order, operands before their operator: 2, 3, power, 4, percent, not-equal
// prints as 2^3<>4%. The extra bytes are a second input, read by tokens such as array constants
// whose data lies after the token stream.
TEST(XlsFormula, Tokens) {
  const std::string a1 = ref(0, 0);
  struct Case {
    const char* what;
    std::string rgce;
    std::string extra;
    std::string want;
  } cases[] = {
      {"A1+1", a1 + num(1) + u8(0x03), "", "=A1+1"},
      {"absolute", ref(0, 0, false, false) + num(1) + u8(0x03), "", "=$A$1+1"},
      {"mixed", ref(4, 2, false, true) + u8(0x13) + u8(0x15), "", "=(-C$5)"},
      {"operators", num(2) + num(3) + u8(0x07) + num(4) + u8(0x0E) + u8(0x14), "", "=2^3<>4%"},
      {"text and concat", u8(0x17) + u8(2) + u8(0) + "hi" + u8(0x17) + u8(1) + u8(1) + u16(0x263A) + u8(0x08), "",
       "=\"hi\"&\"\xE2\x98\xBA\""},
      {"bool, error, number", u8(0x1D) + u8(1) + u8(0x1C) + u8(0x2A) + u8(0x1F) + f64(2.5) + u8(0x22) + u8(3) + u16(4),
       "", "=SUM(TRUE,#N/A,2.5)"},
      {"SUM of three", num(1) + num(2) + num(3) + u8(0x22) + u8(3) + u16(4), "", "=SUM(1,2,3)"},
      {"fixed count", num(1) + u8(0x21) + u16(24), "", "=ABS(1)"},
      {"fixed SUM", num(1) + u8(0x21) + u16(4), "", "!unknown function argument count"},
      {"unknown function", u8(0x21) + u16(202), "", "!unknown function"},
      {"macro command", u8(0x22) + u8(0) + u16(0x8000 | 4), "", "!macro sheet commands"},
      {"add-in IFERROR", u8(0x39) + u16(3) + u32(1) + a1 + num(0) + u8(0x22) + u8(3) + u16(255), "",
       "=IFERROR(A1,0)"},
      {"add-in without name", u8(0x22) + u8(0) + u16(255), "", "!malformed function call"},
      {"add-in through expression", num(1) + u8(0x22) + u8(1) + u16(255), "", "!function call through an expression"},
      {"too few arguments", num(1) + u8(0x22) + u8(2) + u16(4), "", "!malformed formula (argument missing)"},
      {"attribute SUM", a1 + u8(0x19) + u8(0x10) + u16(0), "", "=SUM(A1)"},
      {"attribute choose table", num(1) + u8(0x19) + u8(0x04) + u16(1) + u16(0) + u16(0) + num(2) + u8(0x22) +
                                     u8(2) + u16(100),
       "", "=CHOOSE(1,2)"},
      {"space attribute", num(1) + u8(0x19) + u8(0x40) + u16(0x0100), "", "=1"},
      {"name", u8(0x23) + u32(1), "", "=Rate"},
      {"empty name", u8(0x23) + u32(2), "", "!reference to a missing defined name"},
      {"name 0", u8(0x23) + u32(0), "", "!reference to a missing defined name"},
      {"3-D one sheet", u8(0x3A) + u16(0) + u16(1) + u16(0x0001), "", "=Data!$B$2"},
      {"3-D span", u8(0x3B) + u16(1) + u16(0) + u16(1) + u16(0) + u16(0), "", "=Data:Last!$A$1:$A$2"},
      {"3-D missing sheet", u8(0x3A) + u16(2) + u16(0) + u16(0), "", "=#REF!"},
      {"3-D other workbook", u8(0x3A) + u16(4) + u16(0) + u16(0), "", "!references to other workbooks (external links)"},
      {"3-D missing link", u8(0x3A) + u16(9) + u16(0) + u16(0), "", "!reference to a missing sheet link"},
      {"3-D missing workbook", u8(0x3A) + u16(5) + u16(0) + u16(0), "", "!reference to a missing workbook link"},
      {"external name", u8(0x39) + u16(4) + u32(1), "", "!names in other workbooks (external links)"},
      {"name index 0", u8(0x39) + u16(3) + u32(0), "", "!invalid name index"},
      {"missing add-in name", u8(0x39) + u16(3) + u32(5), "", "!reference to a missing name"},
      {"own name through the workbook's link", u8(0x39) + u16(0) + u32(1), "", "=Rate"},
      {"own name past the list", u8(0x39) + u16(0) + u32(3), "", "!reference to a missing name"},
      {"whole columns", area(0, 65535, 1, 2), "", "=B:C"},
      {"whole rows", area(1, 2, 0, 255), "", "=2:3"},
      {"plain area", area(1, 2, 0, 3), "", "=A2:D3"},
      {"ref error", u8(0x2A) + u32(0), "", "=#REF!"},
      {"area error 3-D", u8(0x3D) + std::string(10, '\0'), "", "=#REF!"},
      {"0x44 is PtgRef", u8(0x44) + u16(0) + u16(0xC000), "", "=A1"},
      {"0x64 is PtgRef", u8(0x64) + u16(0) + u16(0xC000), "", "=A1"},
      {"array constant",
       u8(0x60) + std::string(7, '\0'),
       u8(1) + u16(1) + u8(1) + f64(1) + u8(2) + u16(1) + u8(0) + "a" + u8(4) + u8(1) + std::string(7, '\0') + u8(0x10) +
           u8(0x2A) + std::string(7, '\0'),
       "={1,\"a\";TRUE,#N/A}"},
      {"array bad element", u8(0x20) + std::string(7, '\0'), u8(0) + u16(0) + u8(7), "!unknown array constant value"},
      {"array truncated", u8(0x20) + std::string(7, '\0'), u8(0) + u16(0) + u8(1) + "abc", "!truncated formula"},
      {"array too large", u8(0x20) + std::string(7, '\0'), u8(255) + u16(300), "!array constant too large"},
      {"mem area passes over", u8(0x26) + std::string(6, '\0') + a1, u16(1) + std::string(8, '\0'), "=A1"},
      {"PtgExp", u8(0x01) + u16(0) + u16(0) + num(1), "", "!nested shared or array formula reference"},
      {"table", u8(0x02) + u16(0) + u16(0), "", "!what-if data tables"},
      {"natural language", u8(0x18) + u8(0), "", "!natural-language formulas"},
      {"unknown token", u8(0x1A), "", "!unknown formula token"},
      {"token 0", u8(0x00), "", "!unknown formula token"},
      {"truncated ref", u8(0x24) + u16(0), "", "!truncated formula"},
      {"truncated text", u8(0x17) + u8(5) + u8(0) + "ab", "", "!truncated formula"},
      {"unknown error", u8(0x1C) + u8(0x05), "", "!unknown error constant"},
      {"infinite number", u8(0x1F) + f64(std::numeric_limits<double>::infinity()), "", "!invalid number constant"},
      {"no operand", u8(0x03), "", "!malformed formula (operand missing)"},
      {"empty", "", "", "!malformed formula (operand missing)"},
      {"unused operands", num(1) + num(2), "", "!malformed formula (unused operands)"},
      {"too long", std::string(16'385, '\x16'), "", "!formula too long"},
  };
  for (const auto& c : cases) {
    // The trace puts the case's name into a failure message, and since the check is an EXPECT, one
    // failing row does not hide the rows after it.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.rgce, c.extra), c.want);
  }
}

TEST(XlsFormula, RelativeReferences) {
  // RefN: row 0xFFFF with the relative-row bit at base row 5 is row 4; column -1 wraps the same way.
  const std::string refn = u8(0x2C) + u16(0xFFFF) + u16(0x00FF | 0xC000);
  // Worked from the base cell: row 5 + 65535 = 65540, which modulo 65536 is 4, printed as 5;
  // column 3 + 255 = 258, which modulo 256 is 2, printed as C.
  EXPECT_EQ(run(refn, "", 5, 3), "=C5");
  // From the top-left cell the same offset of minus one wraps to the far edge of the old grid, row
  // 65536 and column IV, rather than being an error.
  EXPECT_EQ(run(refn, "", 0, 0), "=IV65536");
  // Absolute parts of RefN stay as stored.
  EXPECT_EQ(run(u8(0x2C) + u16(2) + u16(1), "", 5, 3), "=$B$3");
  // AreaN relative to the cell using it.
  EXPECT_EQ(run(u8(0x2D) + u16(0) + u16(1) + u16(0xC000) + u16(0xC001), "", 9, 2), "=C10:D11");
  // PtgRef keeps stored positions in every mode.
  EXPECT_EQ(run(ref(3, 3), "", 9, 9, Mode::Shared), "=D4");
  // The base cell is irrelevant here, because this token holds a position and not an offset; the
  // dollar signs are a matter of its flags alone.
  EXPECT_EQ(run(ref(3, 3), "", 0, 0, Mode::Name), "=D4");
}

// A defined name reaching into another workbook reads as #REF!, where a cell's formula keeps its
// saved result (the refusal above).
TEST(XlsFormula, NamesIntoOtherWorkbooksAreRefErrors) {
  // Link entry 4 leads to the third workbook link, which is neither the workbook itself nor an
  // add-in.
  const std::string other_cell = u8(0x3A) + u16(4) + u16(0) + u16(0);
  const std::string other_area = u8(0x3B) + u16(4) + u16(0) + u16(1) + u16(0) + u16(1);
  const std::string other_name = u8(0x39) + u16(4) + u32(1);
  EXPECT_EQ(run(other_cell, "", 0, 0, Mode::Name), "=#REF!");
  EXPECT_EQ(run(other_area, "", 0, 0, Mode::Name), "=#REF!");
  EXPECT_EQ(run(other_name, "", 0, 0, Mode::Name), "=#REF!");
  // The error replaces just the operand that reaches outside, so decoding goes on and the addition
  // around it survives.
  EXPECT_EQ(run(other_area + num(1) + u8(0x03), "", 0, 0, Mode::Name), "=#REF!+1");
  // Shared formulas belong to cells, so this mode refuses as cell mode does and the caller can
  // fall back on a saved result.
  EXPECT_EQ(run(other_area, "", 0, 0, Mode::Shared), "!references to other workbooks (external links)");
  // Name mode does not soften damage: index 9 is past the six link entries, and the formula is
  // still refused.
  EXPECT_EQ(run(u8(0x3A) + u16(9) + u16(0) + u16(0), "", 0, 0, Mode::Name), "!reference to a missing sheet link");
}

// The integer plus 255 parentheses make 256 levels, the deepest formula accepted; one more
// parenthesis is refused.
TEST(XlsFormula, NestingLimitAndStackDepth) {
  std::string deep = num(1);
  for (int i = 0; i < 255; ++i) deep += u8(0x15);
  EXPECT_EQ(run(deep).substr(0, 3), "=((");
  EXPECT_EQ(run(deep + u8(0x15)), "!formula nested too deeply");
  std::string wide;
  // Token 0x16 is one byte and pushes a missing argument, so this is 16385 bytes, one of the
  // lengths refused before the operands left over are looked at.
  for (int i = 0; i < 16'385; ++i) wide += u8(0x16);
  EXPECT_EQ(run(wide), "!formula too long");
  std::string many;
  // 5000 integers of three bytes make 15000 bytes, which passes the length limit; the refusal
  // therefore comes from the operands that nothing consumed.
  for (int i = 0; i < 5000; ++i) many += num(1);
  EXPECT_EQ(run(many), "!malformed formula (unused operands)");
}

// The totals guard the table against a lost or doubled row, which the few spot checks below would
// miss. Update them together with the table.
TEST(XlsFormula, FunctionTable) {
  std::size_t rows = 0, varies = 0;
  for (std::uint16_t i = 0; i < 400; ++i) {
    if (auto f = function(i)) {
      ++rows;
      // An empty count marks a function with a varying number of arguments. Such a function needs
      // token 0x22, which states the number; the fixed form 0x21 is refused for it, as the "fixed
      // SUM" case shows.
      if (!f->count) ++varies;
    }
  }
  EXPECT_EQ(rows, 372u);
  EXPECT_EQ(varies, 162u);
  EXPECT_STREQ(function(0)->name, "COUNT");
  EXPECT_STREQ(function(379)->name, "RTD");
  // Number 255 has no row because it marks an add-in call, whose function name comes from the
  // first operand instead.
  EXPECT_EQ(function(255), std::nullopt);
  EXPECT_EQ(function(100)->count, std::nullopt);  // CHOOSE
  EXPECT_EQ(function(65)->count, 3);              // DATE
  // The prefix is matched without regard to case, and the rest is returned in upper case.
  EXPECT_EQ(function_name("_xlfn.iferror"), "IFERROR");
  EXPECT_EQ(function_name("_XLWS.Sort"), "SORT");
  EXPECT_EQ(function_name("MyFunc"), "MYFUNC");
}

TEST(XlsFormula, RandomTokensNeverCrash) {
  // The fixed seed lets a failure be repeated by running the test again.
  std::mt19937 rng(7);
  const Links l = links();
  std::size_t decoded = 0;
  for (int i = 0; i < 20'000; ++i) {
    std::string rgce(rng() % 40, '\0'), extra(rng() % 20, '\0');
    // About a third of the bytes are drawn from 0x15 to 0x17, the parenthesis, missing argument
    // and text tokens, because purely random bytes would seldom get past the first token.
    for (char& c : rgce) c = static_cast<char>(rng() % 3 == 0 ? 0x15 + rng() % 3 : rng());
    for (char& c : extra) c = static_cast<char>(rng());
    auto r = decode(rgce, extra, rng() % 65536, rng() % 256, Mode::Cell, l);
    if (r) {
      ++decoded;
      // A refusal is a fine outcome for noise, but a formula that is accepted must keep the depth
      // limit that later recursive code can rely on.
      EXPECT_LE(r->depth(), max_depth);
    }
  }
  // Without this the test would also pass if every input were refused and the depth check never
  // ran.
  EXPECT_GT(decoded, 0u);
}

}  // namespace
}  // namespace quorvane::xls::formula
