// Records, Cursor and Budget of the legacy workbook reader.
#include "formats/xls/records.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/package/utf8.h"
#include "formats/xlsx/cells/phonetic.h"

namespace quorvane::xls {
namespace {

// Turns a byte stream into records and a record's parts into typed fields. Records steps from
// header to header and gathers a record with the CONTINUE records behind it as views; a Cursor
// then reads across those parts as one run of bytes, with settle() crossing the joins. Strings are
// collected as UTF-16 units and converted to UTF-8 at the end. Budget keeps separate counts and
// turns passing a limit into an error. A Cursor refers to its Record and the Record to the stream,
// so both must outlive it.
constexpr std::size_t max_parts = 65536;

IoError short_record() { return invalid("record is shorter than its contents"); }

}  // namespace

IoError invalid(std::string_view text) { return IoError::invalid("XLS: " + std::string(text)); }

IoResult<std::optional<Records::Raw>> Records::raw() {
  if (pos_ >= s_.size()) return std::optional<Raw>();
  // A stream cut inside its last record keeps what it holds: the part of a header ends the
  // stream, and a record stated longer than what is left is what is left. Other readers open such
  // files, and the records before are whole.
  if (s_.size() - pos_ < 4) {
    cut_short_ = true;
    pos_ = s_.size();
    return std::optional<Raw>();
  }
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s_[pos_ + k]); };
  const auto type = static_cast<std::uint16_t>(b(0) | b(1) << 8);
  std::size_t size = static_cast<std::size_t>(b(2) | b(3) << 8);
  // At least four bytes are left here, so the subtraction cannot wrap. Clamping the size puts pos_
  // exactly at the end, and the next call reports the end of the stream.
  if (s_.size() - pos_ - 4 < size) {
    cut_short_ = true;
    size = s_.size() - pos_ - 4;
  }
  const std::string_view data = s_.substr(pos_ + 4, size);
  pos_ += 4 + size;
  return std::optional<Raw>(Raw{type, data});
}

IoResult<bool> Records::next_record(Record& out) {
  auto first = raw();
  if (!first) return Err{std::move(first).error()};
  if (!*first) return false;
  // What the records make (cells, strings, formulas) grows with their bytes.
  if (ReadBudget::step() || budget_.hold(4 + (*first)->data.size())) [[unlikely]]
    return Err{budget_stop()};
  out.type = (*first)->type;
  out.first = (*first)->data;
  // Callers reuse one Record for a whole stream, so the continuations of the record before must go
  // first.
  out.more.clear();
  // Peeks at the type without moving pos_, so a record that is no continuation is left for the
  // next call. Once max_parts is reached the loop stops, and further CONTINUE records come back as
  // records of their own.
  while (s_.size() - pos_ >= 2 && out.part_count() < max_parts) {
    const auto next_type =
        static_cast<std::uint16_t>(static_cast<unsigned char>(s_[pos_]) | static_cast<unsigned char>(s_[pos_ + 1]) << 8);
    if (next_type != continue_type) break;
    auto c = raw();
    if (!c) return Err{std::move(c).error()};
    // Two or three leftover bytes can look like a CONTINUE type without being a whole header;
    // raw() then drops them and marks the stream as cut short.
    if (!*c) break;
    out.more.push_back((*c)->data);
  }
  return true;
}

bool Cursor::settle() {
  // A loop rather than one step, because a continuation may be empty. On false the position stays
  // at the end of the last part, so later reads fail as well.
  while (pos_ >= r_.part(part_).size()) {
    if (part_ + 1 >= r_.part_count()) return false;
    ++part_;
    pos_ = 0;
  }
  return true;
}

IoResult<std::uint8_t> Cursor::u8() {
  if (!settle()) return Err{short_record()};
  return static_cast<std::uint8_t>(r_.part(part_)[pos_++]);
}

IoResult<std::uint16_t> Cursor::u16() {
  // Fast path: both bytes in the current part.
  const std::string_view p = r_.part(part_);
  if (pos_ + 2 <= p.size()) {
    const auto v = static_cast<std::uint16_t>(static_cast<unsigned char>(p[pos_]) |
                                              static_cast<unsigned char>(p[pos_ + 1]) << 8);
    pos_ += 2;
    return v;
  }
  // The field straddles a join or the part is used up. A part ending in 34 followed by one
  // starting with 12 gives 0x1234. A read that fails halfway does not give back the byte it took.
  auto a = u8();
  if (!a) return Err{std::move(a).error()};
  auto b = u8();
  if (!b) return Err{std::move(b).error()};
  return static_cast<std::uint16_t>(*a | *b << 8);
}

