// ZIP writing: deterministic entries compressed by libdeflate, ZIP64 records where needed.
#include "formats/package/zip.h"

#include <algorithm>
#include <cstring>

#include <libdeflate.h>

#include "core/text.h"
#include "formats/package/utf8.h"

namespace quorvane {
namespace {

// Builds a ZIP archive front to back, in buf_ or, when there is a sink, passing bytes on as they
// come. A finished entry goes through add_deflated, which writes its local header and then its
// compressed pieces. An entry begun with stream has its header in the file before its data: the
// ZipDeflate sends its bytes through send_streamed, end_stream goes back to fill in CRC and sizes,
// and add_deflated then lists the entry. What entries_ holds when finish runs becomes the central
// directory, so a streamed entry not handed to add_deflated is left out of it.
constexpr std::uint16_t dos_date = 0x0021;  // 1980-01-01
constexpr std::uint16_t dos_time = 0x0000;  // 00:00:00
constexpr std::uint32_t max32 = 0xFFFFFFFF;

// Low byte first, and higher bits are dropped: 0x0021 gives the bytes 21 00. Callers must swap in
// the all-ones marker themselves when a value does not fit.
void put16(std::string& b, std::uint64_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& b, std::uint64_t v) {
  put16(b, v & 0xFFFF);
  put16(b, (v >> 16) & 0xFFFF);
}
void put64(std::string& b, std::uint64_t v) {
  put32(b, v & 0xFFFFFFFF);
  put32(b, v >> 32);
}

// Names that differ only in ASCII case share a key, so check_name takes "A.xml" and "a.xml" as
// duplicates.
std::string name_key(std::string_view name) {
  return ascii_lower(name);
}

bool is_ascii(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

bool is_safe_entry_name(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (xlsx_detail::utf8_first_fault(name)) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto u = static_cast<unsigned char>(name[i]);
    if (u < 0x20 || u == 0x7F || name[i] == ':' || name[i] == '\\') return false;
    // C1 controls are encoded as C2 80 to C2 9F. The text is known to be valid UTF-8 here, so only
    // the upper bound of the second byte needs a test.
    if (u == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F) return false;  // C1
  }
  std::size_t start = 0;
  // The <= gives "a/" one more pass with an empty segment at the very end, which is accepted. In
  // "a//b" the empty segment ends at a slash before the end, so the name is refused.
  while (start <= name.size()) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    const std::string_view seg = name.substr(start, slash - start);
    // A trailing "/" names a folder entry; any other empty segment, "." or ".." is refused.
    if ((seg.empty() && slash != name.size()) || seg == "." || seg == "..") return false;
    start = slash + 1;
  }
  return true;
}

std::string sanitize_entry_name(std::string_view name) {
  std::string text = xlsx_detail::lossy(name);
  std::string cleaned;
  cleaned.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (u < 0x20 || u == 0x7F) continue;
    if (u == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      ++i;  // a C1 control character
      continue;
    }
    // This also drops a U+FFFD that was really in the name, as the two cannot be told apart after
    // lossy.
    if (text.compare(i, 3, "\xEF\xBF\xBD") == 0) {
      i += 2;  // what was not UTF-8
      continue;
    }
    // Backslashes become separators before the split below, so "a\..\b:c" is cut at them and comes
    // out as "a/b_c".
    cleaned += text[i] == '\\' ? '/' : text[i] == ':' ? '_' : text[i];
  }
  std::string out;
  std::size_t start = 0;
  while (start <= cleaned.size()) {
    std::size_t slash = cleaned.find('/', start);
    if (slash == std::string::npos) slash = cleaned.size();
    const std::string_view seg = std::string_view(cleaned).substr(start, slash - start);
    // A ".." is only dropped; it does not take the segment before it away. Leading, doubled and
    // trailing slashes vanish with their empty segments.
    if (!seg.empty() && seg != "." && seg != "..") {
      if (!out.empty()) out += '/';
      out += seg;
    }
    start = slash + 1;
  }
  // The headers store the name's length in 16 bits.
  if (out.size() > 0xFFFF) {
    out.resize(0xFFFF);
    while (!out.empty() && (xlsx_detail::utf8_first_fault(out) || out.back() == '/')) out.pop_back();  // a cut character
  }
  // Different inputs can give the same result, "part" included; check_name still refuses the
  // second of them.
  return out.empty() ? "part" : out;
}

