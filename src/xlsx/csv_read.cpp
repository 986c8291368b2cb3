// Reading delimited text: delimiter detection, splitting into records and fields, storing cells.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/typed_input.h"
#include "xlsx/csv.h"

namespace quorvane {
namespace {

// Turns delimited text into a workbook of one sheet. read_csv checks the size, decodes the bytes
// and settles the quote and delimiter; split then walks the text by character and passes each
// field and record end to a Loader. The Loader tracks the current row and column, stores the cells
// and counts what falls outside the sheet, which report turns into warnings once split is done. It
// holds references to the options, sheet and style table, so these must outlive it and stay in
// place meanwhile.
constexpr char32_t not_a_byte = 0x100;  // stands for every character above U+00FF

struct Char {
  char32_t cp;  // U+0000..U+00FF exactly, else not_a_byte
  std::size_t len;
};

// The character at `pos` of decoded (well-formed) text. Only characters up to U+00FF can equal
// a delimiter or quote byte, so larger ones are not decoded.
inline Char char_at(std::string_view s, std::size_t pos) {
  // Needs pos < s.size(); the length returned is then at least 1, so callers' loops always
  // advance.
  auto b = static_cast<unsigned char>(s[pos]);
  if (b < 0x80) return {b, 1};
  std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  if (pos + len > s.size()) len = s.size() - pos;  // cannot happen for decoded text; stay in bounds
  // Lead bytes up to C3 cover the characters through U+00FF: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
  if (len == 2 && b <= 0xC3) {
    auto c = static_cast<unsigned char>(s[pos + 1]);
    return {static_cast<char32_t>(((b & 0x1F) << 6) | (c & 0x3F)), 2};
  }
  return {not_a_byte, len};
}

constexpr std::size_t detect_max_chars = 65'536;
constexpr std::size_t detect_max_lines = 20;

std::string count_text(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

class Loader {
 public:
  Loader(const CsvOptions& options, Sheet& sheet, StyleTable& styles)
      : options_(options), sheet_(sheet), styles_(styles) {}

  // False when the cell limit is reached.
  bool field(std::string& text) {
    // A field outside the sheet is still counted in col_, so that record can tell how far the row
    // ran over; it is not a failure.
    if (col_ >= Sheet::col_limit || row_ >= Sheet::row_limit) {
      ++col_;
      return true;
    }
    const std::uint32_t col = col_++;
    // An empty field takes up its column but stores no cell and does not count toward the cell
    // limit.
    if (text.empty()) return true;
    if (++cells_ > csv_max_cells) return false;
    if (!options_.typed) {
      sheet_.cells.set(row_, col, Cell(Value::text(std::move(text))));
      return true;
    }
    Parsed parsed = parse_input(text, options_.date_system);
    StyleId style = parsed.format ? style_for(*parsed.format) : 0;
    sheet_.cells.set(row_, col, Cell(std::move(parsed.value), style));
    return true;
  }

  void record() {
    if (row_ >= Sheet::row_limit) {
      ++rows_dropped_;
    } else if (col_ > Sheet::col_limit) {
      // Keeps the widest overrun, not a sum: records 2 and 5 columns too wide report 5.
      cols_dropped_ = std::max<std::uint64_t>(cols_dropped_, col_ - Sheet::col_limit);
    }
    // row_ stops at the limit, so each further record adds one to rows_dropped_.
    if (row_ < Sheet::row_limit) ++row_;
    col_ = 0;
  }

  std::uint32_t fields_in_record() const { return col_; }

  void report(ReadReport& report) const {
    if (rows_dropped_ > 0)
      report.warn("left out " + count_text(rows_dropped_, "row", "rows") + " past row 1,048,576");
    if (cols_dropped_ > 0)
      report.warn("left out " + count_text(cols_dropped_, "column", "columns") + " past column 16,384");
  }

 private:
  // Each distinct implied code is interned once per read.
  StyleId style_for(std::string_view code) {
    for (const auto& [text, id] : cache_)
      if (text == code) return id;
    StyleId id = styles_.derive(0, [&](Style& s) { s.num_fmt = NumFmt(code); });
    cache_.emplace_back(std::string(code), id);
    return id;
  }

  const CsvOptions& options_;
  Sheet& sheet_;
  StyleTable& styles_;
  std::vector<std::pair<std::string, StyleId>> cache_;
  std::uint32_t row_ = 0;
  std::uint32_t col_ = 0;
  std::uint64_t cells_ = 0;
  std::uint64_t rows_dropped_ = 0;
  std::uint64_t cols_dropped_ = 0;
};

// Splits the text and hands each field and record end to the loader. False when the loader
// refused a cell.
bool split(std::string_view text, char32_t delim, char32_t quote, Loader& load) {
  std::string field;
  bool in_quotes = false;
  // Set once a quote has opened the field, so that a lone "" at the end of the text still counts
  // as a record.
  bool opened = false;
  auto end_field = [&] {
    bool ok = load.field(field);
    // The loader may have moved the string away, so it is cleared before reuse.
    field.clear();
    in_quotes = false;
    opened = false;
    return ok;
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    const Char ch = char_at(text, pos);
    const std::size_t at = pos;
    pos += ch.len;
    if (in_quotes) {
      if (ch.cp == quote) {
        // A doubled quote inside quotes stands for one: "a""b" reads as a"b.
        if (pos < text.size() && char_at(text, pos).cp == quote) {
          field.append(text.substr(at, ch.len));
          pos += ch.len;
        } else {
          in_quotes = false;
        }
      } else {
        field.append(text.substr(at, ch.len));
      }
      continue;
    }
    // A quote opens quoting only at the start of a field; in ab"c it is plain text.
    if (ch.cp == quote && field.empty() && !opened) {
      opened = true;
      in_quotes = true;
    } else if (ch.cp == delim) {
      if (!end_field()) return false;
    } else if (ch.cp == '\n' || ch.cp == '\r') {
      if (!end_field()) return false;
      load.record();
      // CR LF ends one record, not two. A blank line still ends a record and so leaves an empty
      // row.
      if (ch.cp == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    } else {
      field.append(text.substr(at, ch.len));
    }
  }
  // Ends a last record that has no line end. "a," still gets its empty second field, while text
  // ending in a line feed gains no extra row.
  if (!field.empty() || load.fields_in_record() > 0 || opened) {
    if (!end_field()) return false;
    load.record();
  }
  return true;
}

}  // namespace

// Counts each candidate outside quotes per non-blank line, over at most 20 lines or 65,536
// characters. The highest minimum wins, then the highest total, then the earlier candidate. For
// the lines "a;b,c" and "1;2" the comma has minimum 0 and the semicolon 1, so the semicolon is
// chosen.
std::uint8_t detect_delimiter(std::string_view text, std::uint8_t quote_byte) {
  const char32_t quote = quote_byte == 0 ? U'"' : quote_byte;
  std::uint8_t best = ',';
  bool have_best = false;
  std::uint64_t best_min = 0;
  std::uint64_t best_total = 0;
  for (std::uint8_t cand : {std::uint8_t(','), std::uint8_t(';'), std::uint8_t('\t')}) {
    std::vector<std::uint64_t> counts;
    bool in_quotes = false;
    bool blank = true;
    std::uint64_t count = 0;
    std::size_t pos = 0;
    std::size_t chars = 0;
    while (pos < text.size() && chars < detect_max_chars && counts.size() < detect_max_lines) {
      const Char ch = char_at(text, pos);
      pos += ch.len;
      ++chars;
      if (ch.cp == '\n' && !in_quotes) {
        if (!blank) counts.push_back(count);
        count = 0;
        blank = true;
        continue;
      }
      if (ch.cp != '\r') blank = false;
      if (ch.cp == quote) {
        // A doubled quote flips this twice and so leaves the state as it was.
        in_quotes = !in_quotes;
      } else if (ch.cp == cand && !in_quotes) {
        ++count;
      }
    }
    if (!blank) counts.push_back(count);
    if (counts.empty()) continue;
    std::uint64_t min = counts[0];
    std::uint64_t total = 0;
    for (auto c : counts) {
      min = std::min(min, c);
      total += c;
    }
    // A candidate missing from even one counted line is ruled out; if all are, the comma stands.
    if (min == 0) continue;
    if (!have_best || min > best_min || (min == best_min && total > best_total)) {
      best = cand;
      have_best = true;
      best_min = min;
      best_total = total;
    }
  }
  return best;
}

Result<std::pair<Workbook, ReadReport>, IoError> read_csv(std::string_view bytes, const CsvOptions& options) {
  if (bytes.size() > csv_max_bytes)
    return Err{IoError::too_large("delimited text of " + std::to_string(bytes.size()) +
                                  " bytes is larger than the 268,435,456 bytes (256 MiB) that can be read")};
  const std::string text = decode_text(bytes);
  const std::uint8_t quote = options.quote == 0 ? '"' : options.quote;
  const std::uint8_t delim = options.delimiter == 0 ? detect_delimiter(text, quote) : options.delimiter;
  // Checked after detection, since the comma fallback can itself equal the chosen quote.
  if (delim == quote) return Err{IoError::invalid("the delimiter and quote character must differ")};

  Workbook book;
  book.date_system = options.date_system;
  book.csv_delimiter = delim;
  Sheet sheet("Sheet1");
  Loader load(options, sheet, book.styles);
  if (!split(text, delim, quote, load))
    return Err{IoError::too_large("delimited text holding more than 16,000,000 cells cannot be read")};
  ReadReport report;
  load.report(report);
  book.sheets.clear();
  // The sheet is moved only now, because the loader wrote through a reference to it.
  book.sheets.push_back(Workbook::share(std::move(sheet)));
  book.active_sheet = 0;
  return std::pair<Workbook, ReadReport>(std::move(book), std::move(report));
}

}  // namespace quorvane
