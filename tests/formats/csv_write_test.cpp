// Writing delimited text: range, quoting, delimiters, display text and the read-write round trip.
#include <gtest/gtest.h>

#include <string>

#include "formats/csv/csv.h"

namespace quorvane {
namespace {

// The output, or the error's text when writing failed.
template <class... A>
std::string csv_bytes(const A&... args) {
  auto out = write_csv(args...);
  return out ? out.value() : "failed: " + out.error().text();
}

// The cell's own text value, for writers that need no formatting.
CsvTextFn raw(const Sheet& sheet) {
  return [&sheet](std::uint32_t row, std::uint32_t col) {
    const Value* v = sheet.value_ref(row, col);
    return v ? v->display() : std::string();
  };
}

TEST(CsvWrite, EmptySheetGivesNoBytes) {
  Sheet sheet("Sheet1");
  EXPECT_EQ(csv_bytes(sheet, ',', raw(sheet)), "");
  Workbook book;
  EXPECT_EQ(csv_bytes(book, book.sheet(0), 0), "");
}

// The text starts at A1: rows above and columns left of the used range are empty fields, so each
// cell keeps its row and column; nothing is written past the used range.
TEST(CsvWrite, FromA1ToTheEndOfTheUsedRange) {
  Sheet sheet("Sheet1");
  sheet.set_cell(2, 2, Cell(Value::text("x")));
  EXPECT_EQ(csv_bytes(sheet, ',', raw(sheet)), ",,\r\n,,\r\n,,x\r\n");
  sheet.set_cell(3, 4, Cell(Value::text("y")));
  EXPECT_EQ(csv_bytes(sheet, ',', raw(sheet)), ",,,,\r\n,,,,\r\n,,x,,\r\n,,,,y\r\n");
}

TEST(CsvWrite, Quoting) {
  struct Case {
    std::string text;
    std::uint8_t delimiter;
    std::string bytes;
  };
  const Case cases[] = {
      {"a\"b", ',', "\"a\"\"b\"\r\n"},
      {"a,b", ',', "\"a,b\"\r\n"},
      {"a,b", 0, "\"a,b\"\r\n"},
      {"a;b", ',', "a;b\r\n"},
      {"a;b", ';', "\"a;b\"\r\n"},
      {"a\tb", '\t', "\"a\tb\"\r\n"},
      {"a\rb", ',', "\"a\rb\"\r\n"},
      {"a\nb", ',', "\"a\nb\"\r\n"},
      {"a\xC2\xA7" "b", 0xA7, "\"a\xC2\xA7" "b\"\r\n"},
      {"\xC3\xA9", ',', "\xC3\xA9\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Sheet sheet("Sheet1");
    sheet.set_cell(0, 0, Cell(Value::text(c.text)));
    EXPECT_EQ(csv_bytes(sheet, c.delimiter, raw(sheet)), c.bytes);
  }
}

TEST(CsvWrite, DelimitersAndTheTextFunction) {
  Sheet sheet("Sheet1");
  sheet.set_cell(1, 1, Cell(Value::number(1)));
  sheet.set_cell(2, 2, Cell(Value::number(2)));
  auto where = [](std::uint32_t row, std::uint32_t col) { return std::to_string(row) + ":" + std::to_string(col); };
  // Every field from A1 on is asked of the text function.
  EXPECT_EQ(csv_bytes(sheet, 0, where), "0:0,0:1,0:2\r\n1:0,1:1,1:2\r\n2:0,2:1,2:2\r\n");
  EXPECT_EQ(csv_bytes(sheet, '\t', where), "0:0\t0:1\t0:2\r\n1:0\t1:1\t1:2\r\n2:0\t2:1\t2:2\r\n");
  EXPECT_EQ(csv_bytes(sheet, 0xA7, where),
            "0:0\xC2\xA7" "0:1\xC2\xA7" "0:2\r\n1:0\xC2\xA7" "1:1\xC2\xA7" "1:2\r\n2:0\xC2\xA7" "2:1\xC2\xA7" "2:2\r\n");
}

TEST(CsvWrite, DefaultTextIsTheDisplayedValue) {
  Workbook book;
  Sheet* sheet = book.sheet_mut(0);
  const StyleId percent = book.styles.derive(0, [](Style& s) { s.num_fmt = NumFmt("0%"); });
  sheet->set_cell(0, 0, Cell(Value::number(0.5), percent));
  sheet->set_cell(0, 1, Cell(Value::boolean(true)));
  sheet->set_cell(0, 2, Cell(Value::error(CellError::NA)));
  sheet->set_cell(0, 3, Cell(Value::text("t")));
  sheet->set_cell(0, 5, Cell(Value::number(1.25)));
  EXPECT_EQ(csv_bytes(book, book.sheet(0), 0), "50%,TRUE,#N/A,t,,1.25\r\n");
}

TEST(CsvWrite, RoundTripKeepsTheDelimiter) {
  auto read = read_csv("a;b;c\n1;2;3\n", {});
  ASSERT_TRUE(read);
  const Workbook& book = read.value().first;
  ASSERT_TRUE(book.csv_delimiter);
  EXPECT_EQ(csv_bytes(book, book.sheet(0), *book.csv_delimiter), "a;b;c\r\n1;2;3\r\n");
  EXPECT_EQ(csv_bytes(book, book.sheet(0), ','), "a,b,c\r\n1,2,3\r\n");
}

TEST(CsvWrite, OutputPastTheCapFails) {
  Sheet sheet("Sheet1");
  sheet.set_cell(0, 0, Cell(Value::text("a")));
  sheet.set_cell(CellRef::max_row, CellRef::max_col, Cell(Value::text("z")));
  std::uint64_t calls = 0;
  auto count = [&calls](std::uint32_t, std::uint32_t) {
    ++calls;
    return std::string();
  };
  EXPECT_EQ(csv_bytes(sheet, ',', CsvTextFn(count)),
            "failed: the file is too large: delimited text longer than 1,073,741,824 bytes (1 GiB) cannot be "
            "written");
  EXPECT_EQ(calls, 0u);
}

TEST(CsvWrite, RoundTripOfAwkwardTexts) {
  Sheet sheet("Sheet1");
  const std::string texts[] = {"a\"b", "x,y", "\"\"", "line\r\nbreak", "'", "  "};
  for (std::uint32_t i = 0; i < std::size(texts); ++i) sheet.set_cell(0, i, Cell(Value::text(texts[i])));
  CsvOptions options;
  options.typed = false;
  options.delimiter = ',';
  auto read = read_csv(csv_bytes(sheet, ',', raw(sheet)), options);
  ASSERT_TRUE(read);
  for (std::uint32_t i = 0; i < std::size(texts); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_EQ(read.value().first.sheet(0).value(0, i), Value::text(texts[i]));
  }
}

// A field function appends to a field that comes empty for every cell; the writer quotes what
// holds the delimiter (one byte or a multi-byte character), a quote, CR or LF.
TEST(CsvWrite, FieldFunctionAppendsToAnEmptyField) {
  Sheet sheet("Sheet1");
  const char* texts[] = {"plain", "a,b", "say \"hi\"", "cr\rlf\n", "x\xC2\xA7y", ""};
  for (std::uint32_t c = 0; c < 6; ++c) sheet.set_value(0, c, Value::text(texts[c]));
  const CsvFieldFn field = [&](std::string& out, std::uint32_t row, std::uint32_t col) {
    EXPECT_TRUE(out.empty());
    const Value* v = sheet.value_ref(row, col);
    if (v) out += v->display();
  };
  EXPECT_EQ(csv_bytes(sheet, ',', field), "plain,\"a,b\",\"say \"\"hi\"\"\",\"cr\rlf\n\",x\xC2\xA7y,\r\n");
  EXPECT_EQ(csv_bytes(sheet, 0xA7, field),
            "plain\xC2\xA7" "a,b\xC2\xA7\"say \"\"hi\"\"\"\xC2\xA7\"cr\rlf\n\"\xC2\xA7\"x\xC2\xA7y\"\xC2\xA7\r\n");
}

// Handed to a sink, a large sheet comes in pieces that join into the text written whole; a
// failing sink ends the writing with its error.
TEST(CsvWrite, SinkGetsTheSameTextInPieces) {
  Sheet sheet("Sheet1");
  for (std::uint32_t r = 0; r < 120'000; ++r) {
    sheet.set_value(r, 0, Value::number(r * 0.5));
    sheet.set_value(r, 2, Value::text(r % 3 ? "plain text" : "with, comma"));
  }
  const std::string whole = csv_bytes(sheet, ',', raw(sheet));
  ASSERT_GT(whole.size(), std::size_t{2} << 20);
  const CsvFieldFn field = [&](std::string& out, std::uint32_t row, std::uint32_t col) {
    const Value* v = sheet.value_ref(row, col);
    if (v) out += v->display();
  };
  std::string joined;
  std::size_t pieces = 0;
  auto size = write_csv(sheet, ',', field, [&](std::string_view piece) -> Result<void, IoError> {
    joined += piece;
    ++pieces;
    return {};
  });
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, whole.size());
  EXPECT_GT(pieces, 1u);
  EXPECT_TRUE(joined == whole);
  auto failed = write_csv(sheet, ',', field,
                          [](std::string_view) -> Result<void, IoError> { return Err{IoError::invalid("disk full")}; });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind, IoError::Invalid);
}

}  // namespace
}  // namespace quorvane
