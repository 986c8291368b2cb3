// Compound-file probes: just enough of the directory to tell encrypted packages and legacy
#include "xlsx/sniff.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// workbooks from other compound files. Every walk is bounded by the file's sector count.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "xlsx/sniff.h"

namespace quorvane {
namespace {

constexpr std::uint32_t end_of_chain = 0xFFFFFFFE;
constexpr std::uint32_t no_stream = 0xFFFFFFFF;

std::uint32_t rd32(std::string_view s, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
std::uint16_t rd16(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

struct DirEntry {
  std::string name;  // ASCII-lower-cased UTF-16 code units that are ASCII; others as '?'
  std::uint8_t type = 0;
  std::uint32_t left = no_stream, right = no_stream, child = no_stream;
};

// The directory of a compound file, or none when the file does not open as one.
std::optional<std::vector<DirEntry>> read_directory(std::string_view s) {
  if (s.size() < 512) return std::nullopt;
  const unsigned shift = rd16(s, 0x1E);
  if (shift != 9 && shift != 12) return std::nullopt;
  const std::size_t sector = std::size_t{1} << shift;
  const std::size_t sectors = (s.size() - 512 + sector - 1) / sector + (shift == 12 ? 1 : 0);
  auto sector_at = [&](std::uint32_t k) -> std::optional<std::string_view> {
    const std::size_t off = (static_cast<std::size_t>(k) + 1) << shift;
    if (k >= sectors || off >= s.size()) return std::nullopt;
    return s.substr(off, std::min(sector, s.size() - off));
  };
  // FAT sector numbers: 109 in the header, the rest in the DIFAT chain.
  std::vector<std::uint32_t> fat_sectors;
  const std::uint32_t fat_count = rd32(s, 0x2C);
  if (fat_count > sectors) return std::nullopt;
  for (std::size_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i) fat_sectors.push_back(rd32(s, 0x4C + 4 * i));
  std::uint32_t difat = rd32(s, 0x44);
  for (std::size_t guard = 0; fat_sectors.size() < fat_count && difat < end_of_chain; ++guard) {
    if (guard > sectors) return std::nullopt;
    const auto sec = sector_at(difat);
    if (!sec || sec->size() < sector) return std::nullopt;
    for (std::size_t i = 0; i + 1 < sector / 4 && fat_sectors.size() < fat_count; ++i)
      fat_sectors.push_back(rd32(*sec, 4 * i));
    difat = rd32(*sec, sector - 4);
  }
  std::vector<std::uint32_t> fat;
  fat.reserve(fat_sectors.size() * (sector / 4));
  for (const std::uint32_t k : fat_sectors) {
    const auto sec = sector_at(k);
    if (!sec) return std::nullopt;
    for (std::size_t i = 0; i + 4 <= sec->size(); i += 4) fat.push_back(rd32(*sec, i));
  }
  std::vector<DirEntry> dir;
  std::uint32_t at = rd32(s, 0x30);
  for (std::size_t guard = 0; at < end_of_chain; ++guard) {
    if (guard > sectors) return std::nullopt;  // a cycle
    const auto sec = sector_at(at);
    if (!sec) return std::nullopt;
    for (std::size_t e = 0; e + 128 <= sec->size(); e += 128) {
      DirEntry d;
      const std::size_t len = std::min<std::size_t>(rd16(*sec, e + 0x40), 64);
      for (std::size_t i = 0; i + 2 <= len; i += 2) {
        const std::uint16_t u = rd16(*sec, e + i);
        if (u == 0) break;
        char c = u < 0x80 ? static_cast<char>(u) : '?';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        d.name += c;
      }
      d.type = static_cast<std::uint8_t>((*sec)[e + 0x42]);
      d.left = rd32(*sec, e + 0x44);
      d.right = rd32(*sec, e + 0x48);
      d.child = rd32(*sec, e + 0x4C);
      dir.push_back(std::move(d));
    }
    if (at >= fat.size()) return std::nullopt;
    at = fat[at];
  }
  if (dir.empty() || dir[0].type != 5) return std::nullopt;
  return dir;
}

}  // namespace

bool is_encrypted(std::string_view bytes) {
  const auto dir = read_directory(bytes);
  if (!dir) return false;
  bool info = false, package = false;
  for (const DirEntry& d : *dir) {
    if (d.type != 2) continue;
    info = info || d.name == "encryptioninfo";
    package = package || d.name == "encryptedpackage";
  }
  return info && package;
}

bool is_xls(std::string_view bytes) {
  const auto dir = read_directory(bytes);
  if (!dir) return false;
  // The root's children form a tree through their sibling links; walk it without recursion.
  std::vector<std::uint32_t> todo{(*dir)[0].child};
  std::vector<bool> seen(dir->size(), false);
  while (!todo.empty()) {
    const std::uint32_t k = todo.back();
    todo.pop_back();
    if (k >= dir->size() || seen[k]) continue;
    seen[k] = true;
    const DirEntry& d = (*dir)[k];
    if (d.type == 2 && (d.name == "workbook" || d.name == "book")) return true;
    todo.push_back(d.left);
    todo.push_back(d.right);
  }
  return false;
}

}  // namespace quorvane
