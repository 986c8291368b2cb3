// The bottom layer of the legacy workbook reader: BIFF8 records joined with their CONTINUE
// records, little-endian fields and the three string forms read across those joins, and the
// budgets that bound one import.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/package/read_budget.h"

// Binds the value of a Result to `var`, or returns its error from the enclosing function.
#define QV_XLS_TRY(var, expr) \
  auto var = (expr);          \
  if (!var) return Err { std::move(var).error() }

namespace quorvane::xls {

template <class T>
using IoResult = Result<T, IoError>;

// The refusal of the reader: "the file is not a valid spreadsheet: XLS: " and the text.
IoError invalid(std::string_view text);

// One record with the data of the CONTINUE records joined to it. Parts are views into the
// stream; a record without continuations allocates nothing.
struct Record {
  std::uint16_t type = 0;
  std::string_view first;
  std::vector<std::string_view> more;
  std::size_t part_count() const { return 1 + more.size(); }
  std::string_view part(std::size_t i) const { return i == 0 ? first : more[i - 1]; }
};

class Records {
 public:
  static constexpr std::uint16_t continue_type = 0x003C;

  Records(std::string_view stream, std::size_t position) : s_(stream), pos_(position) {}

  struct Raw {
    std::uint16_t type;
    std::string_view data;
  };
  // The next physical record; none at the end of the stream.
  IoResult<std::optional<Raw>> raw();
  // The next record with its continuations joined into `out`; false at the end of the stream.
  IoResult<bool> next_record(Record& out);
  std::size_t position() const { return pos_; }
  // Whether the stream ended inside a record: its last record is shorter than it says (or was
  // only part of a header, and was dropped).
  bool cut_short() const { return cut_short_; }

 private:
  std::string_view s_;
  std::size_t pos_;
  bool cut_short_ = false;
  ReadBudget budget_;
};

// Reads a record's fields in order across its parts; never moves backwards.
class Cursor {
 public:
  static constexpr std::uint32_t max_chars = 1'048'576;

  explicit Cursor(const Record& r) : r_(r) {}

  IoResult<std::uint8_t> u8();
  IoResult<std::uint16_t> u16();
  IoResult<std::uint32_t> u32();
  IoResult<double> f64();
  IoResult<void> skip(std::size_t n);
  // Every remaining byte as one list; the cursor is then at the end.
  std::string rest();
  std::size_t remaining() const;
  // n characters, one or two bytes each; a later part starts with a new options byte.
  IoResult<std::string> chars(std::uint32_t n, bool two_byte);
  IoResult<std::string> short_string();  // 8-bit count
  IoResult<std::string> string();        // 16-bit count
  // 16-bit count; formatting runs skipped; the phonetic block's reading into `reading` when given.
  IoResult<std::string> rich_string(std::string* reading = nullptr);

 private:
  // Moves to the next non-empty part when the current one is used up; false at the end.
  bool settle();
  const Record& r_;
  std::size_t part_ = 0;
  std::size_t pos_ = 0;
};

// Counters of one whole import; each check fails the import once its limit is passed.
struct Budget {
  static constexpr std::uint64_t max_cells = 4'000'000;
  static constexpr std::uint64_t max_text = 268'435'456;

  std::uint64_t cells = 0;
  std::uint64_t text_bytes = 0;
  std::uint64_t records = 0;
  std::uint64_t record_limit = 40'000'000;

  IoResult<void> cell();
  IoResult<void> text(std::uint64_t n);
  IoResult<void> record();
};

// The reading (furigana) a string's phonetic block holds for `text`; empty when it holds none.
std::string phonetic_reading(std::string_view block, std::string_view text);

// UTF-16 code units to UTF-8; unpaired surrogates become U+FFFD.
void append_utf16(std::string& out, const std::u16string& units);

}  // namespace quorvane::xls
