// Reading a partial cell style strictly, and laying it over whole styles.
#include "engine/typed/style_patch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>

#include "engine/typed/readers.h"
#include "engine/typed/words.h"

namespace quorvane {
namespace {

// The nesting is fixed (style, part, border line), so the reader walks it with plain calls.
class PatchReader {
 public:
  // The name becomes the first step of each key path in the messages: "style" leads to paths such
  // as `style.font.size`.
  explicit PatchReader(std::string_view name) : root_(name) {}

  // Hands each top-level value, with its path and its slot in the patch, to the reader for that
  // part. Those readers return nothing and report through `error_`, which is checked after each
  // key, so the first problem ends the read and no half-read patch gets out. A reader object
  // serves one read, since a recorded error is not cleared.
  Result<StylePatch, std::string> read(const Json& value) {
    StylePatch out;
    const JsonObject* o = object(value, root_);
    if (!o) return fail();
    for (const auto& [key, v] : *o) {
      const std::string at = root_ + "." + key;
      if (key == "font") {
        font(v, at, out.font);
      } else if (key == "fill") {
        fill(v, at, out.fill);
      } else if (key == "borders") {
        borders(v, at, out.borders);
      } else if (key == "align") {
        align(v, at, out.align);
      } else if (key == "numFmt" || key == "num_fmt") {
        // Both spellings fill the same field, so if both are present the one met later in the walk
        // stays.
        if (auto t = text(v, at)) out.num_fmt = std::move(*t);
      } else if (key == "protection") {
        protection(v, at, out.protection);
      } else {
        unknown(at);
      }
      if (error_) return fail();
    }
    return out;
  }

 private:
  // Needs `error_` to be set, because it is dereferenced unchecked. Callers come here only after a
  // refusal.
  Result<StylePatch, std::string> fail() { return Err{std::move(*error_)}; }

  void refuse(std::string message) {
    // The first message is kept, so a later refusal cannot hide the original cause.
    if (!error_) error_ = std::move(message);
  }
  void unknown(const std::string& at) { refuse("unknown key `" + at + "`"); }

  const JsonObject* object(const Json& v, const std::string& at) {
    const JsonObject* o = v.as_object();
    // A null result means the refusal is already recorded, so callers just return.
    if (!o) refuse("`" + at + "` must be an object");
    return o;
  }
  std::optional<bool> boolean(const Json& v, const std::string& at) {
    if (!v.is_bool()) {
      refuse("`" + at + "` must be true or false");
      return std::nullopt;
    }
    return *v.as_bool();
  }
  std::optional<std::string> text(const Json& v, const std::string& at) {
    if (!v.is_string()) {
      refuse("`" + at + "` must be a text");
      return std::nullopt;
    }
    return *v.as_string();
  }
  std::optional<double> number(const Json& v, const std::string& at, double lo, double hi, bool whole) {
    const auto x = v.as_f64();
    // The test for a number comes first, because the bounds tests dereference `x`. Both bounds are
    // allowed values: with 0 to 250, 250 passes and 251 is refused.
    if (!x || (whole && !v.is_integer()) || *x < lo || *x > hi) {
      refuse("`" + at + "` must be " + (whole ? "a whole number" : "a number") + " from " + show(lo) + " to " + show(hi));
      return std::nullopt;
    }
    return *x;
  }
  // The bounds used here are whole numbers, so the cast loses nothing and 409 is shown as "409",
  // not "409.000000".
  static std::string show(double x) { return std::to_string(static_cast<long long>(x)); }

  // The position of the word in `names` is cast straight to the enumeration. Each array must
  // therefore list its words in the order of the enumerators, counted from 0 without gaps; moving
  // a word would silently select another value.
  template <class E, std::size_t N>
  std::optional<E> name(const Json& v, const std::string& at, const std::array<std::string_view, N>& names) {
    if (!v.is_string()) {
      refuse("`" + at + "` must be a text");
      return std::nullopt;
    }
    // The key path is passed as the name, so a refusal can say where the unknown word stood. The
    // match is exact, so "thin" is not taken for "Thin".
    auto i = match_word(at, *v.as_string(), std::span<const std::string_view>(names));
    if (!i) {
      refuse(std::move(i).error());
      return std::nullopt;
    }
    return static_cast<E>(*i);
  }

