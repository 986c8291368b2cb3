// Records, Cursor and Budget of the legacy workbook reader.
#include "xlsx/xls/records.h"

#include <algorithm>
#include <cstring>

#include "xlsx/utf8.h"

namespace quorvane::xls {
namespace {

// Splits a byte stream into typed records and decodes values from them. Records::next_record
// gathers a record and the CONTINUE records right behind it as a list of parts, and Cursor reads
// across those parts as one run of bytes, holding a part number and an offset in it. Wider reads
// are built from narrower ones, low bytes first. Failures come back as errors and do not rewind
// the cursor, while Budget keeps running totals that turn oversized input into an error.
constexpr std::size_t max_parts = 65536;

IoError short_record() { return invalid("record is shorter than its contents"); }

}  // namespace

IoError invalid(std::string_view text) { return IoError::invalid("XLS: " + std::string(text)); }

// Reads a 4-byte header, then the data: 09 08 10 00 gives type 0x0809 and 16 bytes. An empty
// optional means the end of the stream, whereas one to three leftover bytes are an error. The
// position moves only once the whole record is known to fit.
IoResult<std::optional<Records::Raw>> Records::raw() {
  if (pos_ >= s_.size()) return std::optional<Raw>();
  if (s_.size() - pos_ < 4) return Err{invalid("truncated record header")};
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s_[pos_ + k]); };
  const auto type = static_cast<std::uint16_t>(b(0) | b(1) << 8);
  const std::size_t size = static_cast<std::size_t>(b(2) | b(3) << 8);
  if (s_.size() - pos_ - 4 < size) return Err{invalid("truncated record")};
  const std::string_view data = s_.substr(pos_ + 4, size);
  pos_ += 4 + size;
  return std::optional<Raw>(Raw{type, data});
}

IoResult<bool> Records::next_record(Record& out) {
  auto first = raw();
  if (!first) return Err{std::move(first).error()};
  if (!*first) return false;
  out.type = (*first)->type;
  out.first = (*first)->data;
  out.more.clear();
  // Only peeks at the next type, so a record of another type stays for the next call. At the part
  // limit, a further CONTINUE comes out as a record of its own.
  while (s_.size() - pos_ >= 2 && out.part_count() < max_parts) {
    const auto next_type =
        static_cast<std::uint16_t>(static_cast<unsigned char>(s_[pos_]) | static_cast<unsigned char>(s_[pos_ + 1]) << 8);
    if (next_type != continue_type) break;
    auto c = raw();
    if (!c) return Err{std::move(c).error()};
    if (!*c) break;
    out.more.push_back((*c)->data);
  }
  return true;
}

// Must succeed before a byte is indexed. It loops because a part may be empty; false means that no
// byte is left in any part.
bool Cursor::settle() {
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
  // The value straddles two parts or runs off the end. Each u8 settles first, so the low byte may
  // end one part and the high byte open the next.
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
  // Halves 0 and 0x3FF00000 give 1.0. The bits are copied because reading them through a cast
  // pointer would break the aliasing rules.
  const std::uint64_t bits = static_cast<std::uint64_t>(*hi) << 32 | *lo;
  double x;
  std::memcpy(&x, &bits, 8);
  return x;
}

// Crosses parts as needed: skipping 10 with 4 bytes left takes 4 here and 6 from the next. Zero
// succeeds even at the end.
IoResult<void> Cursor::skip(std::size_t n) {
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
    // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    // A surrogate without its partner becomes U+FFFD below.
    if (a >= 0xD800 && a <= 0xDBFF && k + 1 < u.size() && u[k + 1] >= 0xDC00 && u[k + 1] <= 0xDFFF) {
      xlsx_detail::append_cp(out, 0x10000 + ((a - 0xD800) << 10) + (u[k + 1] - 0xDC00));
      ++k;
      continue;
    }
    xlsx_detail::append_cp(out, (a >= 0xD800 && a <= 0xDFFF) ? 0xFFFD : a);
  }
}

IoResult<std::string> Cursor::chars(std::uint32_t n, bool two_byte) {
  if (n > max_chars) return Err{invalid("string too long")};
  std::u16string units;
  // Each unit takes at least one byte, so a large count in a short record reserves no more than
  // the record could fill.
  units.reserve(std::min<std::size_t>(n, remaining()));
  for (std::uint32_t i = 0; i < n; ++i) {
    // Checked before each unit, since the width may change in mid-string. The width byte is not
    // counted in n. With no further part, the read below reports the short record.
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

// The run count and phonetic size stand before the text, but their data follows it. With 2 runs
// and 10 phonetic bytes, 18 bytes are skipped, leaving the cursor at whatever follows the string.
IoResult<std::string> Cursor::rich_string() {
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
  const std::uint64_t after = 4 * runs + phonetic;
  if (after > remaining()) return Err{invalid("string formatting runs past the end of the record")};
  auto skipped = skip(static_cast<std::size_t>(after));
  if (!skipped) return Err{std::move(skipped).error()};
  return text;
}

IoResult<void> Budget::cell() {
  // Counts first, so exactly max_cells cells pass and every later call fails.
  if (++cells > max_cells) return Err{IoError::too_large("XLS: more than 4 million cells")};
  return {};
}

IoResult<void> Budget::text(std::uint64_t n) {
  // A sum that wraps is pinned to the largest value, so a huge n cannot bring the total back under
  // the limit.
  text_bytes = text_bytes + n < text_bytes ? ~std::uint64_t{0} : text_bytes + n;
  if (text_bytes > max_text) return Err{IoError::too_large("XLS: more than 256 MB of text")};
  return {};
}

IoResult<void> Budget::record() {
  // Stops at the largest value instead of wrapping to zero, which would let records through again.
  if (records != ~std::uint64_t{0}) ++records;
  if (records > record_limit) return Err{IoError::too_large("XLS: too many records")};
  return {};
}

}  // namespace quorvane::xls
