// ZIP reading: end records (ZIP64 included), central directory, local headers, capped inflating.
#include "formats/package/zip.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <libdeflate.h>
#include <zlib.h>

#include "core/platform/memory.h"
#include "formats/package/utf8.h"

namespace quorvane {
namespace {

constexpr std::uint32_t sig_local = 0x04034b50;
constexpr std::uint32_t sig_central = 0x02014b50;
constexpr std::uint32_t sig_end = 0x06054b50;
constexpr std::uint32_t sig_end64 = 0x06064b50;
constexpr std::uint32_t sig_locator64 = 0x07064b50;

std::uint16_t rd16(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}
std::uint32_t rd32(std::string_view s, std::size_t at) {
  return static_cast<std::uint32_t>(rd16(s, at)) | static_cast<std::uint32_t>(rd16(s, at + 2)) << 16;
}
std::uint64_t rd64(std::string_view s, std::size_t at) {
  return static_cast<std::uint64_t>(rd32(s, at)) | static_cast<std::uint64_t>(rd32(s, at + 4)) << 32;
}

ZipOpenError invalid(std::string what) { return {"invalid Zip archive: " + what, 0}; }
ZipOpenError unsupported(std::string what) { return {"unsupported Zip archive: " + what, 0}; }

// Code page 437, the encoding of names not marked as UTF-8, upper half.
constexpr char16_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

std::string entry_name(std::string_view raw, std::uint16_t flags) {
  // Names flagged as UTF-8, and unflagged names that happen to be valid UTF-8 (many tools forget
  // the flag), are taken as UTF-8; anything else is code page 437.
  if ((flags & 0x0800) || !xlsx_detail::utf8_first_fault(raw)) return xlsx_detail::lossy(raw);
  std::string out;
  for (const char c : raw) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      out += c;
    } else {
      xlsx_detail::append_cp(out, cp437_high[u - 0x80]);
    }
  }
  return out;
}

// The ZIP64 extra field widens whichever fields hold their all-ones marker, in a fixed order.
bool apply_zip64_extra(std::string_view extra, ZipEntry& e, bool usize64, bool csize64, bool offset64) {
  std::size_t i = 0;
  while (i + 4 <= extra.size()) {
    const std::uint16_t id = rd16(extra, i), len = rd16(extra, i + 2);
    if (i + 4 + len > extra.size()) return false;
    if (id == 0x0001) {
      std::size_t at = i + 4;
      const std::size_t end = at + len;
      auto take = [&](std::uint64_t& field) {
        if (at + 8 > end) return false;
        field = rd64(extra, at);
        at += 8;
        return true;
      };
      if (usize64 && !take(e.usize)) return false;
      if (csize64 && !take(e.csize)) return false;
      if (offset64 && !take(e.local_offset)) return false;
      return true;
    }
    i += 4 + len;
  }
  return !(usize64 || csize64 || offset64);
}

}  // namespace

ZipReader::ZipReader(ZipReader&& o) noexcept
    : bytes_(o.bytes_), entries_(std::move(o.entries_)), dec_(std::exchange(o.dec_, nullptr)) {}

ZipReader& ZipReader::operator=(ZipReader&& o) noexcept {
  if (this != &o) {
    if (dec_) libdeflate_free_decompressor(dec_);
    bytes_ = o.bytes_;
    entries_ = std::move(o.entries_);
    dec_ = std::exchange(o.dec_, nullptr);
  }
  return *this;
}

ZipReader::~ZipReader() {
  if (dec_) libdeflate_free_decompressor(dec_);
}

