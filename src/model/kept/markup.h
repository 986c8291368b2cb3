// KeptMarkup: what a file wrote of a format beyond the fields the model holds, carried as markup.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/style_hash.h"

namespace quorvane {

// Markup text of the file format for attributes the model has no field for (reading order,
// outlined text), shared between copies and compared by its text: it is part of the format, so a
// command that sets other fields leaves it, and the writer of that format puts it back beside what
// it writes from the model's fields. Unlike a kept item (model/kept/kept.h) it never stands in for the
// fields. Empty carries nothing.
class KeptMarkup {
 public:
  KeptMarkup() = default;
  explicit KeptMarkup(std::string_view text)
      : text_(text.empty() ? nullptr : std::make_shared<const std::string>(text)) {}

  bool empty() const { return !text_; }
  std::string_view text() const { return text_ ? std::string_view(*text_) : std::string_view(); }

  bool operator==(const KeptMarkup& o) const { return text_ == o.text_ || text() == o.text(); }
  void hash(StyleHasher& h) const { h.text(text()); }

 private:
  std::shared_ptr<const std::string> text_;
};

}  // namespace quorvane
