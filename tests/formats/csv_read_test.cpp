// Reading delimited text: decoding, delimiter detection, splitting, typed fields and limits.
#include <gtest/gtest.h>

#include <string>

#include "core/cell_ref.h"
#include "core/text.h"
#include "formats/csv/csv.h"

namespace quorvane {
namespace {

using namespace std::string_literals;

// "A1=a|B3=x": every stored cell in row-major order with its value's display text.
std::string dump(const Sheet& sheet) {
  std::string out;
  for (const auto& [at, cell] : sheet.cells.iter()) {
    if (!out.empty()) out += '|';
    out += at.a1() + "=" + cell->value.display();
  }
  return out;
}

Workbook read_ok(std::string_view bytes, CsvOptions options = {}) {
  auto read = read_csv(bytes, options);
  EXPECT_TRUE(read) << (read ? "" : read.error().text());
  if (!read) return Workbook();
  return std::move(read.value().first);
}

TEST(CsvDecode, ByteOrderMarksUtf8AndWindows1252) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF" "a,b", "a,b"},
      {"\xEF\xBB\xBF" "a\xFF", "a\xEF\xBF\xBD"},
      {"\xFF\xFE" "a\0,\0\xAC\x20\n\0"s, "a,\xE2\x82\xAC\n"},
      {"\xFE\xFF" "\0a\0,\x20\xAC\0\n"s, "a,\xE2\x82\xAC\n"},
      {"\xFF\xFE" "a\0b"s, "a"},                                   // odd last byte ignored
      {"\xFF\xFE" "\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80"},        // surrogate pair
      {"\xFF\xFE" "\x3D\xD8" "a\0"s, "\xEF\xBF\xBD" "a"},          // high surrogate, then a unit
      {"\xFF\xFE" "\x3D\xD8"s, "\xEF\xBF\xBD"},                   // high surrogate at the end
      {"\xFF\xFE" "\x00\xDE"s, "\xEF\xBF\xBD"},                   // lone low surrogate
      {"caf\xC3\xA9", "caf\xC3\xA9"},                              // valid UTF-8 as it is
      {"\x80", "\xE2\x82\xAC"},                                    // euro sign
      {"caf\xE9", "caf\xC3\xA9"},
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined bytes
      {"\x9F\xA0", "\xC5\xB8\xC2\xA0"},
      {"\xFF", "\xC3\xBF"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(decode_text(c.bytes), c.text);
  }
}

TEST(CsvRead, Utf16ReadsLikeUtf8) {
  const std::string utf8 = "x;\xE2\x82\xAC\r\n1;2\r\n";
  const std::string le = "\xFF\xFE" "x\0;\0\xAC\x20\r\0\n\0" "1\0;\0" "2\0\r\0\n\0"s;
  const std::string be = "\xFE\xFF" "\0x\0;\x20\xAC\0\r\0\n" "\0" "1\0;\0" "2\0\r\0\n"s;
  const std::string want = dump(read_ok(utf8).sheet(0));
  EXPECT_EQ(want, "A1=x|B1=\xE2\x82\xAC|A2=1|B2=2");
  EXPECT_EQ(dump(read_ok(le).sheet(0)), want);
  EXPECT_EQ(dump(read_ok(be).sheet(0)), want);
  EXPECT_EQ(dump(read_ok("\x80;x\n").sheet(0)), "A1=\xE2\x82\xAC|B1=x");
}

TEST(CsvDetect, Candidates) {
  struct Case {
    std::string text;
    char quote;
    char want;
  };
  const Case cases[] = {
      {"a;b;c,d\n1;2;3,4\n", 0, ';'},        // two semicolons and one comma per line
      {"a;b,c\n", 0, ','},                    // tie: the comma comes first
      {"Title\na;b;c\n1;2;3\n", 0, ','},      // a title line puts every minimum at 0
      {"a\tb\tc\n1\t2\t3", 0, '\t'},
      {"\"a,b,c\";d\n\"e,f\";g\n", 0, ';'},   // delimiters inside quotes are not counted
      {"a;b\n\"x\ny\";c\n", 0, ';'},          // a multi-line quoted field is one line
      {"a;b\n\n\r\n\r\rc;d\n", 0, ';'},       // blank lines are not sampled
      {"a;b;c,d\n1;2;3,4,5,6\n", 0, ';'},   // the greater minimum wins over a greater total
      {"a;b;c,d\n1;2,3,4,5\n", 0, ','},     // equal minimums: the greater total wins
      {"a,b,;c\n", ',', ';'},                 // the quote option toggles and is never counted
      {"a,b\n", ',', ','},                    // nothing qualifies: comma
      {"", 0, ','},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(detect_delimiter(c.text, static_cast<std::uint8_t>(c.quote)), static_cast<std::uint8_t>(c.want));
  }
}

TEST(CsvDetect, StopsAfterTwentyLines) {
  // Twenty semicolon lines, then comma lines: only the first twenty are sampled.
  std::string text;
  for (int i = 0; i < 20; ++i) text += "a;b\n";
  for (int i = 0; i < 30; ++i) text += "a,b,c,d\n";
  EXPECT_EQ(detect_delimiter(text, 0), ';');
}

TEST(CsvRead, DelimiterEqualToQuoteFails) {
  CsvOptions given;
  given.delimiter = '"';
  CsvOptions comma_quote;
  comma_quote.quote = ',';
  for (const auto& [bytes, options] : {std::pair{"a\"b\n", given}, std::pair{"a,b\n", comma_quote}}) {
    SCOPED_TRACE(bytes);
    auto read = read_csv(bytes, options);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text(), "the file is not a valid spreadsheet: the delimiter and quote character must differ");
  }
}

