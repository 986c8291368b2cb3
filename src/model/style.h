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
  // A built-in format that a file names by its id alone, the id carrying no code of its own here
  // (the date formats of East Asian locales): shown by `code`, and named by `id` in files again.
  static NumFmt builtin(std::uint32_t id, std::string_view code);

  const std::string& text() const { return *text_; }
  // The id a file named the format by, for such a built-in format; 0 for every other.
  std::uint32_t file_id() const { return file_id_; }
  // Byte for byte: "General" and "general" differ; a file's id counts too.
  bool operator==(const NumFmt& o) const {
    return file_id_ == o.file_id_ && (text_ == o.text_ || *text_ == *o.text_);
  }

 private:
  std::shared_ptr<const std::string> text_;
  std::uint32_t file_id_ = 0;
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
