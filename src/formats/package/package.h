// Package: an Office Open XML package opened over in-memory bytes, with its limits; Rel; names.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/package/xml.h"
#include "formats/package/zip.h"

namespace quorvane {

// One relationship of a part. `kind` is the last segment of the type, so the transitional,
// Strict and vendor namespaces of one kind match alike; `target` is a resolved part name (no
// leading "/") unless `external`, when it is the target as written.
struct Rel {
  std::string id;
  std::string kind;
  std::string target;
  bool external = false;
  bool operator==(const Rel&) const = default;
};

class Package;

// One part read a piece at a time, under the same limits as a whole read: its cap and the
// package's budget are counted as the bytes come, so a part that is too large is refused after
// at most its cap, without ever being held whole.
class PartStream {
 public:
  // Which limits a stream counts against: those of a whole read (the part cap and the package's
  // 1 GiB), or those of a part read as a stream of small items (Package::max_streamed).
  enum class Budget : std::uint8_t { Whole, Items };

  // Appends about `want` more bytes to `out`; false once the part has ended and passed its checks.
  Result<bool, IoError> more(std::string& out, std::size_t want);
  // Checks the rest of a part that was not read to its end (size, checksum, limits) by inflating
  // it without keeping it, then counts the whole part into the package's total. The outcome of
  // the part is the one a whole read would have given.
  Result<void, IoError> finish();

 private:
  friend class Package;
  PartStream(Package& pkg, std::string name, ZipEntryStream zs, std::uint64_t cap, std::uint64_t remaining,
             Budget budget);
  Result<bool, IoError> fail_with(std::string text);
  // The rest inflated into a scratch buffer, for the outcome only.
  Result<void, IoError> drain();
  // A stream of items that passes its declared size is refused at once: it may be far larger than
  // any part read whole, and the package's budget was checked against the size it declared.
  IoError past_declared_size();

  Package* pkg_;
  std::string name_;
  ZipEntryStream zs_;
  std::uint64_t cap_, remaining_, allowed_;
  std::optional<IoError> error_;
  Budget budget_;
  bool counted_ = false;
};

class Package {
 public:
  static constexpr std::size_t max_entries = 200'000;
  static constexpr std::uint64_t max_part = 536'870'912;      // 512 MiB
  static constexpr std::uint64_t max_total = 1'073'741'824;   // 1 GiB over all reads
  static constexpr std::uint64_t max_reserve = 16'777'216;    // first reservation of a read
  static constexpr std::uint64_t max_whole_stream = 134'217'728;  // largest streamed part inflated at once
  // What the parts read as streams of small items (a worksheet's rows, a string table's items) may
  // inflate to, one part or all of them together. Such a part is never held whole: what its reader
  // keeps is bounded by the memory budget and its reading by the time budget, as every other input
  // is, so this cap is only the last line against a bomb. It lies beyond the largest sheet that a
  // save writes (the writer refuses to write more), so every workbook saved here opens again.
  static constexpr std::uint64_t max_streamed = 4'294'967'296;  // 4 GiB

  // `streamed_cap` lowers max_streamed, for tests.
  static Result<Package, IoError> open(std::string_view bytes, std::uint64_t streamed_cap = max_streamed);

  bool has(std::string_view name) const;
  // None when the part is missing. The cap is the smaller of `limit` and 512 MiB.
  Result<std::optional<std::string>, IoError> read_limited(std::string_view name, std::uint64_t limit);
  Result<std::optional<std::string>, IoError> read(std::string_view name) { return read_limited(name, max_part); }
  Result<std::optional<El>, IoError> read_xml(std::string_view name);
  // The same tree without the elements named in `skip` (xml::parse with a skip list).
  Result<std::optional<El>, IoError> read_xml(std::string_view name, std::span<const std::string_view> skip);
  // The part as a stream of pieces (see PartStream), under the cap of read_limited; none when the
  // part is missing. The package must outlive the stream.
  Result<std::optional<PartStream>, IoError> stream(std::string_view name, std::uint64_t limit);
  // A part read as a stream of small items: as stream, but under max_streamed (for the part and for
  // all such parts of the package together) instead of the limits of a whole read.
  Result<std::optional<PartStream>, IoError> stream_items(std::string_view name);
  // The relationships of a part ("" for the package's own). A relationship part that is not
  // well-formed gives no relationships and a warning in `report`, so the loss is visible.
  Result<std::vector<Rel>, IoError> rels(std::string_view name, ReadReport& report);

