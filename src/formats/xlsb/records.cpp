// Bytes, strict UTF-16 strings, rich strings and the record stream of XLSB parts.
#include "formats/xlsb/records.h"

#include <bit>

#include "formats/package/utf8.h"

namespace quorvane::xlsb {
namespace {

// Turns the raw bytes of a part into checked records and their fields. Records::next() cuts the
// part into a type and a borrowed payload, and skips extension blocks by keeping a stack of the
// end types it waits for. The part parsers then read each payload through Bytes, whose reads
// consume from the front, and call finish() to prove that nothing is left. Strings pass through
// the strict UTF-16 decoder, and Budget holds the totals that the parsers charge for what they
// store.
constexpr std::string_view truncated = "truncated record or string";
constexpr std::string_view block_warning = "Unsupported XLSB future-record and alternate-content blocks were skipped.";

constexpr std::uint16_t frt_begin = 35;
constexpr std::uint16_t frt_end = 36;
constexpr std::uint16_t ac_begin = 37;
constexpr std::uint16_t ac_end = 38;

constexpr std::uint32_t max_runs = 32'767;
constexpr std::size_t phonetic_run_bytes = 6;

// Reads the i-th little-endian unit; the caller must make sure that byte 2 * i + 1 exists. The
// unsigned casts keep a byte of 0x80 or more from spreading its sign into the high bits.
std::uint16_t unit_at(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                    (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
}

}  // namespace

IoError invalid(std::string_view message) { return IoError::invalid("XLSB: " + std::string(message)); }

Result<void, IoError> Budget::add_cell() {
  if (cells >= max_cells) return Err{IoError::too_large("XLSB exceeds 1 million imported cells")};
  ++cells;
  return {};
}

Result<void, IoError> Budget::add_text(std::size_t utf8_bytes) {
  // Comparing with the room left avoids a sum that could wrap. The subtraction holds because the
  // total is raised only after this test passes.
  if (utf8_bytes > max_text_bytes - text_bytes) return Err{IoError::too_large("XLSB decoded text exceeds 64 MiB")};
  text_bytes += utf8_bytes;
  return {};
}

Result<std::string_view, IoError> Bytes::take(std::size_t n) {
  if (n > data_.size()) return Err{invalid(truncated)};
  const std::string_view out = data_.substr(0, n);
  data_.remove_prefix(n);
  return out;
}

Result<std::uint8_t, IoError> Bytes::u8() {
  if (data_.empty()) return Err{invalid(truncated)};
  const auto v = static_cast<std::uint8_t>(data_[0]);
  data_.remove_prefix(1);
  return v;
}

Result<std::uint16_t, IoError> Bytes::u16() {
  if (data_.size() < 2) return Err{invalid(truncated)};
  const auto v = unit_at(data_, 0);
  data_.remove_prefix(2);
  return v;
}

Result<std::uint32_t, IoError> Bytes::u32() {
  if (data_.size() < 4) return Err{invalid(truncated)};
  std::uint32_t v = 0;
  // Built from the last byte down, so the result does not depend on the host's byte order: 78 56
  // 34 12 gives 0x12345678.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data_[static_cast<std::size_t>(i)]);
  data_.remove_prefix(4);
  return v;
}

Result<double, IoError> Bytes::f64() {
  if (data_.size() < 8) return Err{invalid(truncated)};
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(data_[static_cast<std::size_t>(i)]);
  data_.remove_prefix(8);
  return std::bit_cast<double>(bits);
}

Result<bool, IoError> Bytes::string(std::uint32_t max_units, bool nullable, std::string& out) {
  out.clear();
  auto count = u32();
  if (!count) return Err{count.error()};
  if (nullable && *count == 0xFFFFFFFFu) return false;
  // Since max_read_text is one below the null marker, a null string in a field that can't be null
  // fails here even under the widest limit.
  if (*count > max_units) return Err{IoError::too_large("XLSB string length exceeds its limit")};
  auto raw = take(std::size_t{*count} * 2);
  if (!raw) return Err{raw.error()};
  auto ok = utf16_to_utf8_strict(*raw, out);
  if (!ok) return Err{ok.error()};
  return true;
}

Result<void, IoError> Bytes::finish() const {
  if (!data_.empty()) return Err{invalid("unexpected bytes after record payload")};
  return {};
}

Result<void, IoError> utf16_to_utf8_strict(std::string_view bytes, std::string& out) {
  const std::size_t units = bytes.size() / 2;
  // A lower bound for valid text: each unit becomes at least one byte, and a surrogate pair turns
  // two units into four. Text is appended, so a caller wanting a fresh string clears it first, as
  // string() does.
  out.reserve(out.size() + units);
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint16_t u = unit_at(bytes, i);
    if (u < 0x80) {
      out += static_cast<char>(u);
      continue;
    }
    // A low surrogate is valid only after a high one, and the branch below consumes it there, so
    // meeting one here means it is unpaired.
    if (u >= 0xDC00 && u <= 0xDFFF) return Err{invalid("invalid UTF-16 string")};
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units) return Err{invalid("invalid UTF-16 string")};
      const std::uint16_t low = unit_at(bytes, i + 1);
      if (low < 0xDC00 || low > 0xDFFF) return Err{invalid("invalid UTF-16 string")};
      // Each half gives 10 bits: D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600.
      xlsx_detail::append_cp(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{low} - 0xDC00));
      ++i;
      continue;
    }
    xlsx_detail::append_cp(out, u);
  }
  return {};
}