TEST(CsvRead, Splitting) {
  struct Case {
    std::string text;
    std::string cells;
  };
  const Case cases[] = {
      {"a,b", "A1=a|B1=b"},
      {"a,b\r\n", "A1=a|B1=b"},
      {"a,\n", "A1=a"},
      {"a\n\nb\n", "A1=a|A3=b"},
      {"a\n\r\nb", "A1=a|A3=b"},
      {"a\rb", "A1=a|A2=b"},
      {"a\r\rb", "A1=a|A3=b"},
      {"\"ab\"cd,e", "A1=abcd|B1=e"},
      {"\"ab\"c\"d", "A1=abc\"d"},
      {"\"\"\nx", "A2=x"},
      {"\"\"\"\"", "A1=\""},
      {"\"\"\",x\ny", "A1=\",x\ny"},
      {"\"a\r\nb\",c", "A1=a\r\nb|B1=c"},
      {"\"a,b\",c", "A1=a,b|B1=c"},
      {"x\"y\",z", "A1=x\"y\"|B1=z"},
      {"a,\"b", "A1=a|B1=b"},
      {",,c", "C1=c"},
      {"", ""},
      {"\n\n", ""},
      {"a,b,", "A1=a|B1=b"},
      {"a,b,\nc", "A1=a|B1=b|A2=c"},
      {",", ""},
      {"\"a\"\"b\"c,d", "A1=a\"bc|B1=d"},
      {"\"a\"\"b", "A1=a\"b"},
      {"\"a\"\"\"\"b\"\r\nc", "A1=a\"\"b|A2=c"},
      {"\"a\"\n", "A1=a"},
      {"\"a\"", "A1=a"},
      {"\"", ""},
      {"\"\"\"", "A1=\""},
      {"caf\xC3\xA9,\xE2\x82\xAC\"x\"\n\"\xF0\x9F\x98\x80\",y", "A1=caf\xC3\xA9|B1=\xE2\x82\xAC\"x\"|A2=\xF0\x9F\x98\x80|B2=y"},
  };
  CsvOptions options;
  options.delimiter = ',';
  options.typed = false;
  // The same table with a delimiter and quote of two bytes each, which are split character by
  // character rather than byte by byte: both ways must agree.
  const auto wide = [](std::string s) {
    std::string out;
    for (char c : s) out += c == ',' ? "\xC2\xA7"s : c == '"' ? "\xC2\xA4"s : std::string(1, c);
    return out;
  };
  CsvOptions wide_options;
  wide_options.delimiter = 0xA7;
  wide_options.quote = 0xA4;
  wide_options.typed = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Workbook book = read_ok(c.text, options);
    ASSERT_EQ(book.sheets.size(), 1u);
    EXPECT_EQ(book.sheet(0).name, "Sheet1");
    EXPECT_EQ(dump(book.sheet(0)), c.cells);
    EXPECT_EQ(dump(read_ok(wide(c.text), wide_options).sheet(0)), wide(c.cells));
  }
}