  // Whether reading these parts as streams of items would take the package past max_streamed.
  // Only when their declared sizes say so are they inflated, without keeping anything, to see
  // whether the real bytes do too; then the read is refused before any of them is parsed. A part
  // that is missing, damaged or larger than it declares is left to its own read, which fails by
  // itself.
  Result<void, IoError> check_budget(std::span<const std::string> names) const;

  // Bytes handed out by whole reads and streams under their limits; and by streams of items.
  std::uint64_t total() const { return total_; }
  std::uint64_t streamed() const { return streamed_; }
  // Entry names in central-directory order.
  std::vector<std::string> entry_names() const;
  // The entries whose name (as normalize() reads it) an earlier entry has already, as each writes
  // it, in central-directory order: every read takes the first entry of a name, and the others
  // are never read.
  const std::vector<std::string>& duplicate_names() const { return duplicates_; }
  // One warning per name in duplicate_names(), naming the entry, so that a package whose parts
  // could be read two ways does not open without a word.
  void warn_duplicates(ReadReport& report) const;

 private:
  friend class PartStream;
  explicit Package(ZipReader zip) : zip_(std::move(zip)) {}
  ZipReader zip_;
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<std::string> duplicates_;
  std::uint64_t total_ = 0;
  std::uint64_t streamed_ = 0;
  std::uint64_t streamed_cap_ = max_streamed;
};

// "[Content_Types].xml": Overrides by part name, Defaults by extension (both case-insensitive).
class ContentTypes {
 public:
  static ContentTypes from_xml(const El& root);
  // The content type of a part: its Override, else the Default of its extension.
  std::optional<std::string> of(std::string_view part_name) const;
  // The parts of a content type (compared without regard to ASCII case): those its Overrides name,
  // in their order and as written (leading "/" removed), then the package's other entries that
  // have it by their extension, in `entry_names` order. Folders are left out.
  std::vector<std::string> parts_of(std::string_view type, std::span<const std::string> entry_names) const;

 private:
  std::vector<std::pair<std::string, std::string>> override_order_;  // (part name as written, type)
  std::unordered_map<std::string, std::string> overrides_;
  std::unordered_map<std::string, std::string> defaults_;
};

namespace package {

// `target` resolved against the folder `base`: "\" as "/", "#..." dropped, "." and ".." walked
// (".." at the top does nothing); no leading "/" in the result.
std::string resolve(std::string_view base, std::string_view target);
// The lookup key of a part name: "\" as "/", leading "/" removed, ASCII lower-cased.
std::string normalize(std::string_view name);
// Leading "/" removed, then (folder, file name) split at the last "/".
std::pair<std::string, std::string> split_dir(std::string_view name);
// The relationship part of a part: "xl/_rels/workbook.xml.rels"; "" gives "_rels/.rels".
std::string rels_part_name(std::string_view name);

// The parts of a list whose entries name them by position rather than by relationship (a
// workbook's sheets listed without a relationship id). `named[i]` says whether entry i has its
// part by relationship; `typed` holds the parts of the entries' content type in the package's
// order; `claimed` the lookup keys (normalize) of every part a relationship names. An unnamed entry
// i takes typed[i] when nothing claims or took it, else the first part of `typed` neither claimed
// nor taken; none once none is left. Named entries get none.
std::vector<std::optional<std::string>> parts_by_position(const std::vector<bool>& named,
                                                          std::span<const std::string> typed,
                                                          const std::unordered_set<std::string>& claimed);

}  // namespace package
}  // namespace quorvane