IoResult<std::uint32_t> Cursor::u32() {
  auto lo = u16();
  if (!lo) return Err{std::move(lo).error()};
  auto hi = u16();
  if (!hi) return Err{std::move(hi).error()};
  return static_cast<std::uint32_t>(*lo) | static_cast<std::uint32_t>(*hi) << 16;
}

IoResult<double> Cursor::f64() {
  auto lo = u32();
  if (!lo) return Err{std::move(lo).error()};
  auto hi = u32();
  if (!hi) return Err{std::move(hi).error()};
  // The low half is stored first. Building the bits with shifts makes the result independent of
  // the host's byte order.
  const std::uint64_t bits = static_cast<std::uint64_t>(*hi) << 32 | *lo;
  double x;
  std::memcpy(&x, &bits, 8);
  return x;
}

IoResult<void> Cursor::skip(std::size_t n) {
  // Goes part by part, since the bytes to skip may span several joins. Skipping 0 bytes succeeds
  // even at the end.
  while (n > 0) {
    if (!settle()) return Err{short_record()};
    const std::size_t step = std::min(n, r_.part(part_).size() - pos_);
    pos_ += step;
    n -= step;
  }
  return {};
}

std::size_t Cursor::remaining() const {
  std::size_t n = r_.part(part_).size() > pos_ ? r_.part(part_).size() - pos_ : 0;
  // Counts raw bytes, including the options bytes that open continued strings, so for characters
  // this is an upper bound.
  for (std::size_t i = part_ + 1; i < r_.part_count(); ++i) n += r_.part(i).size();
  return n;
}

std::string Cursor::rest() {
  std::string out;
  out.reserve(remaining());
  for (;;) {
    const std::string_view p = r_.part(part_);
    if (pos_ < p.size()) out.append(p.substr(pos_));
    pos_ = p.size();
    if (part_ + 1 >= r_.part_count()) break;
    ++part_;
    pos_ = 0;
  }
  return out;
}

void append_utf16(std::string& out, const std::u16string& u) {
  for (std::size_t k = 0; k < u.size(); ++k) {
    const char32_t a = u[k];
    if (a < 0x80) {
      out += static_cast<char>(a);
      continue;
    }
    if (a >= 0xD800 && a <= 0xDBFF && k + 1 < u.size() && u[k + 1] >= 0xDC00 && u[k + 1] <= 0xDFFF) {
      // Ten bits come from each surrogate: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      xlsx_detail::append_cp(out, 0x10000 + ((a - 0xD800) << 10) + (u[k + 1] - 0xDC00));
      ++k;
      continue;
    }
    xlsx_detail::append_cp(out, (a >= 0xD800 && a <= 0xDFFF) ? 0xFFFD : a);
  }
}

namespace {

// Does no bounds check; the caller must know that at + 1 lies inside the bytes.
std::uint16_t le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

}  // namespace

std::string phonetic_reading(std::string_view block, std::string_view text) {
  // reserved (1), size of the rest, font, properties (the script in bits 0-1), run count, base
  // length, then the phonetic characters (a 16-bit count and UTF-16 units) and the runs (6 bytes
  // each: first phonetic character, first base character, base character count).
  if (block.size() < 14 || le16(block, 0) != 1) return {};
  // The smaller of the real and the stated size bounds all later reads. With 3 phonetic characters
  // the runs start at 14 + 6 = 20.
  const std::size_t end = std::min<std::size_t>(block.size(), 4 + std::size_t{le16(block, 2)});
  const auto kind = static_cast<xlsx_detail::PhoneticKind>(le16(block, 6) & 3);
  const std::size_t run_count = le16(block, 8);
  const std::size_t count = le16(block, 12);
  if (14 + 2 * count > end) return {};
  std::vector<std::uint16_t> at;
  std::vector<xlsx_detail::PhoneticRun> runs;
  // A run table that is cut short yields its whole runs; a partial one at the end is dropped.
  for (std::size_t r = 0; r < run_count && 14 + 2 * count + 6 * (r + 1) <= end; ++r) {
    const std::size_t p = 14 + 2 * count + 6 * r;
    at.push_back(le16(block, p));
    // The base range is kept as first and one past the last: first 2 with count 3 becomes 2 and 5.
    // Widening before the addition keeps the sum from wrapping at 16 bits.
    runs.push_back({le16(block, p + 2), std::size_t{le16(block, p + 2)} + le16(block, p + 4), {}});
  }
  for (std::size_t r = 0; r < runs.size(); ++r) {
    // A run's characters reach up to the start of the next run, the last one's up to count. Starts
    // 0 and 2 with count 5 give units 0-1 and 2-4; starts out of order give an empty reading.
    const std::size_t from = at[r], to = r + 1 < runs.size() ? at[r + 1] : count;
    std::u16string units;
    for (std::size_t i = from; i < to && i < count; ++i) units.push_back(static_cast<char16_t>(le16(block, 14 + 2 * i)));
    append_utf16(runs[r].reading, units);
  }
  if (count == 0 && runs.empty() && kind == xlsx_detail::PhoneticKind::AsTyped) return {};
  return xlsx_detail::compose_reading(text, runs, kind);
}

