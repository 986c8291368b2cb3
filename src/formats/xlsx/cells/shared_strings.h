// Sst: the shared-string table one save fills while writing cells, and its part text; the
// formatted runs of string items a file held, kept for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/package/xml_node.h"

namespace quorvane {

class ZipDeflate;

// Formatted runs of string items, kept as the file wrote them: cells hold plain text, so the runs
// travel beside them, tied to the very text object the file's item gave its cells. A cell keeps
// its runs while it holds that text (a copy of the cell too); an edit gives it a new text.
// Each formatted text with the XML inside its string item: the runs, their properties, readings.
using TextRuns = std::vector<std::pair<std::shared_ptr<const std::string>, std::string>>;

// The content of a string item (`si`, or a cell's `is`) that has formatted runs, as XML a new `si`
// may hold; colours given by palette index are written out, since a save writes no palette. None
// for a plain item.
std::optional<std::string> runs_xml(const xml::Node& item, std::span<const std::uint32_t> palette);

// Element text with each carriage return as a character reference, so readers keep it.
std::string keep_cr(std::string text);

// The content of a formatted string item (as runs_xml gives it) for its text cut to its first
// `chars` characters: the runs up to the cut keep their properties, the run the cut falls in is
// cut, later runs go, and so do readings past the cut. None when the content does not read.
std::optional<std::string> cut_runs_xml(std::string_view runs, std::size_t chars);

class Sst {
 public:
  // The text's position, entering it when new; every call counts as one reference.
  std::uint32_t index(std::string_view text);
  // The same for a cell's shared text, which the table then shares instead of copying.
  std::uint32_t index(const std::shared_ptr<const std::string>& text);
  // Starts loading what index() will read for that text, so that a writer that knows its next
  // texts ahead overlaps their memory waits; no effect on the result. In two steps: the text
  // itself, then (once it has arrived, since its bytes pick the slot) the slots a lookup reads.
  static void prefetch_text(const std::string* text) { touch(reinterpret_cast<std::uintptr_t>(text)); }
  void prefetch(const std::string* text) const {
    // Without a test for an empty table: a prefetch never faults.
    touch(reinterpret_cast<std::uintptr_t>(known_.data()) + known_home(text) * sizeof(Known));
    if (!slots_.empty()) touch(reinterpret_cast<std::uintptr_t>(slots_.data() + slot_home(*text)));
  }
  std::size_t size() const { return strings_.size(); }
  const std::string& text(std::size_t i) const { return *strings_[i]; }
  std::uint64_t count() const { return count_; }
  // Makes each formatted text an item of its own written with its runs, entered when the first
  // cell holding that very text object is (index() finds it by its address): a cell with an
  // equal text of another origin gets a plain item, and a text no cell holds any longer (an edit
  // gave its cells new texts, a cut of a long text) is not written. `runs` must outlive the
  // table. Call first.
  void seed_runs(const TextRuns& runs);
  // The runs of the item at i, or null for a plain one.
  const std::string* runs(std::size_t i) const { return i < runs_.size() ? runs_[i] : nullptr; }
  std::string xml() const;
  // The same text, compressed as it is written.
  Result<void, IoError> write(ZipDeflate& into) const;

 private:
  // Both tables take a key's slot from the top bits of its hash and probe upwards, so that
  // growing one walks the old slots in order and fills the new ones almost in order too: slot i
  // moves to about 2i. On a large table that is what keeps growing from a cache miss per entry.

  // One slot of the table of texts: a position in `strings_` plus one (0 for a free slot), the
  // low half of the text's hash, and a text of up to seven bytes itself with its length in the
  // top byte (see short_word), so that most probes read no text at all and the rest only when
  // the hashes agree.
  struct Slot {
    std::uint32_t index = 0;
    std::uint32_t tag = 0;
    std::uint64_t word = 0;
  };
  // The word of a longer text, which no short text has.
  static constexpr std::uint64_t long_word = ~std::uint64_t{0};
  // A held text's address and its position: cells that share a text find it again without
  // reading the text, in one probe of a table keyed by the address alone.
  struct Known {
    const std::string* text = nullptr;
    std::uint32_t index = 0;
  };

  // A prefetch the compiler keeps: g++ 12 was seen to drop __builtin_prefetch here.
  static void touch(std::uintptr_t at) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 (%0)" : : "r"(at));
#else
    __builtin_prefetch(reinterpret_cast<const void*>(at));
#endif
  }
  std::size_t known_home(const std::string* text) const {
    // Addresses of separately allocated texts differ only above the alignment.
    return static_cast<std::size_t>(((reinterpret_cast<std::uintptr_t>(text) >> 4) * 0x9E3779B97F4A7C15ull) >> known_shift_);
  }
  std::size_t slot_home(std::string_view text) const;
  std::uint32_t enter(std::string_view text, const std::shared_ptr<const std::string>* shared);
  void remember(const std::string* text, std::uint32_t index);
  void grow();
  void grow_known();
  std::vector<std::shared_ptr<const std::string>> strings_;
  std::vector<std::uint64_t> hashes_;  // of each longer text (0 for a short one), so growing the table reads no text
  std::vector<Slot> slots_;    // the size is a power of two, at most three quarters full
  unsigned shift_ = 64;        // 64 less the bits of a slot number
  std::vector<Known> known_;   // the size is a power of two, at most half full
  unsigned known_shift_ = 63;  // as shift_; 63 while the table is empty, for prefetch()
  std::size_t known_count_ = 0;
  std::uint64_t count_ = 0;
  std::vector<const std::string*> runs_;  // by position: the runs of a formatted item, else null
  // The formatted texts seed_runs was given, by the address of their text objects.
  std::unordered_map<const std::string*, const std::string*> formatted_;
};

}  // namespace quorvane