Result<ZipReader, ZipOpenError> ZipReader::open(std::string_view s, std::size_t max_entries) {
  const std::size_t n = s.size();
  if (n < 22) return Err{invalid("could not find central directory end")};
  // The end record sits in the last 22 + 65,535 bytes (its comment is at most 65,535 bytes).
  std::size_t eocd = std::string_view::npos;
  const std::size_t lowest = n > 22 + 65535 ? n - 22 - 65535 : 0;
  for (std::size_t at = n - 22 + 1; at-- > lowest;) {
    if (rd32(s, at) == sig_end && at + 22 + rd16(s, at + 20) <= n) {
      eocd = at;
      break;
    }
  }
  if (eocd == std::string_view::npos) return Err{invalid("could not find central directory end")};
  std::uint64_t disk = rd16(s, eocd + 4), cd_disk = rd16(s, eocd + 6);
  std::uint64_t count = rd16(s, eocd + 10), cd_size = rd32(s, eocd + 12), cd_offset = rd32(s, eocd + 16);
  std::size_t cd_end_limit = eocd;
  if (eocd >= 20 && rd32(s, eocd - 20) == sig_locator64) {
    const std::uint64_t at64 = rd64(s, eocd - 20 + 8);
    if (rd32(s, eocd - 20 + 16) > 1) return Err{unsupported("multi-disk archives are not supported")};
    if (at64 > eocd - 20 || eocd - 20 - at64 < 56 || rd32(s, at64) != sig_end64)
      return Err{invalid("ZIP64 end record not found")};
    disk = rd32(s, at64 + 16);
    cd_disk = rd32(s, at64 + 20);
    count = rd64(s, at64 + 32);
    cd_size = rd64(s, at64 + 40);
    cd_offset = rd64(s, at64 + 48);
    cd_end_limit = at64;
  }
  if (disk != 0 || cd_disk != 0) return Err{unsupported("multi-disk archives are not supported")};
  if (count > max_entries) {
    ZipOpenError e;
    e.text = "too many entries";
    e.declared = count;
    return Err{e};
  }
  if (cd_size > cd_end_limit) return Err{invalid("central directory size is out of range")};
  // Data placed before the archive (a prefix or a stub) shifts every offset by the same amount.
  std::uint64_t shift = 0;
  const std::uint64_t cd_start = cd_end_limit - cd_size;
  if (cd_offset != cd_start) {
    if (cd_offset < cd_start && cd_size >= 4 && rd32(s, cd_start) == sig_central) {
      shift = cd_start - cd_offset;
    } else if (cd_offset > cd_start || (count > 0 && (cd_offset + 4 > n || rd32(s, cd_offset) != sig_central))) {
      return Err{invalid("central directory offset is out of range")};
    }
  }
  if (count * 46 > cd_size) return Err{invalid("central directory is shorter than its entry count")};
  ZipReader r;
  r.bytes_ = s;
  r.entries_.reserve(count);
  std::size_t at = cd_offset + shift;
  const std::size_t end = at + cd_size;
  for (std::uint64_t k = 0; k < count; ++k) {
    if (at + 46 > end || rd32(s, at) != sig_central) return Err{invalid("invalid central directory record")};
    ZipEntry e;
    e.flags = rd16(s, at + 8);
    e.method = rd16(s, at + 10);
    e.crc = rd32(s, at + 16);
    e.csize = rd32(s, at + 20);
    e.usize = rd32(s, at + 24);
    const std::size_t name_len = rd16(s, at + 28), extra_len = rd16(s, at + 30), comment_len = rd16(s, at + 32);
    e.local_offset = rd32(s, at + 42);
    if (at + 46 + name_len + extra_len + comment_len > end) return Err{invalid("invalid central directory record")};
    e.name = entry_name(s.substr(at + 46, name_len), e.flags);
    if (!apply_zip64_extra(s.substr(at + 46 + name_len, extra_len), e, e.usize == 0xFFFFFFFF,
                           e.csize == 0xFFFFFFFF, e.local_offset == 0xFFFFFFFF))
      return Err{invalid("invalid ZIP64 extra field")};
    e.local_offset = e.local_offset > n ? UINT64_MAX : e.local_offset + shift;
    r.entries_.push_back(std::move(e));
    at += 46 + name_len + extra_len + comment_len;
  }
  return r;
}

Result<std::string_view, ZipEntryError> ZipReader::open_entry(std::size_t i) const {
  using Kind = ZipEntryError::Kind;
  const ZipEntry& e = entries_[i];
  if (e.flags & 0x0001)
    return Err{ZipEntryError{Kind::Unsupported, "unsupported Zip archive: encrypted entries are not supported"}};
  if (e.method != 0 && e.method != 8)
    return Err{ZipEntryError{Kind::Unsupported,
                             "unsupported Zip archive: compression method " + std::to_string(e.method) + " is not supported"}};
  const std::string_view s = bytes_;
  if (e.local_offset > s.size() || s.size() - e.local_offset < 30 || rd32(s, e.local_offset) != sig_local)
    return Err{ZipEntryError{Kind::Invalid, "invalid Zip archive: invalid local file header"}};
  // The sizes of the local header are ignored (they are zero when a data descriptor follows);
  // the central directory's sizes decide, and the data must lie inside the archive.
  const std::uint64_t data = e.local_offset + 30 + rd16(s, e.local_offset + 26) + rd16(s, e.local_offset + 28);
  if (data > s.size() || s.size() - data < e.csize)
    return Err{ZipEntryError{Kind::Invalid, "invalid Zip archive: entry data runs past the end of the archive"}};
  return s.substr(data, e.csize);
}

