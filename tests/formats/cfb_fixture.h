// Builds small compound files for the container, decryption and legacy-workbook tests: a FAT in
// the header's DIFAT, the directory, the mini FAT and mini stream, then the regular streams.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::test {

struct CfbEntry {
  std::string name;
  std::string bytes;
  std::uint8_t kind = 2;  // 1 storage, 2 stream
  // Directory ids; by default every entry below the root is the right sibling of the one before.
  std::uint32_t left = 0xFFFFFFFF;
  std::uint32_t right = 0xFFFFFFFE;  // 0xFFFFFFFE: the next entry, or none for the last
  std::uint32_t child = 0xFFFFFFFF;
};

struct CfbOptions {
  std::uint16_t major = 3;  // 4 uses 4096-byte sectors
  std::uint32_t cutoff = 4096;
};

struct Cfb {
  std::string bytes;
  std::size_t sector_size = 512;
  std::uint32_t first_dir = 0;
  std::vector<std::uint32_t> starts;  // start sector (regular or mini) of each entry, root first

  // Byte offset of directory entry k (the directory sectors are contiguous).
  std::size_t entry_at(std::size_t k) const { return (first_dir + 1) * sector_size + 128 * k; }
  std::size_t sector_at(std::uint32_t n) const { return (n + 1) * sector_size; }
  // Byte offset of the FAT entry of sector n (the FAT sectors come first).
  std::size_t fat_at(std::uint32_t n) const { return sector_size + 4 * std::size_t{n}; }
  void put32(std::size_t at, std::uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
  void put16(std::size_t at, std::uint16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
};

inline Cfb build_cfb(const std::vector<CfbEntry>& entries, CfbOptions o = {}) {
  Cfb c;
  const std::size_t ss = o.major >= 4 ? 4096 : 512;
  c.sector_size = ss;
  const std::size_t per = ss / 4;
  auto sectors_for = [&](std::size_t n, std::size_t unit) { return (n + unit - 1) / unit; };

  // Mini stream: every stream below the cutoff, in 64-byte sectors.
  std::string mini;
  std::vector<std::uint32_t> mini_fat;
  c.starts.assign(entries.size() + 1, 0xFFFFFFFE);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const CfbEntry& e = entries[i];
    if (e.kind != 2 || e.bytes.size() >= o.cutoff || e.bytes.empty()) continue;
    const std::uint32_t first = static_cast<std::uint32_t>(mini.size() / 64);
    const std::size_t n = sectors_for(e.bytes.size(), 64);
    for (std::size_t k = 0; k < n; ++k) mini_fat.push_back(k + 1 < n ? first + static_cast<std::uint32_t>(k) + 1 : 0xFFFFFFFE);
    std::string padded = e.bytes;
    padded.resize(n * 64, '\0');
    mini += padded;
    c.starts[i + 1] = first;
  }
  // Regular sector payloads after the FAT: directory, mini FAT, mini stream, big streams.
  std::vector<std::pair<std::string, std::uint32_t*>> chains;
  std::string dir((entries.size() + 1) * 128, '\0');
  dir.resize(sectors_for(dir.size(), ss) * ss, '\0');
  std::string mini_fat_bytes(mini_fat.size() * 4, '\0');
  if (!mini_fat.empty()) std::memcpy(mini_fat_bytes.data(), mini_fat.data(), mini_fat_bytes.size());
  std::size_t data_sectors = sectors_for(dir.size(), ss) + sectors_for(mini_fat_bytes.size(), ss) +
                             sectors_for(mini.size(), ss);
  for (const CfbEntry& e : entries)
    if (e.kind == 2 && e.bytes.size() >= o.cutoff) data_sectors += sectors_for(e.bytes.size(), ss);
  std::size_t fat_sectors = 1;
  while (fat_sectors * per < fat_sectors + data_sectors) ++fat_sectors;

  std::vector<std::uint32_t> fat(fat_sectors * per, 0xFFFFFFFF);
  for (std::size_t i = 0; i < fat_sectors; ++i) fat[i] = 0xFFFFFFFD;
  std::string body;
  std::uint32_t next = static_cast<std::uint32_t>(fat_sectors);
  auto place = [&](const std::string& bytes) -> std::uint32_t {
    if (bytes.empty()) return 0xFFFFFFFE;
    const std::uint32_t first = next;
    const std::size_t n = sectors_for(bytes.size(), ss);
    for (std::size_t k = 0; k < n; ++k) fat[first + k] = k + 1 < n ? first + static_cast<std::uint32_t>(k) + 1 : 0xFFFFFFFE;
    std::string padded = bytes;
    padded.resize(n * ss, '\0');
    body += padded;
    next += static_cast<std::uint32_t>(n);
    return first;
  };
  c.first_dir = place(dir);
  const std::uint32_t mini_fat_start = place(mini_fat_bytes);
  c.starts[0] = place(mini);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].kind == 2 && entries[i].bytes.size() >= o.cutoff) c.starts[i + 1] = place(entries[i].bytes);

  std::string header(ss, '\0');
  const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(header.data(), sig, 8);
  auto h16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(header.data() + at, &v, 2); };
  auto h32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(header.data() + at, &v, 4); };
  h16(24, 0x3E);
  h16(26, o.major);
  h16(28, 0xFFFE);
  h16(30, ss == 4096 ? 12 : 9);
  h16(32, 6);
  h32(44, static_cast<std::uint32_t>(fat_sectors));
  h32(48, c.first_dir);
  h32(56, o.cutoff);
  h32(60, mini_fat_start);
  h32(64, static_cast<std::uint32_t>(sectors_for(mini_fat_bytes.size(), ss)));
  h32(68, 0xFFFFFFFE);
  for (std::size_t i = 0; i < 109; ++i) h32(76 + 4 * i, i < fat_sectors ? static_cast<std::uint32_t>(i) : 0xFFFFFFFF);
  std::string fat_bytes(fat.size() * 4, '\0');
  std::memcpy(fat_bytes.data(), fat.data(), fat_bytes.size());
  c.bytes = header + fat_bytes + body;

  auto entry = [&](std::size_t k, const std::string& name, std::uint8_t kind, std::uint32_t left, std::uint32_t right,
                   std::uint32_t child, std::uint32_t start, std::uint64_t size) {
    const std::size_t at = c.entry_at(k);
    for (std::size_t i = 0; i < name.size() && i < 31; ++i) c.put16(at + 2 * i, static_cast<unsigned char>(name[i]));
    c.put16(at + 64, static_cast<std::uint16_t>(2 * std::min<std::size_t>(name.size(), 31) + 2));
    c.bytes[at + 66] = static_cast<char>(kind);
    c.put32(at + 68, left);
    c.put32(at + 72, right);
    c.put32(at + 76, child);
    c.put32(at + 116, start);
    c.put32(at + 120, static_cast<std::uint32_t>(size));
  };
  entry(0, "Root Entry", 5, 0xFFFFFFFF, 0xFFFFFFFF, entries.empty() ? 0xFFFFFFFF : 1, c.starts[0], mini.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const CfbEntry& e = entries[i];
    const std::uint32_t right =
        e.right != 0xFFFFFFFE ? e.right : (i + 1 < entries.size() ? static_cast<std::uint32_t>(i + 2) : 0xFFFFFFFF);
    entry(i + 1, e.name, e.kind, e.left, right, e.child, e.kind == 2 ? c.starts[i + 1] : 0, e.bytes.size());
  }
  return c;
}

