// TextShare: equal texts computed in one wave held once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/value.h"

namespace quorvane::calc {

// A column of formulas joining a few short texts (a label made of a category, a name and a band)
// computes the same few thousand texts a million times over, each a heap block or two of its own
// that the slot and then the cell hold until the save: about 90 bytes a cell. A wave hands each
// text it computes here; a text equal to one met before is replaced by that one, so the cells
// share it. Only a text nothing else holds is looked at (a text read from a cell is shared
// already). The first `max_texts` distinct texts are kept, in an open table of their hashes
// (a look-up reads a text only when its hash matches); a window of asks that finds few of them
// again turns the sharing off for the rest of the wave, so a column of distinct texts pays for
// one window of look-ups only.
class TextShare {
 public:
  static constexpr std::size_t max_texts = std::size_t{1} << 16;
  static constexpr std::size_t window = std::size_t{1} << 16;

  void share(Value& v) {
    if (off_ || !v.is_text() || v.text_ptr().use_count() != 1) return;
    const std::string_view text = v.as_text();
    const std::uint64_t hash = std::hash<std::string_view>()(text);
    if (slots_.empty()) slots_.resize(first_slots);
    std::size_t i = hash & (slots_.size() - 1);
    for (; slots_[i].text != 0; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (s.hash == hash && std::string_view(s.data, s.size) == text) {
        v = Value::text(texts_[s.text - 1]);
        ++found_;
        break;
      }
    }
    if (slots_[i].text == 0 && texts_.size() < max_texts) {
      texts_.push_back(v.text_ptr());
      slots_[i] = Slot{hash, text.data(), text.size(), static_cast<std::uint32_t>(texts_.size())};
      if (2 * texts_.size() > slots_.size()) grow();
    }
    if (++asked_ < window) return;
    // Fewer than a quarter found again: the texts are mostly distinct, and looking costs more
    // than it keeps.
    if (found_ < window / 4) {
      off_ = true;
      slots_ = std::vector<Slot>();
      texts_ = std::vector<std::shared_ptr<const std::string>>();
    }
    asked_ = found_ = 0;
  }

 private:
  static constexpr std::size_t first_slots = 256;  // a power of two
  // The text's bytes are in the slot's reach, so that a match reads them at once rather than
  // through the pointer and the string object (each a miss among thousands of texts).
  struct Slot {
    std::uint64_t hash = 0;
    const char* data = nullptr;
    std::size_t size = 0;
    std::uint32_t text = 0;  // place in texts_ plus one; 0 for an empty slot
  };
  // Twice the slots, each text placed again by its hash: at most half the slots are taken.
  void grow() {
    std::vector<Slot> next(2 * slots_.size());
    for (const Slot& s : slots_) {
      if (s.text == 0) continue;
      std::size_t i = s.hash & (next.size() - 1);
      while (next[i].text != 0) i = (i + 1) & (next.size() - 1);
      next[i] = s;
    }
    slots_ = std::move(next);
  }

  std::vector<Slot> slots_;
  std::vector<std::shared_ptr<const std::string>> texts_;
  std::size_t asked_ = 0, found_ = 0;
  bool off_ = false;
};

}  // namespace quorvane::calc
