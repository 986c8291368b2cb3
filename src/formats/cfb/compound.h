// Compound, a read-only view of a compound file (the container of legacy workbooks and of
// password-protected packages), and the cheap test that tells an encrypted package apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quorvane {

// One 128-byte directory entry, decoded.
struct DirEntry {
  std::string name;           // UTF-8; unpaired surrogates became U+FFFD
  std::uint64_t size = 0;     // the high half counts only in version 4 files
  std::uint32_t left = 0xFFFFFFFF;
  std::uint32_t right = 0xFFFFFFFF;
  std::uint32_t child = 0xFFFFFFFF;
  std::uint32_t start = 0;
  std::uint8_t kind = 0;      // 1 storage, 2 stream, 5 root storage
};

// Parsed once, immutable afterwards; borrows the file bytes for its whole life. Every failure
// is a text, and every text about a malformed container starts with "damaged compound file: ".
class Compound {
 public:
  static constexpr std::uint32_t end_of_chain = 0xFFFFFFFE;
  static constexpr std::uint32_t max_regular = 0xFFFFFFFA;  // this and above name no sector
  static constexpr std::uint32_t no_stream = 0xFFFFFFFF;
  static constexpr std::uint64_t max_stream = std::uint64_t{1} << 30;
  static constexpr std::uint64_t unlimited = ~std::uint64_t{0};

  static Result<Compound, std::string> open(std::string_view bytes);

  // Whole sectors along the FAT until the chain ends or min(size, 1 GiB) bytes are collected;
  // the result may run past the size by less than a sector.
  Result<std::string, std::string> read_chain(std::uint32_t start, std::uint64_t size) const;
  // The same over the mini FAT, in 64-byte sectors of the given mini stream bytes.
  Result<std::string, std::string> read_mini_chain(std::string_view mini_stream, std::uint32_t start,
                                                   std::uint64_t size) const;

  // A stream directly below the root storage, its name compared ignoring ASCII letter case.
  Result<std::optional<DirEntry>, std::string> root_entry(std::string_view name) const;
  // Its bytes cut to the declared size.
  Result<std::optional<std::string>, std::string> root_stream(std::string_view name) const;
  bool has_root_stream(std::string_view name) const;

  const std::vector<DirEntry>& entries() const { return entries_; }
  // The little-endian 32-bit number at `at` of a stream's bytes; the caller checks the bounds.
  static std::uint32_t u32_at(std::string_view s, std::uint64_t at);
  std::uint64_t sector_size() const { return sector_size_; }

 private:
  std::vector<std::uint32_t> fat_;
  std::vector<std::uint32_t> mini_fat_;
  std::vector<DirEntry> entries_;
  std::string_view data_;
  std::uint64_t sector_size_ = 512;
  std::uint64_t mini_sector_size_ = 64;
  std::uint64_t mini_cutoff_ = 4096;
};

// The names of every directory entry, or none when the container cannot be walked; bounded to
// 1,024 directory sectors, past which it stops quietly.
std::optional<std::vector<std::string>> directory_names(std::string_view bytes);

// True when the file looks like an encrypted package; never fails (falls back to a byte search
// for the stream names when the container cannot be walked). Declared in xlsx/sniff.h too.
bool is_encrypted(std::string_view bytes);

}  // namespace quorvane
