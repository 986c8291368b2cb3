// Compound::open, the chain walks, the root-storage stream lookup and the encryption test.
#include "formats/cfb/compound.h"

#include <algorithm>
#include <cstring>

#include "formats/package/utf8.h"

namespace quorvane {
namespace {

// Reads a compound file held in memory and hands out the streams of its root storage. Opening
// checks the header, collects the FAT sector numbers from the header and the DIFAT chain, and
// loads the FAT; only then can the directory and the mini FAT be read, since both are chains
// through it. A stream is found by name in the directory tree and read through the FAT or the mini
// FAT, depending on its size. The encryption test walks the directory by itself, without opening
// the file, and falls back to a plain byte search when that walk fails.
constexpr unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
// The numbers start at byte 76, so 109 of them end at 76 + 436 = 512.
constexpr std::size_t header_difat = 109;
constexpr std::size_t max_difat_sectors = 65536;
// Bounds both walks of directory_names, which keep no record of visited sectors; a looping chain
// ends here.
constexpr std::size_t max_probe_sectors = 1024;

// Neither reader checks bounds: the caller must know that the four or two bytes lie inside the
// text.
std::uint32_t rd32(std::string_view s, std::uint64_t at) { return Compound::u32_at(s, at); }
std::uint16_t rd16(std::string_view s, std::uint64_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

std::string damaged(std::string_view why) { return "damaged compound file: " + std::string(why); }

bool has_signature(std::string_view s) {
  return s.size() >= 8 && std::memcmp(s.data(), signature, 8) == 0;
}

// Whether sector n of the given size lies wholly inside the file (the header is sector -1).
bool sector_inside(std::string_view s, std::uint64_t n, std::uint64_t size) {
  // One sector is added for the header and one to reach the end. With 512-byte sectors, sector 0
  // covers bytes 512 to 1023 and its end is 1024.
  const std::uint64_t end = (n + 2) * size;  // n < 2^32 and size <= 4096: no overflow
  return end <= s.size();
}
std::uint64_t sector_offset(std::uint64_t n, std::uint64_t size) { return (n + 1) * size; }

// The 109 FAT sector numbers of the header that lie inside the file and name a sector.
void header_fat_sectors(std::string_view s, std::vector<std::uint32_t>& out) {
  for (std::size_t i = 0; i < header_difat; ++i) {
    const std::size_t at = 76 + 4 * i;
    if (at + 4 > s.size()) break;
    const std::uint32_t v = rd32(s, at);
    // Unused slots hold special numbers from max_regular up and are dropped.
    if (v < Compound::max_regular) out.push_back(v);
  }
}

// The length at byte 64 counts bytes, including a two-byte terminator: 22 means 10 UTF-16 units.
// It is capped at 64, so a larger number cannot reach past the name field.
std::string entry_name(std::string_view rec) {
  const std::uint16_t len = rd16(rec, 64);
  const std::size_t units = len < 2 ? 0 : (std::min<std::size_t>(len, 64) - 2) / 2;
  return xlsx_detail::utf16_to_utf8(rec.substr(0, 2 * units), false);
}

bool equal_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

Result<Compound, std::string> Compound::open(std::string_view s) {
  if (!has_signature(s)) return Err{damaged("missing signature")};
  if (s.size() < 32) return Err{damaged("truncated header")};
  const std::uint16_t shift = rd16(s, 30);
  // The shift gives sectors of 512 or 4096 bytes.
  if (shift != 9 && shift != 12) return Err{damaged("unsupported sector size")};
  if (s.size() < 34) return Err{damaged("truncated header")};
  if (rd16(s, 32) != 6) return Err{damaged("unsupported mini sector size")};

  Compound c;
  c.data_ = s;
  c.sector_size_ = std::uint64_t{1} << shift;
  const std::uint64_t ss = c.sector_size_;
  std::vector<std::uint32_t> fat_sectors;
  header_fat_sectors(s, fat_sectors);
  // The last header field read below, the DIFAT start, ends at byte 72.
  if (s.size() < 72) return Err{damaged("truncated header")};
  const bool v4 = rd16(s, 26) > 3;
  const std::uint32_t first_dir = rd32(s, 48);
  c.mini_cutoff_ = rd32(s, 56);
  const std::uint32_t first_mini_fat = rd32(s, 60);
  std::uint32_t difat = rd32(s, 68);

  const std::uint64_t whole = s.size() / ss;
  // The header takes the place of one sector: 2560 bytes at 512 each are five blocks, so four
  // sectors.
  const std::uint64_t sectors = whole > 0 ? whole - 1 : 0;
  if (difat < max_regular) {
    // A chain without repeats cannot be longer than the file's sector count, so one still running
    // at the limit is reported as a loop.
    const std::uint64_t limit = std::min<std::uint64_t>(sectors, max_difat_sectors);
    bool ended = false;
    for (std::uint64_t k = 0; k < limit && !ended; ++k) {
      if (!sector_inside(s, difat, ss)) return Err{damaged("DIFAT sector out of range")};
      const std::uint64_t at = sector_offset(difat, ss);
      // The last four bytes of a DIFAT sector link to the next one, which leaves 127 FAT numbers
      // in a 512-byte sector.
      for (std::uint64_t i = 0; i + 1 < ss / 4; ++i) {
        const std::uint32_t v = rd32(s, at + 4 * i);
        if (v < max_regular) fat_sectors.push_back(v);
      }
      difat = rd32(s, at + ss - 4);
      ended = difat >= max_regular;
    }
    if (!ended) return Err{damaged("DIFAT chain loops")};
  }
  // Keeps repeated numbers from growing the FAT beyond the size of the file itself.
  if (fat_sectors.size() > sectors) return Err{damaged("more FAT sectors than the file holds")};
  c.fat_.reserve(fat_sectors.size() * (ss / 4));
  for (const std::uint32_t f : fat_sectors) {
    if (!sector_inside(s, f, ss)) return Err{damaged("FAT sector out of range")};
    const std::uint64_t at = sector_offset(f, ss);
    // Sectors are appended in list order, so that fat_[n] is the link that follows sector n.
    for (std::uint64_t i = 0; i < ss / 4; ++i) c.fat_.push_back(rd32(s, at + 4 * i));
  }

  auto dir = c.read_chain(first_dir, unlimited);
  if (!dir) return Err{std::move(dir).error()};
  const std::string_view d = *dir;
  c.entries_.reserve(d.size() / 128);
  // Unused records are kept too, because left, right and child are indexes into this list.
  for (std::size_t at = 0; at + 128 <= d.size(); at += 128) {
    const std::string_view rec = d.substr(at, 128);
    DirEntry e;
    e.name = entry_name(rec);
    e.kind = static_cast<std::uint8_t>(rec[66]);
    e.left = rd32(rec, 68);
    e.right = rd32(rec, 72);
    e.child = rd32(rec, 76);
    e.start = rd32(rec, 116);
    e.size = rd32(rec, 120);
    // The upper half of the size is read only when the major version is above 3; otherwise the
    // size is the lower 32 bits.
    if (v4) e.size |= std::uint64_t{rd32(rec, 124)} << 32;
    c.entries_.push_back(std::move(e));
  }
  // The lookups rely on entry 0: its child is the top of the name tree, and its own chain holds
  // the mini stream.
  if (c.entries_.empty() || c.entries_[0].kind != 5) return Err{damaged("missing root entry")};

  if (first_mini_fat < max_regular) {
    auto mini = c.read_chain(first_mini_fat, unlimited);
    if (!mini) return Err{std::move(mini).error()};
    c.mini_fat_.reserve(mini->size() / 4);
    for (std::size_t at = 0; at + 4 <= mini->size(); at += 4) c.mini_fat_.push_back(rd32(*mini, at));
  }
  return c;
}

// Answers whole sectors, so the text may run past `size`, and it is shorter when the chain ends
// early. A size of 5000 in 512-byte sectors gives up to 5120 bytes; the caller compares and trims.
Result<std::string, std::string> Compound::read_chain(std::uint32_t start, std::uint64_t size) const {
  std::string out;
  if (start == end_of_chain) return out;
  const std::uint64_t want = std::min(size, max_stream);
  if (want == 0) return out;
  // Capped by the file's size, so a huge declared size does not reserve memory the file could
  // never fill.
  out.reserve(std::min<std::uint64_t>(want + sector_size_, data_.size()));
  std::vector<std::uint8_t> seen(fat_.size(), 0);
  std::uint32_t s = start;
  while (out.size() < want) {
    if (s >= max_regular) return Err{damaged("broken sector chain")};
    if (s >= fat_.size()) return Err{damaged("sector missing from the FAT")};
    // A sector may appear once in a chain; without this an unlimited read of a cycle would go on
    // up to the stream limit.
    if (seen[s]) return Err{damaged("sector chain loops")};
    seen[s] = 1;
    // Some writers end the file right after the last stream's bytes, inside its last sector:
    // that sector gives what it holds, and a stream that still falls short is caught by the
    // size check of its reader.
    const std::uint64_t at = sector_offset(s, sector_size_);
    // substr throws when it starts past the end, so the start is tested first; it then clips the
    // length by itself.
    if (at >= data_.size()) return Err{damaged("sector out of range (the file may be truncated)")};
    out.append(data_.substr(at, sector_size_));
    s = fat_[s];
    // The normal end of an unlimited read. For a sized read it may come too early, which is left
    // to the caller to notice.
    if (s == end_of_chain) break;
  }
  return out;
}

Result<std::string, std::string> Compound::read_mini_chain(std::string_view mini, std::uint32_t start,
                                                           std::uint64_t size) const {
  std::string out;
  if (start == end_of_chain || size == 0) return out;
  out.reserve(std::min<std::uint64_t>(size + mini_sector_size_, mini.size()));
  std::vector<std::uint8_t> seen(mini_fat_.size(), 0);
  std::uint32_t s = start;
  while (out.size() < size) {
    if (s >= max_regular) return Err{damaged("broken mini sector chain")};
    if (s >= mini_fat_.size()) return Err{damaged("mini sector missing from the mini FAT")};
    if (seen[s]) return Err{damaged("mini sector chain loops")};
    seen[s] = 1;
    // The mini stream has no header in front, so mini sector 0 starts at byte 0, unlike in
    // sector_offset.
    const std::uint64_t at = std::uint64_t{s} * mini_sector_size_;
    // A partial mini sector is refused here, while read_chain accepts a short last sector.
    if (at + mini_sector_size_ > mini.size()) return Err{damaged("mini sector out of range")};
    out.append(mini.substr(at, mini_sector_size_));
    s = mini_fat_[s];
    if (s == end_of_chain) break;
  }
  return out;
}

// Little-endian. The casts to unsigned char matter where char is signed: a byte of 0x80 or more
// would otherwise extend its sign into the higher bits.
std::uint32_t Compound::u32_at(std::string_view s, std::uint64_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}

Result<std::optional<DirEntry>, std::string> Compound::root_entry(std::string_view name) const {
  if (entries_.empty()) return std::optional<DirEntry>();
  // Right subtrees first: the top of the stack is replaced by its left id and its right id is
  // pushed above it. Visits are counted so that sibling links forming a cycle end the search.
  std::vector<std::uint32_t> stack{entries_[0].child};
  std::size_t visits = 0;
  while (!stack.empty()) {
    const std::uint32_t id = stack.back();
    if (id == no_stream || id >= entries_.size()) {
      stack.pop_back();
      continue;
    }
    // A proper tree reaches each entry at most once, so more visits than entries can only come
    // from links that meet again.
    if (++visits > entries_.size()) return Err{damaged("directory tree loops")};
    const DirEntry& e = entries_[id];
    // Only streams match; a storage of the same name is passed over. Child links are not followed,
    // so streams inside a storage are not found.
    if (e.kind == 2 && equal_ascii_case(e.name, name)) return std::optional<DirEntry>(e);
    stack.back() = e.left;
    stack.push_back(e.right);
  }
  return std::optional<DirEntry>();
}

// An error means damage or a stream over the limit; an empty optional means that no stream has the
// name.
Result<std::optional<std::string>, std::string> Compound::root_stream(std::string_view name) const {
  auto found = root_entry(name);
  if (!found) return Err{std::move(found).error()};
  if (!*found) return std::optional<std::string>();
  const DirEntry& e = **found;
  if (e.size > max_stream) return Err{std::string("the workbook stream is larger than 1 GiB")};
  Result<std::string, std::string> bytes = std::string();
  // Streams below the cutoff lie in the mini stream, which is the data of the root entry. A size
  // equal to the cutoff is read through the FAT.
  if (e.size < mini_cutoff_) {
    const DirEntry& root = entries_[0];
    auto mini = read_chain(root.start, root.size);
    if (!mini) return Err{std::move(mini).error()};
    bytes = read_mini_chain(*mini, e.start, e.size);
  } else {
    bytes = read_chain(e.start, e.size);
  }
  if (!bytes) return Err{std::move(bytes).error()};
  if (bytes->size() < e.size) {
    return Err{damaged("a stream is shorter than its declared size (the file may be truncated)")};
  }
  // Drops the padding after the stream in its last sector.
  bytes->resize(e.size);
  return std::optional<std::string>(std::move(*bytes));
}

// A damaged directory tree answers false, just like a missing stream.
bool Compound::has_root_stream(std::string_view name) const {
  auto found = root_entry(name);
  return found && found->has_value();
}

// Lists the names in the directory sectors as they lie, whatever the kind of the entry or the
// storage it belongs to. None when the header or a link cannot be followed.
std::optional<std::vector<std::string>> directory_names(std::string_view s) {
  if (!has_signature(s) || s.size() < 32) return std::nullopt;
  const std::uint16_t shift = rd16(s, 30);
  if (shift != 9 && shift != 12) return std::nullopt;
  const std::uint64_t ss = std::uint64_t{1} << shift;
  std::vector<std::uint32_t> fat_sectors;
  header_fat_sectors(s, fat_sectors);
  if (s.size() < 72) return std::nullopt;
  std::uint32_t difat = rd32(s, 68);
  for (std::size_t k = 0; k < max_probe_sectors && difat < Compound::max_regular; ++k) {
    if (!sector_inside(s, difat, ss)) return std::nullopt;
    const std::uint64_t at = sector_offset(difat, ss);
    for (std::uint64_t i = 0; i + 1 < ss / 4; ++i) {
      const std::uint32_t v = rd32(s, at + 4 * i);
      if (v < Compound::max_regular) fat_sectors.push_back(v);
    }
    difat = rd32(s, at + ss - 4);
  }
  std::vector<std::string> names;
  const std::uint64_t per_fat = ss / 4;
  std::uint32_t sec = rd32(s, 48);
  for (std::size_t k = 0; k < max_probe_sectors && sec != Compound::end_of_chain; ++k) {
    if (sec >= Compound::max_regular || !sector_inside(s, sec, ss)) return std::nullopt;
    const std::string_view data = s.substr(sector_offset(sec, ss), ss);
    for (std::size_t at = 0; at + 128 <= data.size(); at += 128) {
      const std::string_view rec = data.substr(at, 128);
      const std::uint16_t len = rd16(rec, 64);
      if (len >= 2 && len <= 64) names.push_back(entry_name(rec));
    }
    // The FAT is not loaded; each link is read in place. With 128 links per FAT sector, sector 300
    // is looked up in FAT sector 2 of the list, at link 44.
    const std::uint64_t which = sec / per_fat;
    if (which >= fat_sectors.size() || !sector_inside(s, fat_sectors[which], ss)) return std::nullopt;
    sec = rd32(s, sector_offset(fat_sectors[which], ss) + 4 * (sec % per_fat));
  }
  return names;
}

// A directory that can be read decides alone. The byte search is used only when there is none, and
// it covers bytes without the signature as well.
bool is_encrypted(std::string_view bytes) {
  if (auto names = directory_names(bytes)) {
    return std::any_of(names->begin(), names->end(), [](const std::string& n) {
      return equal_ascii_case(n, "EncryptedPackage") || equal_ascii_case(n, "EncryptionInfo");
    });
  }
  // Directory names are stored as UTF-16 with the low byte first, so each ASCII letter is followed
  // by a zero byte. Unlike the comparison above, this search heeds letter case.
  auto utf16 = [](std::string_view ascii) {
    std::string out;
    for (const char c : ascii) out += std::string{c, '\0'};
    return out;
  };
  return bytes.find(utf16("EncryptedPackage")) != std::string_view::npos ||
         bytes.find(utf16("EncryptionInfo")) != std::string_view::npos;
}

}  // namespace quorvane