// The default for sinks that only go forward. stream asks can_rewrite() before it starts an entry
// that will need this call.
Result<void, IoError> ZipSink::rewrite(std::uint64_t, std::string_view) {
  return Err{IoError::zip("i/o error: the archive's sink cannot go back")};
}

ZipOut::ZipOut() = default;

ZipOut::ZipOut(ZipSink& sink) : sink_(&sink) {}

// The compressors change owner, so the source must be left with null or both destructors would
// free them. A ZipDeflate from stream keeps the address of its ZipOut, so do not move the ZipOut
// before add_deflated has taken that entry.
ZipOut::ZipOut(ZipOut&& o) noexcept
    : buf_(std::move(o.buf_)), sink_(std::exchange(o.sink_, nullptr)), sent_(std::exchange(o.sent_, 0)),
      entries_(std::move(o.entries_)), streamed_(std::move(o.streamed_)), streaming_(std::exchange(o.streaming_, false)),
      keys_(std::move(o.keys_)), small_(std::exchange(o.small_, nullptr)), large_(std::exchange(o.large_, nullptr)) {}

ZipOut& ZipOut::operator=(ZipOut&& o) noexcept {
  if (this != &o) {
    if (small_) libdeflate_free_compressor(small_);
    if (large_) libdeflate_free_compressor(large_);
    buf_ = std::move(o.buf_);
    sink_ = std::exchange(o.sink_, nullptr);
    sent_ = std::exchange(o.sent_, 0);
    entries_ = std::move(o.entries_);
    streamed_ = std::move(o.streamed_);
    streaming_ = std::exchange(o.streaming_, false);
    keys_ = std::move(o.keys_);
    small_ = std::exchange(o.small_, nullptr);
    large_ = std::exchange(o.large_, nullptr);
  }
  return *this;
}

ZipOut::~ZipOut() {
  if (small_) libdeflate_free_compressor(small_);
  if (large_) libdeflate_free_compressor(large_);
}

Result<void, IoError> ZipOut::send() {
  // Bytes sent now would land inside the unfinished streamed entry.
  if (streaming_) return Err{IoError::zip("i/o error: an entry written while a streamed one is unfinished")};
  if (!sink_ || buf_.empty()) return {};
  // On failure buf_ and sent_ stay as they were. On success sent_ grows by what buf_ loses: 1000
  // sent and 50 buffered become 1050 and 0, so later offsets do not shift.
  if (auto r = sink_->write(buf_); !r) return r;
  sent_ += buf_.size();
  buf_.clear();
  return {};
}

// Gives back the key without storing it; the caller inserts it once its bytes are written.
Result<std::string, IoError> ZipOut::check_name(std::string_view name) const {
  if (!is_safe_entry_name(name) || name.size() > 0xFFFF)
    return Err{IoError::zip("invalid Zip archive: invalid file name \"" + xlsx_detail::lossy(name) + "\"")};
  std::string key = name_key(name);
  if (keys_.count(key)) return Err{IoError::zip("invalid Zip archive: duplicate file name: " + std::string(name))};
  return key;
}

void ZipOut::local_header(const Written& w) {
  // One large size is enough to move both into the extra field, which then holds 2 + 2 + 8 + 8 =
  // 20 bytes, uncompressed size first.
  const bool z64 = needs_zip64(w.usize) || needs_zip64(w.csize);
  const std::uint16_t flags = is_ascii(w.name) ? 0 : 0x0800;
  std::string hdr;
  put32(hdr, 0x04034b50);
  put16(hdr, z64 ? 45 : 20);
  put16(hdr, flags);
  put16(hdr, 8);
  put16(hdr, dos_time);
  put16(hdr, dos_date);
  put32(hdr, w.crc);
  put32(hdr, z64 ? max32 : w.csize);
  put32(hdr, z64 ? max32 : w.usize);
  put16(hdr, w.name.size());
  put16(hdr, z64 ? 20 : 0);
  hdr += w.name;
  if (z64) {
    put16(hdr, 0x0001);
    put16(hdr, 16);
    put64(hdr, w.usize);
    put64(hdr, w.csize);
  }
  buf_ += hdr;
}

// The compressors are made once and lent to each entry, which does not free them. An unfinished
// ZipDeflate must therefore not outlive this object, and entries that share them must not compress
// on two threads at once.
ZipDeflate ZipOut::deflate() {
  if (!small_) small_ = libdeflate_alloc_compressor(ZipDeflate::small_level);
  if (!large_) large_ = libdeflate_alloc_compressor(ZipDeflate::large_level);
  // Without compressors of its own to borrow, the stream allocates its own (and reports failure).
  return small_ && large_ ? ZipDeflate(small_, large_) : ZipDeflate();
}