// A quote that takes in line breaks and does not close its field where the field ends (never, or
// with more text after it) has most likely joined lines by mistake: the report tells it, once. A
// field that spans lines between its quotes is no such quote.
TEST(CsvRead, AStrayQuoteJoiningLinesIsTold) {
  std::string long_text;
  for (int i = 1; i <= 1001; ++i) long_text += std::to_string(i) + (i == 10 ? ",\"ten\n" : ",v\n");
  struct Case {
    std::string text;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {long_text, {"a quote opened on line 10 does not close its field, so lines 10 to 1001 were read as one row"}},
      {"a,\"b\nc\"d,e\nf,\"g\nh", {"a quote opened on line 1 does not close its field, so lines 1 to 2 were read as "
                                     "one row (and 1 more such quote)"}},
      {"\"a\r\nb\",c\nd,\"e\"f", {}},
      {"x,\"y", {}},
  };
  CsvOptions options;
  options.delimiter = ',';
  CsvOptions wide_options;
  wide_options.delimiter = 0xA7;
  wide_options.quote = 0xA4;
  const auto wide = [](std::string s) {
    std::string out;
    for (char c : s) out += c == ',' ? "\xC2\xA7"s : c == '"' ? "\xC2\xA4"s : std::string(1, c);
    return out;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    auto read = read_csv(c.text, options);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->second.warnings(), c.warnings);
    auto read_wide = read_csv(wide(c.text), wide_options);
    ASSERT_TRUE(read_wide);
    EXPECT_EQ(read_wide->second.warnings(), c.warnings);
  }
}

TEST(CsvRead, HighByteDelimiterAndQuote) {
  CsvOptions options;
  options.delimiter = 0xA7;  // the section sign, U+00A7
  options.quote = '\'';
  options.typed = false;
  Workbook book = read_ok("a\xC2\xA7'b\xC2\xA7''c'\xC2\xA7\xC3\xA7", options);
  EXPECT_EQ(dump(book.sheet(0)), "A1=a|B1=b\xC2\xA7'c|C1=\xC3\xA7");
  EXPECT_EQ(book.csv_delimiter, std::optional<std::uint8_t>(0xA7));
}

TEST(CsvRead, TypedFields) {
  Workbook typed = read_ok("TRUE,#N/A,'abc,=1+2, \n");
  const Sheet& s = typed.sheet(0);
  EXPECT_EQ(s.value(0, 0), Value::boolean(true));
  EXPECT_EQ(s.value(0, 1), Value::error(CellError::NA));
  EXPECT_EQ(s.value(0, 2), Value::text("abc"));
  ASSERT_NE(s.cell(0, 3), nullptr);
  EXPECT_EQ(s.cell(0, 3)->formula, nullptr);
  EXPECT_EQ(s.value(0, 4), Value::text(" "));

  CsvOptions plain;
  plain.typed = false;
  Workbook text = read_ok("TRUE,#N/A,'abc\n", plain);
  EXPECT_EQ(text.sheet(0).value(0, 0), Value::text("TRUE"));
  EXPECT_EQ(text.sheet(0).value(0, 1), Value::text("#N/A"));
  EXPECT_EQ(text.sheet(0).value(0, 2), Value::text("'abc"));
}

TEST(CsvRead, ImpliedFormatsInternedOnce) {
  Workbook book = read_ok("\"1,000\"\n\"2,000\"\n7\n");
  const Sheet& s = book.sheet(0);
  EXPECT_EQ(s.value(0, 0), Value::number(1000));
  EXPECT_EQ(s.value(1, 0), Value::number(2000));
  const StyleId style = s.cell(0, 0)->style;
  EXPECT_NE(style, 0u);
  EXPECT_EQ(s.cell(1, 0)->style, style);
  EXPECT_EQ(s.cell(2, 0)->style, 0u);
  EXPECT_EQ(book.styles.get(style).num_fmt.text(), "#,##0");
}

TEST(CsvRead, WorkbookFields) {
  CsvOptions options;
  options.date_system = DateSystem::D1904;
  auto read = read_csv("a;b;c\n1;2;3\n", options);
  ASSERT_TRUE(read);
  const auto& [book, report] = read.value();
  EXPECT_EQ(book.csv_delimiter, std::optional<std::uint8_t>(';'));
  EXPECT_EQ(book.date_system, DateSystem::D1904);
  EXPECT_TRUE(report.warnings().empty());
  EXPECT_EQ(dump(book.sheet(0)), "A1=a|B1=b|C1=c|A2=1|B2=2|C2=3");
}

