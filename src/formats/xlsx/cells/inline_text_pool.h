// The pool of short texts written in a sheet's cells, shared down their columns while reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/block_pool.h"

namespace quorvane::read {

// Texts written in the cells themselves (inline strings, cached formula texts) repeat down their
// columns; the short ones are stored once and shared. Bounded, so a sheet of distinct texts costs
// one lookup per text and no more memory than the table's cap. The table is open-addressed and
// each slot holds the shared text with part of its hash, so a lookup touches the slot and, when
// the hashes agree, the text it then shares; a lookup that runs past the probe limit treats the
// text as new. A column whose texts hardly ever repeat (ids, keys) stops being looked up once that
// is clear, so it costs neither lookups nor places in the table.
class TextPool {
 public:
  static std::size_t hash_of(std::string_view text) { return std::hash<std::string_view>{}(text); }

  std::shared_ptr<const std::string> get(std::string&& text, std::uint32_t col) {
    if (text.size() > max_length) return make(std::move(text));
    return find(text, hash_of(text), col, &text);
  }

  // The same for a text still in the file's bytes, whose hash the row has already taken: the
  // string is made only when the text is not shared.
  std::shared_ptr<const std::string> get(std::string_view text, std::size_t hash, std::uint32_t col) {
    if (text.size() > max_length) return make(std::string(text));
    return find(text, hash, col, nullptr);
  }

  // Starts fetching the slot a lookup of a text with this hash probes first (`shared` false), or
  // the text that slot holds when its hash agrees (`shared` true, once the slot has had time to
  // arrive). A row's texts fetched together wait for memory once rather than once per text.
  void prefetch(std::size_t hash, bool shared) const {
    if (slots_.empty()) return;
    const Slot& s = slots_[hash & (slots_.size() - 1)];
    if (!shared) {
      __builtin_prefetch(&s);
    } else if (s.tag == static_cast<std::uint32_t>(hash >> 32) && s.text) {
      __builtin_prefetch(s.text.get());
    }
  }

  static constexpr std::size_t max_length = 48;

 private:
  struct Slot {
    std::shared_ptr<const std::string> text;  // null marks a free slot
    std::uint32_t tag = 0;
  };
  struct Column {
    std::uint64_t lookups = 0, hits = 0;
  };

  // `owned` is the text as a string to keep when it is new, or null to copy the view.
  std::shared_ptr<const std::string> find(std::string_view text, std::size_t hash, std::uint32_t col,
                                          std::string* owned) {
    const auto keep = [&] { return owned ? make(std::move(*owned)) : make(std::string(text)); };
    if (col >= columns_.size()) columns_.resize(col + 1);
    Column& column = columns_[col];
    if (column.lookups >= trial && column.hits * rare_hits < column.lookups) return keep();
    ++column.lookups;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    if (slots_.empty()) slots_.resize(first_slots);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (std::size_t probe = 0; probe < max_probe; ++probe, i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.text) {
        auto shared = keep();
        if (entries_ >= max_entries) return shared;
        s = Slot{shared, tag};
        ++entries_;
        if (entries_ * 2 > slots_.size()) grow();
        return shared;
      }
      if (s.tag == tag && *s.text == text) {
        ++column.hits;
        return s.text;
      }
    }
    return keep();
  }

  // Short texts are as many as the cells; they share the cells' pooled pages.
  static std::shared_ptr<const std::string> make(std::string&& text) {
    return std::allocate_shared<const std::string>(BlockAllocator<std::string>(), std::move(text));
  }

  // Doubles the table up to twice the entry cap, keeping it at most half full.
  void grow() {
    if (slots_.size() >= 2 * max_entries) return;
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (Slot& s : old) {
      if (!s.text) continue;
      std::size_t i = hash_of(*s.text) & mask;
      while (slots_[i].text) i = (i + 1) & mask;
      slots_[i] = std::move(s);
    }
  }

  static constexpr std::size_t max_entries = 1 << 16;
  static constexpr std::size_t first_slots = 1 << 10;
  static constexpr std::size_t max_probe = 64;
  static constexpr std::uint64_t trial = 4096;
  // A column stops being looked up when fewer than one lookup in this many found its text. Texts
  // joined from a few columns (a category, a name and a band: tens of thousands of combinations)
  // repeat rarely in the trial's first rows and often over a whole sheet, and a text shared is
  // one made fewer, while a column of ids finds next to nothing.
  static constexpr std::uint64_t rare_hits = 64;
  std::vector<Column> columns_;
  std::vector<Slot> slots_;
  std::size_t entries_ = 0;
};

}  // namespace quorvane::read