Result<ZipDeflate, IoError> ZipOut::stream(std::string_view name) {
  ZipDeflate packed = deflate();
  // Without a sink that can go back, or while another entry is streaming, the caller gets a plain
  // ZipDeflate that keeps its bytes in memory. Its name is then first checked in add_deflated.
  if (!sink_ || !sink_->can_rewrite() || streaming_) return packed;
  auto key = check_name(name);
  if (!key) return Err{std::move(key).error()};
  if (auto r = send(); !r) return Err{std::move(r).error()};
  // The CRC and sizes are not known yet: zeros stand in their place until end_stream.
  Written w{std::string(name), 0, 0, 0, size()};
  local_header(w);
  if (auto r = send(); !r) return Err{std::move(r).error()};
  // The name is taken as soon as its header is in the file, so no other entry can use it while
  // this one is still being made.
  keys_.insert(std::move(*key));
  streamed_.push_back(std::move(w));
  // Set only after the header has gone out, because send refuses to run while this is true.
  streaming_ = true;
  packed.out_ = this;
  packed.name_ = std::string(name);
  return packed;
}

Result<void, IoError> ZipOut::send_streamed(std::string_view bytes) {
  if (auto r = sink_->write(bytes); !r) return r;
  sent_ += bytes.size();
  return {};
}

Result<void, IoError> ZipOut::end_stream(const ZipDeflate& packed) {
  streaming_ = false;
  // Only one entry streams at a time, so the one ending is the last one pushed.
  Written& w = streamed_.back();
  // The header went out without a ZIP64 extra field, and there is no room to insert one now.
  if (needs_zip64(packed.size()) || needs_zip64(packed.packed_size()))
    return Err{IoError::too_large("the part " + w.name + " would take 4 GiB or more, more than a part written as it is made can hold")};
  w.crc = packed.crc();
  w.csize = packed.packed_size();
  w.usize = packed.size();
  // The header as it would have been written with the sizes known; only its CRC and sizes,
  // from byte 14 on, differ from the one in the file.
  std::string header;
  // local_header appends to buf_, so buf_ is swapped for an empty string and then put back with
  // its content untouched.
  std::swap(header, buf_);
  local_header(w);
  std::swap(header, buf_);
  // Signature (4) and five 16-bit fields (10) come before the CRC at 14; CRC and two sizes take 3
  // * 4 = 12 bytes.
  constexpr std::size_t sums_at = 14, sums_size = 12;
  return sink_->rewrite(w.offset + sums_at, std::string_view(header).substr(sums_at, sums_size));
}

Result<void, IoError> ZipOut::add(std::string_view name, std::string_view bytes) {
  // Checked before compressing so that a bad name costs no work; add_deflated checks again and
  // keeps the key.
  if (auto key = check_name(name); !key) return Err{std::move(key).error()};
  ZipDeflate packed = deflate();
  if (auto r = packed.finish(bytes); !r) return Err{IoError::zip("i/o error while compressing " + std::string(name))};
  return add_deflated(name, std::move(packed));
}

Result<void, IoError> ZipOut::add_deflated(std::string_view name, ZipDeflate&& packed) {
  if (packed.out_) {
    // In the file already: it takes its place in the central directory.
    auto at = std::find_if(streamed_.begin(), streamed_.end(), [&](const Written& w) { return w.name == name; });
    if (packed.out_ != this || !packed.finished_ || packed.name_ != name || at == streamed_.end())
      return Err{IoError::zip("i/o error while compressing " + std::string(name))};
    // The central directory follows the order of these calls, which for streamed entries may
    // differ from their order in the file.
    entries_.push_back(std::move(*at));
    streamed_.erase(at);
    packed.out_ = nullptr;
    return {};
  }
  auto key = check_name(name);
  if (!key) return Err{std::move(key).error()};
  if (!packed.finished_) return Err{IoError::zip("i/o error while compressing " + std::string(name))};
  // The offset is read before local_header appends, so it points at the header's first byte.
  Written w{std::string(name), packed.crc(), packed.packed_size(), packed.size(), size()};
  local_header(w);
  // Each slab is let go once its pieces are copied, so the entry is not held twice; a sink takes
  // the pieces as they are.
  if (auto r = send(); !r) return r;
  for (std::size_t i = 0; i < packed.packed_.size(); ++i) {
    const auto& piece = packed.packed_[i];
    if (sink_) {
      if (auto r = sink_->write(piece.bytes); !r) return r;
      sent_ += piece.bytes.size();
    } else {
      buf_ += piece.bytes;
    }
    // Pieces lie in slab order: with slabs 0, 0, 1, slab 0 is freed after the second piece and
    // slab 1 after the third.
    if (i + 1 == packed.packed_.size() || packed.packed_[i + 1].slab != piece.slab) packed.slabs_[piece.slab].reset();
  }
  // Recorded only after all the data is written, so a failed write leaves no directory record.
  entries_.push_back(std::move(w));
  keys_.insert(std::move(*key));
  return {};
}

