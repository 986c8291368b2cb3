// TextShare: equal texts computed in one wave held once.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/value.h"

namespace quorvane::calc {

// A column of formulas joining a few short texts (a label made of a category, a name and a band)
// computes the same few thousand texts a million times over, each a heap block or two of its own
// that the slot and then the cell hold until the save: about 90 bytes a cell. A wave hands each
// text it computes here; a text equal to one met before is replaced by that one, so the cells
// share it. Only a text nothing else holds is looked at (a text read from a cell or a formula's
// literal is shared already). The first `max_texts` distinct texts are kept; a window of asks
// that finds few of them again turns the sharing off for the rest of the wave, so a column of
// distinct texts pays for one window of look-ups only.
class TextShare {
 public:
  static constexpr std::size_t max_texts = std::size_t{1} << 16;
  static constexpr std::size_t window = std::size_t{1} << 16;

  void share(Value& v) {
    if (off_ || !v.is_text() || v.text_ptr().use_count() != 1) return;
    if (auto it = texts_.find(std::string_view(v.as_text())); it != texts_.end()) {
      v = Value::text(*it);
      ++found_;
    } else if (texts_.size() < max_texts) {
      texts_.insert(v.text_ptr());
    }
    if (++asked_ < window) return;
    // Fewer than a quarter found again: the texts are mostly distinct, and looking costs more
    // than it keeps.
    if (found_ < window / 4) {
      off_ = true;
      texts_ = Texts();
    }
    asked_ = found_ = 0;
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    std::size_t operator()(const std::shared_ptr<const std::string>& s) const { return (*this)(std::string_view(*s)); }
  };
  struct Equal {
    using is_transparent = void;
    static std::string_view view(std::string_view s) { return s; }
    static std::string_view view(const std::shared_ptr<const std::string>& s) { return *s; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return view(a) == view(b);
    }
  };
  using Texts = std::unordered_set<std::shared_ptr<const std::string>, Hash, Equal>;
  Texts texts_;
  std::size_t asked_ = 0, found_ = 0;
  bool off_ = false;
};

}  // namespace quorvane::calc
