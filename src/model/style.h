// Style: one complete cell format, and NumFmt, the shared number-format code text inside it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "model/alignment.h"
#include "model/border.h"
#include "model/fill.h"
#include "model/font.h"
#include "model/protection_flags.h"
#include "model/style_hash.h"

namespace quorvane {

// The position of a style in its workbook's table; 0 is the default style.
using StyleId = std::uint32_t;

// A number-format code text, held exactly as given and shared: copying shares the text.
class NumFmt {
 public:
  NumFmt();  // "General"
  explicit NumFmt(std::string_view code);

  const std::string& text() const { return *text_; }
  // Byte for byte: "General" and "general" differ.
  bool operator==(const NumFmt& o) const { return text_ == o.text_ || *text_ == *o.text_; }

 private:
  std::shared_ptr<const std::string> text_;
};

struct Style {
  Font font;
  Fill fill;
  Borders borders;
  Alignment align;
  NumFmt num_fmt;
  Protection protection;

  // The process-wide default style, built once.
  static const Style& default_ref();

  bool operator==(const Style&) const = default;
  void hash(StyleHasher& h) const;
};

}  // namespace quorvane