Result<std::string, IoError> ZipOut::finish() {
  const std::uint64_t cd_offset = size();
  for (const Written& w : entries_) {
    const bool big_u = needs_zip64(w.usize), big_c = needs_zip64(w.csize);
    // An offset of exactly 0xFFFFFFFF also needs ZIP64, since that value is the marker.
    const bool big_o = w.offset >= max32;
    const std::uint16_t extra = (big_u || big_c || big_o) ? 4 + 8 * (big_u + big_c + big_o) : 0;
    // Local and central headers agree: an entry with ZIP64 sizes carries both of them.
    const bool z64_sizes = big_u || big_c;
    // A large offset alone takes 4 + 8 = 12 bytes, large sizes 20, and both together 28.
    const std::uint16_t extra_len = z64_sizes ? 4 + 16 + (big_o ? 8 : 0) : extra;
    put32(buf_, 0x02014b50);
    put16(buf_, (z64_sizes || big_o) ? 45 : 20);  // made by MS-DOS, so no Unix permissions
    put16(buf_, (z64_sizes || big_o) ? 45 : 20);
    put16(buf_, is_ascii(w.name) ? 0 : 0x0800);
    put16(buf_, 8);
    put16(buf_, dos_time);
    put16(buf_, dos_date);
    put32(buf_, w.crc);
    put32(buf_, z64_sizes ? max32 : w.csize);
    put32(buf_, z64_sizes ? max32 : w.usize);
    put16(buf_, w.name.size());
    put16(buf_, extra_len);
    put16(buf_, 0);  // comment
    put16(buf_, 0);  // disk
    put16(buf_, 0);  // internal attributes
    put32(buf_, 0);  // external attributes
    put32(buf_, big_o ? max32 : w.offset);
    buf_ += w.name;
    if (extra_len) {
      put16(buf_, 0x0001);
      put16(buf_, extra_len - 4);
      if (z64_sizes) {
        put64(buf_, w.usize);
        put64(buf_, w.csize);
      }
      if (big_o) put64(buf_, w.offset);
    }
  }
  const std::uint64_t cd_size = size() - cd_offset;
  const std::uint64_t count = entries_.size();
  // Past 65,535 entries, or with an offset or size beyond 32 bits, the ZIP64 end records carry
  // the true values and the classic record holds the all-ones markers.
  const bool z64 = count > 0xFFFF || cd_offset >= max32 || cd_size >= max32;
  if (z64) {
    const std::uint64_t end64 = size();
    put32(buf_, 0x06064b50);
    // The record's length after this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    put64(buf_, 44);
    put16(buf_, 45);
    put16(buf_, 45);
    put32(buf_, 0);
    put32(buf_, 0);
    put64(buf_, count);
    put64(buf_, count);
    put64(buf_, cd_size);
    put64(buf_, cd_offset);
    // The locator must come directly before the classic end record; ZipReader::open looks for it
    // 20 bytes ahead of that record.
    put32(buf_, 0x07064b50);
    put32(buf_, 0);
    put64(buf_, end64);
    put32(buf_, 1);
  }
  put32(buf_, 0x06054b50);
  put16(buf_, 0);
  put16(buf_, 0);
  // Exactly 65,535 entries are still written as a true count.
  put16(buf_, count > 0xFFFF ? 0xFFFF : count);
  put16(buf_, count > 0xFFFF ? 0xFFFF : count);
  put32(buf_, cd_size >= max32 ? max32 : cd_size);
  put32(buf_, cd_offset >= max32 ? max32 : cd_offset);
  put16(buf_, 0);
  // The entry list is gone even if the send below fails, so finish cannot be repeated.
  entries_.clear();
  keys_.clear();
  if (auto r = send(); !r) return Err{std::move(r).error()};
  // The whole archive without a sink; an empty string with one, as send has cleared buf_.
  return std::move(buf_);
}

}  // namespace quorvane