Result<std::string, std::string> ZipReader::inflate(std::size_t i, std::string_view data, std::uint64_t max_out,
                                                    std::uint64_t reserve_cap, bool (*stop)()) const {
  const ZipEntry& e = entries_[i];
  std::string out;
  auto check = [&](std::string& got) -> Result<std::string, std::string> {
    if (got.size() != e.usize) return Err{std::string("invalid Zip archive: entry size does not match its header")};
    if (libdeflate_crc32(0, got.data(), got.size()) != e.crc) return Err{std::string("invalid checksum")};
    return std::move(got);
  };
  if (e.method == 0) {
    if (data.size() > max_out) return std::string(data.substr(0, max_out));
    out.assign(data);
    return check(out);
  }
  // DEFLATE gives at most 258 bytes for two bits of input (1032 to 1), so a declared size beyond
  // that cannot be honest: the first buffer is held to it, and a lying header costs what the
  // stream really gives instead of its declared size zeroed.
  const std::uint64_t plausible = static_cast<std::uint64_t>(data.size()) * 1032 + 1024;
  reserve_cap = std::min(reserve_cap, plausible);
  // Fast path: a declared size within both caps is decompressed in one call into a buffer of
  // exactly that size; a stream that needs more space falls through to the capped stream below.
  if (e.usize < max_out && e.usize <= reserve_cap) {
    if (!dec_) dec_ = libdeflate_alloc_decompressor();
    out.resize(e.usize);
    std::size_t got = 0;
    const auto rc = libdeflate_deflate_decompress(dec_, data.data(), data.size(), out.data(), out.size(), &got);
    if (rc == LIBDEFLATE_SUCCESS) {
      out.resize(got);
      return check(out);
    }
    if (rc == LIBDEFLATE_BAD_DATA) return Err{std::string("invalid Zip archive: corrupt deflate stream")};
  }
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Err{std::string("i/o error")};
  out.clear();
  out.resize(static_cast<std::size_t>(std::min<std::uint64_t>({std::max<std::uint64_t>(e.usize, 4096), reserve_cap, max_out})));
  std::size_t produced = 0, consumed = 0;
  bool ended = false;
  std::string fault;
  while (true) {
    if (produced == out.size()) {
      if (out.size() >= max_out) break;
      // Once the stream has delivered real bytes, trust the declared size for the next step so a
      // large honest part is not copied over and over; the caps still bound every step. The room
      // is reserved at once but filled a slice at a time: pages are touched only as bytes arrive.
      std::uint64_t next = e.usize >= out.size() ? e.usize + 1 : std::max<std::uint64_t>(out.size() * 2, 65536);
      next = std::min(next, max_out);
      out.reserve(static_cast<std::size_t>(next));
      out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(next, out.size() + inflate_slice)));
    }
    // A slice at a time, so that a part of hundreds of megabytes can still be stopped.
    if (stop && stop()) {
      fault = std::string(stopped_text);
      break;
    }
    const std::size_t in_left = data.size() - consumed;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + consumed));
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(in_left, UINT_MAX));
    z.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    z.avail_out = static_cast<uInt>(std::min<std::size_t>({out.size() - produced, inflate_slice, UINT_MAX}));
    const uInt in_before = z.avail_in, out_before = z.avail_out;
    const int rc = ::inflate(&z, Z_NO_FLUSH);
    consumed += in_before - z.avail_in;
    produced += out_before - z.avail_out;
    if (rc == Z_STREAM_END) {
      ended = true;
      break;
    }
    if (rc == Z_BUF_ERROR && z.avail_out != 0 && consumed == data.size()) {
      fault = "invalid Zip archive: unexpected end of compressed data";
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      fault = "invalid Zip archive: corrupt deflate stream";
      break;
    }
  }
  inflateEnd(&z);
  if (!fault.empty()) return Err{fault};
  out.resize(produced);
  if (!ended) return out;  // stopped at max_out: the caller reports the size
  return check(out);
}

ZipEntryStream::ZipEntryStream(const ZipEntry& entry, std::string_view data) : entry_(entry), data_(data) {
  if (entry_.method != 0) {
    z_ = std::make_unique<z_stream_s>();
    if (inflateInit2(z_.get(), -MAX_WBITS) != Z_OK) z_.reset();
  }
}

ZipEntryStream::ZipEntryStream(ZipEntryStream&& o) noexcept
    : entry_(std::move(o.entry_)),
      data_(o.data_),
      consumed_(o.consumed_),
      produced_(o.produced_),
      crc_(o.crc_),
      done_(o.done_),
      z_(std::move(o.z_)),
      whole_limit_(o.whole_limit_),
      whole_(std::move(o.whole_)),
      released_(o.released_) {}

ZipEntryStream::~ZipEntryStream() {
  if (z_) inflateEnd(z_.get());
}