// A summary information stream: one property set holding the application name (when given, as an
// 8-bit string) and the last-saved time (when given, as a file time).
inline std::string summary_stream(const std::optional<std::string>& application, std::optional<std::uint64_t> saved) {
  auto le = [](std::uint64_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  std::vector<std::pair<std::uint32_t, std::string>> props;  // id and value
  if (application) {
    std::string text = *application + '\0';
    const std::uint64_t length = text.size();
    while (text.size() % 4) text += '\0';
    props.emplace_back(0x12, le(0x1E, 4) + le(length, 4) + text);
  }
  if (saved) props.emplace_back(0x0D, le(0x40, 4) + le(*saved, 8));
  // Offsets count from the set's start: past its size, its count and the (id, offset) pairs.
  std::uint64_t at = 8 + 8 * props.size();
  std::string pairs, values;
  for (const auto& [id, value] : props) {
    pairs += le(id, 4) + le(at, 4);
    values += value;
    at += value.size();
  }
  const std::string set = le(at, 4) + le(props.size(), 4) + pairs + values;
  const std::string fmtid("\xE0\x85\x9F\xF2\xF9\x4F\x68\x10\xAB\x91\x08\x00\x2B\x27\xB3\xD9", 16);
  return le(0xFFFE, 2) + le(0, 2) + le(0x00020006, 4) + std::string(16, '\0') + le(1, 4) + fmtid + le(48, 4) + set;
}

}  // namespace quorvane::test
