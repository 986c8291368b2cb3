// KeptMarkup: what a file wrote of a format beyond the fields the model holds, kept as markup.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "model/style_hash.h"

namespace quorvane {

// Markup text of the file format, shared between copies and compared by its text; the writer of
// that format puts it back beside what it writes from the model's fields. Empty keeps nothing.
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