  // The documented forms first, then the workbook file's own.
  std::optional<Color> color(const Json& v, const std::string& at) {
    // The file's "Auto" is caught here as well, since color_param compares that word without case.
    // A colour object with a "theme" index also ends here, before the file forms are tried.
    if (auto c = typed::color_param(&v)) return c;
    if (const JsonObject* o = v.as_object(); o && o->size() == 1) {
      // The upper limit is checked before the cast, which would otherwise drop the high bits of a
      // larger number and give a different colour.
      if (const Json* rgb = o->find("Rgb"); rgb && rgb->kind() == Json::Kind::UInt && *rgb->as_u64() <= 0xFFFFFFFFu)
        return Color::rgb(static_cast<std::uint32_t>(*rgb->as_u64()));
      if (const Json* th = o->find("Theme")) {
        const JsonArray* pair = th->as_array();
        // An index above 11 is refused in this form, whereas color_param turns a theme of 12 into
        // 11.
        if (pair && pair->size() == 2 && (*pair)[0].kind() == Json::Kind::UInt && *(*pair)[0].as_u64() <= 11 &&
            (*pair)[1].is_integer()) {
          // The file form already counts in thousandths, so nothing is scaled: [4, -250] means the
          // same as {theme: 4, tint: -0.25}.
          const std::int64_t tint = std::clamp<std::int64_t>((*pair)[1].as_i64().value_or(0), -32768, 32767);
          return Color::theme(static_cast<std::uint8_t>(*(*pair)[0].as_u64()), static_cast<std::int16_t>(tint));
        }
      }
    }
    refuse("`" + at + "` must be a colour: \"#RRGGBB\", \"none\", \"auto\" or {theme, tint}");
    return std::nullopt;
  }

  // Keys that are absent leave their optionals empty, which `apply` reads as "leave the style's
  // value alone". A refused value leaves its field empty too, but then the error stops the walk
  // and the patch is discarded.
  void font(const Json& value, const std::string& base, StylePatch::FontPart& out) {
    const JsonObject* o = object(value, base);
    if (!o) return;
    for (const auto& [key, v] : *o) {
      const std::string at = base + "." + key;
      if (key == "name") {
        out.name = text(v, at);
      } else if (key == "size") {
        // A fraction is allowed, so 10.5 passes, while 409.5 lies above the limit.
        if (auto x = number(v, at, 1, 409, false)) out.size = static_cast<float>(*x);
      } else if (key == "bold") {
        out.bold = boolean(v, at);
      } else if (key == "italic") {
        out.italic = boolean(v, at);
      } else if (key == "strike") {
        out.strike = boolean(v, at);
      } else if (key == "underline") {
        out.underline = name<Underline>(v, at, underline_names);
      } else if (key == "color") {
        out.color = color(v, at);
      } else if (key == "vert") {
        out.vert = name<VertAlign>(v, at, vert_align_names);
      } else {
        unknown(at);
      }
      if (error_) return;
    }
  }

  // The fields are read one by one even though a fill is written as a whole. With only "fg" given,
  // `apply` takes the pattern and the background from the style.
  void fill(const Json& value, const std::string& base, StylePatch::FillPart& out) {
    const JsonObject* o = object(value, base);
    if (!o) return;
    for (const auto& [key, v] : *o) {
      const std::string at = base + "." + key;
      if (key == "pattern") {
        out.pattern = name<PatternType>(v, at, pattern_type_names);
      } else if (key == "fg") {
        out.fg = color(v, at);
      } else if (key == "bg") {
        out.bg = color(v, at);
      } else {
        unknown(at);
      }
      if (error_) return;
    }
  }

  // Serves all six border lines. The side is already part of `base`, so a message can name
  // `style.borders.left.color`.
  void line(const Json& value, const std::string& base, BorderLinePatch& out) {
    const JsonObject* o = object(value, base);
    if (!o) return;
    for (const auto& [key, v] : *o) {
      const std::string at = base + "." + key;
      if (key == "style") {
        out.style = name<BorderStyle>(v, at, border_style_names);
      } else if (key == "color") {
        out.color = color(v, at);
      } else {
        unknown(at);
      }
      if (error_) return;
    }
  }

