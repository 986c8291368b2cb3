// Fill: the pattern behind a cell and its two colours.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/color.h"
#include "model/kept/kept.h"
#include "model/style_hash.h"

namespace quorvane {

enum class PatternType : std::uint8_t {
  None, Solid, Gray50, Gray75, Gray25, Gray125, Gray0625, DarkHorizontal, DarkVertical, DarkDown, DarkUp,
  DarkGrid, DarkTrellis, LightHorizontal, LightVertical, LightDown, LightUp, LightGrid, LightTrellis,
};
inline constexpr std::array<std::string_view, 19> pattern_type_names = {
    "None",          "Solid",           "Gray50",        "Gray75",    "Gray25",   "Gray125",   "Gray0625",
    "DarkHorizontal", "DarkVertical",   "DarkDown",      "DarkUp",    "DarkGrid", "DarkTrellis",
    "LightHorizontal", "LightVertical", "LightDown",     "LightUp",   "LightGrid", "LightTrellis"};

// What a fill's fields were when a file's fill element was read.
struct FillFields {
  PatternType pattern = PatternType::None;
  Color fg;
  Color bg;
  bool operator==(const FillFields&) const = default;
};

// A cell's fill. Its fields are set only through `set` and its kin, which end the file's copy of
// the fill element: a command's fill reaches the file even when it gives back the colour the
// copy shows as.
class Fill {
 public:
  Fill() = default;
  Fill(PatternType pattern, Color fg, Color bg) : pattern_(pattern), fg_(fg), bg_(bg) {}
  // A solid fill of one colour; the automatic colour is no fill.
  static Fill solid(Color c) { return c.is_auto() ? Fill() : Fill(PatternType::Solid, c, Color::auto_()); }
  // A fill element a file wrote that the fields cannot say (a gradient; a rule's fill that clears
  // the cell's own), shown as `fields`: written in place of the fields while they still read so.
  static Fill as_read(FillFields fields, std::string markup) {
    Fill f(fields.pattern, fields.fg, fields.bg);
    f.kept_ = Kept<FillFields>(fields, std::move(markup));
    return f;
  }

  PatternType pattern() const { return pattern_; }
  const Color& fg() const { return fg_; }  // the colour of a Solid fill
  const Color& bg() const { return bg_; }
  FillFields fields() const { return FillFields{pattern_, fg_, bg_}; }

  void set(PatternType pattern, Color fg, Color bg) {
    pattern_ = pattern;
    fg_ = fg;
    bg_ = bg;
    kept_.end();
  }
  void set_pattern(PatternType pattern) { set(pattern, fg_, bg_); }
  void set_fg(Color fg) { set(pattern_, fg, bg_); }
  void set_bg(Color bg) { set(pattern_, fg_, bg); }

  // The file's element while it holds, else null.
  const std::string* kept_xml() const { return kept_.against(fields()).holding(); }

  // The fields, and the file's element while it holds: the style table never gives a fill a
  // command set the file's gradient.
  bool operator==(const Fill& o) const {
    if (pattern_ != o.pattern_ || !(fg_ == o.fg_) || !(bg_ == o.bg_)) return false;
    const std::string* a = kept_xml();
    const std::string* b = o.kept_xml();
    return a == b || (a && b && *a == *b);
  }
  void hash(StyleHasher& h) const {
    h.u8(static_cast<std::uint8_t>(pattern_));
    fg_.hash(h);
    bg_.hash(h);
    const std::string* x = kept_xml();
    h.text(x ? std::string_view(*x) : std::string_view());
  }

 private:
  PatternType pattern_ = PatternType::None;
  Color fg_;
  Color bg_;
  Kept<FillFields> kept_;
};

}  // namespace quorvane