Result<std::size_t, std::string> ZipEntryStream::end_check() {
  done_ = true;
  if (produced_ != entry_.usize) return Err{std::string("invalid Zip archive: entry size does not match its header")};
  if (crc_ != entry_.crc) return Err{std::string("invalid checksum")};
  return std::size_t{0};
}

bool ZipEntryStream::inflate_whole() {
  const std::uint64_t size = entry_.usize;
  whole_limit_ = 0;  // tried once
  if (size == 0 || !z_) return false;
  libdeflate_decompressor* dec = libdeflate_alloc_decompressor();
  if (!dec) return false;
  std::unique_ptr<char[]> buf(new (std::nothrow) char[size]);
  std::size_t got = 0;
  const auto rc = buf ? libdeflate_deflate_decompress(dec, data_.data(), data_.size(), buf.get(), size, &got)
                      : LIBDEFLATE_INSUFFICIENT_SPACE;
  libdeflate_free_decompressor(dec);
  // A damaged stream, or one longer than declared, is left to the piecewise path, whose outcome
  // (how far it gets, which error) is the one the part has always had.
  if (rc != LIBDEFLATE_SUCCESS) return false;
  inflateEnd(z_.get());
  z_.reset();
  whole_ = std::move(buf);
  data_ = std::string_view(whole_.get(), got);
  consumed_ = 0;
  released_ = 0;
  entry_.method = 0;  // served as stored bytes from here on, checked the same way at the end
  return true;
}

// Served bytes of a whole inflated entry are never read again (each read copies out): their whole
// huge pages go back to the system a few at a time, so that an entry of 100 MB is never resident
// whole while the sheet read from it grows; the next large tables then take fresh pages rather
// than those the text left behind.
void ZipEntryStream::release_served() {
  const auto base = reinterpret_cast<std::uintptr_t>(whole_.get());
  platform::release_interior(whole_.get() + released_, consumed_ - released_);
  released_ = ((base + consumed_) & ~(platform::huge_page - 1)) - base;
}

Result<std::size_t, std::string> ZipEntryStream::read(std::string& out, std::size_t want) {
  if (done_) return std::size_t{0};
  if (want == 0) return std::size_t{0};
  if (whole_limit_ != 0 && produced_ == 0 && entry_.method == 8 && entry_.usize <= whole_limit_) inflate_whole();
  const std::size_t at = out.size();
  if (entry_.method == 0) {
    const std::size_t n = std::min(want, data_.size() - consumed_);
    if (n == 0) return end_check();
    out.append(data_.substr(consumed_, n));
    consumed_ += n;
    produced_ += n;
    crc_ = libdeflate_crc32(crc_, out.data() + at, n);
    if (whole_ && consumed_ - released_ >= release_step) release_served();
    return n;
  }
  if (!z_) return Err{std::string("i/o error")};
  // While the entry keeps to its declared size, room for one byte past it is enough to notice a
  // longer one; small parts then never zero a whole piece of buffer.
  if (produced_ <= entry_.usize)
    want = static_cast<std::size_t>(std::min<std::uint64_t>(want, entry_.usize - produced_ + 1));
  out.resize(at + want);
  std::size_t got = 0;
  while (got == 0) {
    z_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data_.data() + consumed_));
    z_->avail_in = static_cast<uInt>(std::min<std::size_t>(data_.size() - consumed_, UINT_MAX));
    z_->next_out = reinterpret_cast<Bytef*>(out.data() + at);
    z_->avail_out = static_cast<uInt>(std::min<std::size_t>(want, UINT_MAX));
    const uInt in_before = z_->avail_in, out_before = z_->avail_out;
    const int rc = ::inflate(z_.get(), Z_NO_FLUSH);
    consumed_ += in_before - z_->avail_in;
    got = out_before - z_->avail_out;
    out.resize(at + got);
    produced_ += got;
    crc_ = libdeflate_crc32(crc_, out.data() + at, got);
    if (rc == Z_STREAM_END) {
      if (got != 0) {
        // The checks come with the next call, which gives 0.
        inflateEnd(z_.get());
        z_.reset();
        data_ = {};
        consumed_ = 0;
        entry_.method = 0;  // nothing left: the stored path ends it
        return got;
      }
      return end_check();
    }
    if (rc == Z_BUF_ERROR && consumed_ == data_.size())
      return Err{std::string("invalid Zip archive: unexpected end of compressed data")};
    if (rc != Z_OK && rc != Z_BUF_ERROR) return Err{std::string("invalid Zip archive: corrupt deflate stream")};
    if (got == 0 && in_before == z_->avail_in) return Err{std::string("invalid Zip archive: unexpected end of compressed data")};
    out.resize(at + want);
  }
  out.resize(at + got);
  return got;
}

}  // namespace quorvane