TEST(CsvRead, RowsPastTheGridAreDroppedWithAWarning) {
  std::string text;
  text.reserve(2 * (Sheet::row_limit + 3));
  for (std::uint32_t i = 0; i < Sheet::row_limit; ++i) text += "x\n";
  text += "y\n\nz";
  auto read = read_csv(text, {});
  ASSERT_TRUE(read);
  const auto& [book, report] = read.value();
  EXPECT_EQ(book.sheet(0).cells.len(), Sheet::row_limit);
  EXPECT_EQ(book.sheet(0).value(CellRef::max_row, 0), Value::text("x"));
  EXPECT_EQ(report.warnings(), std::vector<std::string>{"left out 3 rows past row 1,048,576"});
}

TEST(CsvRead, FieldsPastTheGridAreDroppedWithAWarning) {
  std::string wide;
  for (std::uint32_t i = 0; i < Sheet::col_limit + 1; ++i) wide += "1,";
  wide += "2\n3\n";
  auto read = read_csv(wide, {});
  ASSERT_TRUE(read);
  const auto& [book, report] = read.value();
  EXPECT_EQ(book.sheet(0).value(0, CellRef::max_col), Value::number(1));
  EXPECT_EQ(book.sheet(0).value(1, 0), Value::number(3));
  EXPECT_EQ(book.sheet(0).cells.len(), Sheet::col_limit + 1);
  EXPECT_EQ(report.warnings(), std::vector<std::string>{"left out 2 columns past column 16,384"});
}

// A field longer than a cell holds is cut to 32,767 characters (counted as characters, not bytes)
// and stays text, with a warning naming its cell; one that fits is kept whole. A quote that never
// closes takes in the rest of the file: that field is cut too.
TEST(CsvRead, FieldsLongerThanACellHoldsAreCut) {
  const std::string limit(32'767, '7');
  std::string two_byte;  // 20,000 characters in 40,000 bytes: it fits
  for (int i = 0; i < 20'000; ++i) two_byte += "\xC3\xA9";
  std::string unclosed = "\"head";
  for (int i = 0; i < 20'000; ++i) unclosed += "\nrow " + std::to_string(i) + ",x";
  struct Case {
    const char* label;
    std::string text;
    std::vector<std::pair<std::string, std::size_t>> lengths;  // cell, characters kept
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"at the limit", limit + "," + two_byte, {{"A1", 32'767}, {"B1", 20'000}}, {}},
      {"one past it", "a\n" + limit + "8", {{"A1", 1}, {"A2", 32'767}},
       {"the text of A2 (32768 characters) was cut to the 32,767 characters a cell holds"}},
      {"digits stay text", "1," + std::string(40'000, '9') + "," + std::string(40'000, 'x') + "," + limit + "99\n2",
       {{"B1", 32'767}, {"C1", 32'767}, {"D1", 32'767}, {"A2", 1}},
       {"the texts of 3 cells (B1, C1, D1; the longest 40000 characters) were cut to the 32,767 characters a cell "
        "holds"}},
      {"an unclosed quote", unclosed, {{"A1", 32'767}},
       {"a quote opened on line 1 does not close its field, so lines 1 to 20001 were read as one row",
        "the text of A1 (" + std::to_string(unclosed.size() - 1) + " characters) was cut to the 32,767 characters a "
        "cell holds"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const bool typed : {true, false}) {
      CsvOptions options;
      options.typed = typed;
      auto read = read_csv(c.text, options);
      ASSERT_TRUE(read);
      const Sheet& sheet = read->first.sheet(0);
      for (const auto& [cell, chars] : c.lengths) {
        const Value v = sheet.value(CellRef::parse(cell)->row, CellRef::parse(cell)->col);
        ASSERT_TRUE(v.is_text() || chars == 1) << cell;
        if (v.is_text()) EXPECT_EQ(utf8_length(v.as_text()), chars) << cell;
      }
      EXPECT_EQ(read->second.warnings(), c.warnings);
    }
  }
}

TEST(CsvRead, TooLargeInputFails) {
  const std::string bytes(csv_max_bytes + 1, 'a');
  auto read = read_csv(bytes, {});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(),
            "the file is too large: delimited text of 268435457 bytes is larger than the 268,435,456 bytes "
            "(256 MiB) that can be read");
}

}  // namespace
}  // namespace quorvane