IoResult<std::string> Cursor::chars(std::uint32_t n, bool two_byte) {
  if (n > max_chars) return Err{invalid("string too long")};
  std::u16string units;
  // A character takes at least one byte, so the bytes at hand cap the reservation whatever count
  // the file states.
  units.reserve(std::min<std::size_t>(n, remaining()));
  for (std::uint32_t i = 0; i < n; ++i) {
    // Tested before each character, so a string that ends exactly at a join leaves the next part's
    // first byte alone. One with 3 of its 5 characters before the join may read those as single
    // bytes and the last 2 as two bytes each.
    if (pos_ >= r_.part(part_).size() && part_ + 1 < r_.part_count()) {
      // A string continued in a CONTINUE record restates its character width there.
      if (!settle()) return Err{short_record()};
      two_byte = (static_cast<unsigned char>(r_.part(part_)[pos_++]) & 1) != 0;
    }
    if (two_byte) {
      auto u = u16();
      if (!u) return Err{std::move(u).error()};
      units.push_back(static_cast<char16_t>(*u));
    } else {
      auto b = u8();
      if (!b) return Err{std::move(b).error()};
      // A one-byte character is the low half of its UTF-16 unit, so it covers U+0000 to U+00FF.
      units.push_back(static_cast<char16_t>(*b));
    }
  }
  std::string out;
  out.reserve(units.size());
  append_utf16(out, units);
  return out;
}

IoResult<std::string> Cursor::short_string() {
  auto n = u8();
  if (!n) return Err{std::move(n).error()};
  auto options = u8();
  if (!options) return Err{std::move(options).error()};
  return chars(*n, (*options & 1) != 0);
}

IoResult<std::string> Cursor::string() {
  auto n = u16();
  if (!n) return Err{std::move(n).error()};
  auto options = u8();
  if (!options) return Err{std::move(options).error()};
  return chars(*n, (*options & 1) != 0);
}

IoResult<std::string> Cursor::rich_string(std::string* reading) {
  auto n = u16();
  if (!n) return Err{std::move(n).error()};
  auto options = u8();
  if (!options) return Err{std::move(options).error()};
  std::uint64_t runs = 0, phonetic = 0;
  if (*options & 0x08) {
    auto r = u16();
    if (!r) return Err{std::move(r).error()};
    runs = *r;
  }
  if (*options & 0x04) {
    auto p = u32();
    if (!p) return Err{std::move(p).error()};
    phonetic = *p;
  }
  auto text = chars(*n, (*options & 1) != 0);
  if (!text) return text;
  // Both sizes stand before the text but their data after it, at 4 bytes a run: 2 runs and 10
  // phonetic bytes make 18. The 64-bit sum cannot wrap, and checking it first bounds the
  // reservation below.
  const std::uint64_t after = 4 * runs + phonetic;
  if (after > remaining()) return Err{invalid("string formatting runs past the end of the record")};
  auto skipped = skip(static_cast<std::size_t>(4 * runs));
  if (!skipped) return Err{std::move(skipped).error()};
  std::string block;
  block.reserve(static_cast<std::size_t>(phonetic));
  // Read byte by byte because the block may cross joins, and read even when no reading is wanted,
  // so that the cursor ends at the start of the next string.
  for (std::uint64_t i = 0; i < phonetic; ++i) {
    auto b = u8();
    if (!b) return Err{std::move(b).error()};
    block.push_back(static_cast<char>(*b));
  }
  if (reading) *reading = phonetic_reading(block, *text);
  return text;
}

IoResult<void> Budget::cell() {
  // Counts before comparing: cell 4,000,000 passes and the next one fails.
  if (++cells > max_cells) return Err{IoError::too_large("XLS: more than 4 million cells")};
  return {};
}

IoResult<void> Budget::text(std::uint64_t n) {
  // A sum that wraps is pinned to the largest value, so it fails the check instead of starting
  // again from a small total.
  text_bytes = text_bytes + n < text_bytes ? ~std::uint64_t{0} : text_bytes + n;
  if (text_bytes > max_text) return Err{IoError::too_large("XLS: more than 256 MB of text")};
  return {};
}

IoResult<void> Budget::record() {
  if (records != ~std::uint64_t{0}) ++records;
  if (records > record_limit) return Err{IoError::too_large("XLS: too many records")};
  return {};
}

}  // namespace quorvane::xls