  void borders(const Json& value, const std::string& base, StylePatch::BordersPart& out) {
    const JsonObject* o = object(value, base);
    if (!o) return;
    for (const auto& [key, v] : *o) {
      const std::string at = base + "." + key;
      // An empty object for a side is accepted and sets neither its style nor its colour.
      if (key == "left") line(v, at, out.left);
      else if (key == "right") line(v, at, out.right);
      else if (key == "top") line(v, at, out.top);
      else if (key == "bottom") line(v, at, out.bottom);
      else if (key == "diagDown" || key == "diag_down") line(v, at, out.diag_down);
      else if (key == "diagUp" || key == "diag_up") line(v, at, out.diag_up);
      else unknown(at);
      if (error_) return;
    }
  }

  void align(const Json& value, const std::string& base, StylePatch::AlignPart& out) {
    const JsonObject* o = object(value, base);
    if (!o) return;
    for (const auto& [key, v] : *o) {
      const std::string at = base + "." + key;
      if (key == "h") {
        out.h = name<HAlign>(v, at, h_align_names);
      } else if (key == "v") {
        out.v = name<VAlign>(v, at, v_align_names);
      } else if (key == "wrap") {
        out.wrap = boolean(v, at);
      } else if (key == "shrink") {
        out.shrink = boolean(v, at);
      } else if (key == "indent") {
        // The limit of 250 lies within the range of uint8_t, so the cast cannot wrap.
        if (auto x = number(v, at, 0, 250, true)) out.indent = static_cast<std::uint8_t>(*x);
      } else if (key == "rotation") {
        // 255 stacks the letters; every other rotation is an angle.
        if (v.is_integer() && v.as_i64() == 255) out.rotation = 255;
        else if (auto x = number(v, at, -90, 90, true)) out.rotation = static_cast<std::int16_t>(*x);
      } else {
        unknown(at);
      }
      if (error_) return;
    }
  }

  void protection(const Json& value, const std::string& base, StylePatch::ProtectionPart& out) {
    const JsonObject* o = object(value, base);
    if (!o) return;
    for (const auto& [key, v] : *o) {
      const std::string at = base + "." + key;
      if (key == "locked") out.locked = boolean(v, at);
      else if (key == "hidden") out.hidden = boolean(v, at);
      else unknown(at);
      if (error_) return;
    }
  }

  std::string root_;
  // Empty as long as the read goes well. The loops test it after each key, so a new part reader
  // has to do the same or it would carry on past a refusal.
  std::optional<std::string> error_;
};

// Being set is what counts, not the value: {"bold": false} turns bold off, while a missing "bold"
// leaves it as it was.
template <class T>
void put(const std::optional<T>& from, T& to) {
  if (from) to = *from;
}

// Style and colour are laid over separately, so a patch with only a colour keeps the line's style.
void put_line(const BorderLinePatch& p, BorderLine& line) {
  put(p.style, line.style);
  put(p.color, line.color);
}

}  // namespace

// Nothing is checked again here; the ranges were enforced while reading, so a patch built by hand
// must keep to them. The patch itself is not changed and can be laid over many styles in turn.
void StylePatch::apply(Style& st) const {
  put(font.name, st.font.name);
  put(font.size, st.font.size);
  put(font.bold, st.font.bold);
  put(font.italic, st.font.italic);
  put(font.strike, st.font.strike);
  put(font.underline, st.font.underline);
  put(font.color, st.font.color);
  put(font.vert, st.font.vert);
  // Any part of the fill given sets the whole fill: the file's copy of it ends.
  if (fill.pattern || fill.fg || fill.bg)
    st.fill.set(fill.pattern.value_or(st.fill.pattern()), fill.fg.value_or(st.fill.fg()), fill.bg.value_or(st.fill.bg()));
  put_line(borders.left, st.borders.left);
  put_line(borders.right, st.borders.right);
  put_line(borders.top, st.borders.top);
  put_line(borders.bottom, st.borders.bottom);
  put_line(borders.diag_down, st.borders.diag_down);
  put_line(borders.diag_up, st.borders.diag_up);
  put(align.h, st.align.h);
  put(align.v, st.align.v);
  put(align.wrap, st.align.wrap);
  put(align.shrink, st.align.shrink);
  put(align.indent, st.align.indent);
  put(align.rotation, st.align.rotation);
  // The patch holds plain text and the style a NumFmt, so the value is converted here instead of
  // going through `put`.
  if (num_fmt) st.num_fmt = NumFmt(*num_fmt);
  put(protection.locked, st.protection.locked);
  put(protection.hidden, st.protection.hidden);
}

Result<StylePatch, std::string> read_style_patch(const Json& value, std::string_view name) {
  return PatchReader(name).read(value);
}

}  // namespace quorvane