Result<void, IoError> rich_string(Bytes& in, std::string& out) {
  auto flags = in.u8();
  if (!flags) return Err{flags.error()};
  auto text = in.string(max_read_text, false, out);
  if (!text) return Err{text.error()};
  // The formatting runs come before the phonetic part, so they must be passed over, 4 bytes each,
  // even though their content is dropped.
  if (*flags & 1) {
    auto runs = in.u32();
    if (!runs) return Err{runs.error()};
    if (*runs > max_runs) return Err{invalid("too many rich-text runs")};
    auto skipped = in.take(std::size_t{*runs} * 4);
    if (!skipped) return Err{skipped.error()};
  }
  if (*flags & 2) {
    // Decoded just to move past it. Malformed UTF-16 here still fails the string, though the
    // phonetic text is thrown away.
    std::string phonetic;
    auto ph = in.string(max_read_text, false, phonetic);
    if (!ph) return Err{ph.error()};
    auto runs = in.u32();
    if (!runs) return Err{runs.error()};
    if (*runs > max_runs) return Err{invalid("too many phonetic runs")};
    // Saved files hold 6 bytes per phonetic run and then a 4-byte property block, so a run
    // count above 1 would overrun a 10-byte reading; none of it carries the text.
    auto skipped = in.take(std::size_t{*runs} * phonetic_run_bytes);
    if (!skipped) return Err{skipped.error()};
    (void)in.take(in.left());
  }
  return {};
}

Result<std::optional<Record>, IoError> Records::next() {
  for (;;) {
    if (cursor_.empty()) {
      // An end record inside an open block is skipped like the rest, so a block left open shows up
      // here, when the bytes run out.
      if (!open_.empty()) return Err{invalid("unterminated extension block")};
      return std::optional<Record>();
    }
    // Counts each record, including those within skipped blocks, so a part can't get round the
    // limit by wrapping its records.
    if (++count_ > max_records) return Err{IoError::too_large("XLSB part contains too many records")};
    if (ReadBudget::step()) [[unlikely]]
      return Err{budget_stop()};
    // The header is read byte by byte in place: this loop runs once per record of every part.
    const auto* p = reinterpret_cast<const unsigned char*>(cursor_.data());
    const std::size_t n = cursor_.size();
    std::size_t at = 0;
    std::uint16_t type = p[at++];
    if (type & 0x80) {
      if (at >= n) return Err{invalid(truncated)};
      const unsigned char second = p[at++];
      // A second byte with no type bits would be a longer spelling of a one-byte type. In the
      // valid case, 83 01 gives 3 | 1 << 7 = 131.
      if ((second & 0x7F) == 0) return Err{invalid("invalid two-byte record type")};
      type = static_cast<std::uint16_t>((type & 0x7F) | ((second & 0x7F) << 7));
    }
    std::size_t size = 0;
    for (int i = 0; i < 4; ++i) {
      if (at >= n) return Err{invalid(truncated)};
      const unsigned char b = p[at++];
      // Seven bits per byte, lowest first: AC 02 gives 44 + 256 = 300. Four bytes at most keep the
      // size below 2^28.
      size |= std::size_t{b & 0x7Fu} << (7 * i);
      if (!(b & 0x80)) break;
    }
    if (size > n - at) return Err{invalid(truncated)};
    // What the records make (cells, strings) grows with their bytes.
    if (budget_.hold(at + size)) [[unlikely]]
      return Err{budget_stop()};
    const std::string_view payload = cursor_.substr(at, size);
    cursor_.remove_prefix(at + size);
    const Record r{type, payload};
    // Handled before the test of open_ below, so nested blocks are tracked while their contents
    // are being skipped.
    if (type == frt_begin || type == ac_begin) {
      auto opened = open_block(r);
      if (!opened) return Err{opened.error()};
      continue;
    }
    if (type == frt_end || type == ac_end) {
      auto closed = close_block(r);
      if (!closed) return Err{closed.error()};
      continue;
    }
    if (!open_.empty()) continue;
    return std::optional<Record>(r);
  }
}

Result<void, IoError> Records::open_block(const Record& r) {
  Bytes in(r.payload);
  if (r.type == frt_begin) {
    auto version = in.take(4);
    if (!version) return Err{version.error()};
  } else {
    auto versions = in.u16();
    if (!versions) return Err{versions.error()};
    if (*versions == 0) return Err{invalid("empty alternate-content version list")};
    auto list = in.take(std::size_t{*versions} * 4);
    if (!list) return Err{list.error()};
  }
  auto done = in.finish();
  if (!done) return Err{done.error()};
  if (open_.size() >= max_open_blocks) return Err{invalid("extension blocks nested too deeply")};
  // Each end type is its begin type plus one (35 and 36, 37 and 38), so the stack can store the
  // type it expects.
  open_.push_back(static_cast<std::uint16_t>(r.type + 1));
  report_.warn(block_warning);
  return {};
}

Result<void, IoError> Records::close_block(const Record& r) {
  // Blocks must close innermost first: after 35 then 37, an end of 36 fails because 38 is due.
  if (!r.payload.empty() || open_.empty() || open_.back() != r.type)
    return Err{invalid("mismatched extension block end")};
  open_.pop_back();
  return {};
}

Result<void, IoError> Records::end(std::size_t payload_size) const {
  if (payload_size != 0 || !cursor_.empty()) return Err{invalid("records after part end")};
  return {};
}

}  // namespace quorvane::xlsb
