// Reading delimited text: delimiter detection, splitting into records and fields, storing cells.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/typed_input.h"
#include "formats/csv/csv.h"
#include "formats/xlsx/cells/inline_text_pool.h"
#include "model/cell_texts.h"

namespace quorvane {
namespace {

constexpr char32_t not_a_byte = 0x100;  // stands for every character above U+00FF

struct Char {
  char32_t cp;  // U+0000..U+00FF exactly, else not_a_byte
  std::size_t len;
};

// The character at `pos` of decoded (well-formed) text. Only characters up to U+00FF can equal
// a delimiter or quote byte, so larger ones are not decoded.
inline Char char_at(std::string_view s, std::size_t pos) {
  auto b = static_cast<unsigned char>(s[pos]);
  if (b < 0x80) return {b, 1};
  std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  if (pos + len > s.size()) len = s.size() - pos;  // cannot happen for decoded text; stay in bounds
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

// Takes the fields of each record in turn and stores each record as one row, at its final size.
class Loader {
 public:
  Loader(const CsvOptions& options, Sheet& sheet, StyleTable& styles)
      : options_(options), sheet_(sheet), styles_(styles) {}

  // False when the cell limit is reached. The text is only looked at during the call.
  bool field(std::string_view text) {
    if (col_ >= Sheet::col_limit || row_ >= Sheet::row_limit) {
      ++col_;
      return true;
    }
    const std::uint32_t col = col_++;
    if (text.empty()) return true;
    if (++cells_ > csv_max_cells) return false;
    // The cell is made where it is kept: a value moved from cell to entry to row costs more
    // than the typing of most fields.
    CellEntry& entry = row_cells_.emplace_back();
    entry.col = col;
    // A field longer than a cell holds (a quote that never closed takes in the rest of the file)
    // is cut to it, and stays text: no number or date is that long.
    if (const auto kept = cut_cell_text(text)) {
      cut_.add(CellRef{row_, col}, utf16_length(text));
      entry.cell.value = Value::text(kept_text(*kept, col));
      return true;
    }
    if (!options_.typed) {
      entry.cell.value = Value::text(kept_text(text, col));
      return true;
    }
    const QuickInput quick = quick_input(text);
    switch (quick.kind) {
      case QuickInput::Kind::Number: entry.cell.value = Value::number(quick.number); return true;
      case QuickInput::Kind::Boolean: entry.cell.value = Value::boolean(quick.number != 0); return true;
      case QuickInput::Kind::Text: entry.cell.value = Value::text(kept_text(text, col)); return true;
      case QuickInput::Kind::Undecided: break;
    }
    std::optional<Parsed> parsed = parse_input_rules(text, options_.date_system);
    if (!parsed) {
      entry.cell.value = Value::text(kept_text(text, col));
      return true;
    }
    entry.cell.value = std::move(parsed->value);
    if (parsed->format) entry.cell.style = style_for(*parsed->format);
    return true;
  }

  void record() {
    if (row_ >= Sheet::row_limit) {
      ++rows_dropped_;
    } else if (col_ > Sheet::col_limit) {
      cols_dropped_ = std::max<std::uint64_t>(cols_dropped_, col_ - Sheet::col_limit);
    }
    if (row_ < Sheet::row_limit) {
      sheet_.cells.set_row(row_, row_cells_);
      ++row_;
    }
    col_ = 0;
  }

  std::uint32_t fields_in_record() const { return col_; }

  // A quoted field that took in a line break and then did not end at its closing quote (or never
  // closed): most likely a stray quote that joined lines, told once, at the first.
  void stray_quote(std::string_view text, std::size_t open, std::size_t end) {
    if (stray_quotes_++ != 0) return;
    while (end > open && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;  // the line break ending the row
    const auto line_of = [&](std::size_t at) {
      return 1 + static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    };
    stray_lines_ = {line_of(open), line_of(end)};
  }

  void report(ReadReport& report) const {
    if (stray_quotes_ > 0)
      report.warn("a quote opened on line " + std::to_string(stray_lines_.first) +
                  " does not close its field, so lines " + std::to_string(stray_lines_.first) + " to " +
                  std::to_string(stray_lines_.second) + " were read as one row" +
                  (stray_quotes_ > 1 ? " (and " + count_text(stray_quotes_ - 1, "more such quote", "more such quotes") + ")" : ""));
    if (rows_dropped_ > 0)
      report.warn("left out " + count_text(rows_dropped_, "row", "rows") + " past row 1,048,576");
    if (cols_dropped_ > 0)
      report.warn("left out " + count_text(cols_dropped_, "column", "columns") + " past column 16,384");
    if (!cut_.empty()) report.warn(cut_.warning(std::nullopt));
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

  // Short texts repeating down a column (categories, codes) are stored once.
  std::shared_ptr<const std::string> kept_text(std::string_view text, std::uint32_t col) {
    if (text.size() > read::TextPool::max_length) return texts_.get(std::string(text), col);
    return texts_.get(text, read::TextPool::hash_of(text), col);
  }

  const CsvOptions& options_;
  Sheet& sheet_;
  StyleTable& styles_;
  std::vector<std::pair<std::string, StyleId>> cache_;
  read::TextPool texts_;
  std::vector<CellEntry> row_cells_;  // the record being read; its room is kept from row to row
  std::uint32_t row_ = 0;
  std::uint32_t col_ = 0;
  std::uint64_t cells_ = 0;
  std::uint64_t rows_dropped_ = 0;
  std::uint64_t cols_dropped_ = 0;
  std::uint64_t stray_quotes_ = 0;
  CutTexts cut_;  // fields cut to the most a cell holds
  std::pair<std::uint64_t, std::uint64_t> stray_lines_;  // the first stray quote's first and last line
};

// Splits the text character by character and hands each field and record end to the loader,
// for a delimiter or quote beyond ASCII, which takes two bytes. False when the loader refused a
// cell.
bool split_chars(std::string_view text, char32_t delim, char32_t quote, Loader& load) {
  std::string field;
  bool in_quotes = false;
  bool opened = false;
  std::size_t open_at = 0;
  bool broke = false;  // the quoted part took in a line break
  bool trailed = false;  // text followed its closing quote
  auto end_field = [&](std::size_t end) {
    if (opened && broke && (in_quotes || trailed)) load.stray_quote(text, open_at, end);
    broke = trailed = false;
    bool ok = load.field(field);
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
        if (pos < text.size() && char_at(text, pos).cp == quote) {
          field.append(text.substr(at, ch.len));
          pos += ch.len;
        } else {
          in_quotes = false;
        }
      } else {
        broke = broke || ch.cp == '\n' || ch.cp == '\r';
        field.append(text.substr(at, ch.len));
      }
      continue;
    }
    if (ch.cp == quote && field.empty() && !opened) {
      opened = true;
      in_quotes = true;
      open_at = at;
    } else if (ch.cp == delim) {
      if (!end_field(at)) return false;
    } else if (ch.cp == '\n' || ch.cp == '\r') {
      if (!end_field(at)) return false;
      load.record();
      if (ch.cp == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    } else {
      trailed = trailed || opened;
      field.append(text.substr(at, ch.len));
    }
  }
  if (!field.empty() || load.fields_in_record() > 0 || opened) {
    if (!end_field(text.size())) return false;
    load.record();
  }
  return true;
}

// The same split in one pass over the bytes, for an ASCII delimiter and quote: no byte of a
// longer UTF-8 character can equal either. A field is handed over as a view of the text; only
// a quoted field holding doubled quotes or text after its closing quote is put together in a
// buffer. A quote opens a quoted part only as a field's first character; in it, two quotes
// stand for one and a lone one closes it; what follows up to the delimiter or line end belongs
// to the field as it stands; a quoted part left open runs to the end of the text.
bool split_bytes(std::string_view text, char delim, char quote, Loader& load) {
  std::array<bool, 256> ends{};
  ends[static_cast<unsigned char>(delim)] = true;
  ends['\r'] = ends['\n'] = true;
  const char* const p = text.data();
  const std::size_t n = text.size();
  auto field_end = [&](std::size_t at) {
    while (at < n && !ends[static_cast<unsigned char>(p[at])]) ++at;
    return at;
  };
  std::string joined;
  std::size_t pos = 0;
  bool after_delim = false;
  while (pos < n) {
    std::string_view field;
    std::size_t end;
    if (p[pos] != quote) {
      end = field_end(pos);
      field = text.substr(pos, end - pos);
    } else {
      joined.clear();
      bool pieced = false;
      std::size_t piece = pos + 1;  // start of the quoted text not yet taken
      std::size_t inner_end;
      for (;;) {
        const std::size_t q = text.find(quote, piece);
        if (q == std::string_view::npos) {
          inner_end = n;
          end = n;
          break;
        }
        if (q + 1 < n && p[q + 1] == quote) {
          joined.append(p + piece, q + 1 - piece);
          pieced = true;
          piece = q + 2;
          continue;
        }
        inner_end = q;
        end = field_end(q + 1);
        break;
      }
      const std::size_t after = inner_end < n ? inner_end + 1 : n;
      if ((inner_end == n || after != end) && text.substr(pos, inner_end - pos).find_first_of("\r\n") != std::string_view::npos)
        load.stray_quote(text, pos, end);
      if (!pieced && after == end) {
        field = text.substr(piece, inner_end - piece);
      } else {
        joined.append(p + piece, inner_end - piece);
        joined.append(p + after, end - after);
        field = joined;
      }
    }
    if (!load.field(field)) return false;
    after_delim = false;
    if (end == n) {
      load.record();
      break;
    }
    if (p[end] == delim) {
      after_delim = true;
      pos = end + 1;
      continue;
    }
    load.record();
    pos = end + 1;
    if (p[end] == '\r' && pos < n && p[pos] == '\n') ++pos;
  }
  // A delimiter ending the text ends one last, empty, field.
  if (after_delim) {
    if (!load.field({})) return false;
    load.record();
  }
  return true;
}

}  // namespace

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
  // Text already in UTF-8 is read where it lies, not copied.
  std::string decoded;
  const std::string_view text = decode_text(bytes, decoded);
  const std::uint8_t quote = options.quote == 0 ? '"' : options.quote;
  const std::uint8_t delim = options.delimiter == 0 ? detect_delimiter(text, quote) : options.delimiter;
  if (delim == quote) return Err{IoError::invalid("the delimiter and quote character must differ")};

  Workbook book;
  book.date_system = options.date_system;
  book.csv_delimiter = delim;
  Sheet sheet("Sheet1");
  Loader load(options, sheet, book.styles);
  const bool ascii = delim < 0x80 && quote < 0x80;
  if (!(ascii ? split_bytes(text, static_cast<char>(delim), static_cast<char>(quote), load)
              : split_chars(text, delim, quote, load)))
    return Err{IoError::too_large("delimited text holding more than 16,000,000 cells cannot be read")};
  ReadReport report;
  load.report(report);
  book.sheets.clear();
  book.sheets.push_back(Workbook::share(std::move(sheet)));
  book.active_sheet = 0;
  return std::pair<Workbook, ReadReport>(std::move(book), std::move(report));
}

}  // namespace quorvane
