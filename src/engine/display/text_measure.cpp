// One measure of text for fitting and printing: the standard faces' widths of the PDF writer.
#include "engine/display/text_measure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "core/text.h"
#include "pdf/fonts.h"

namespace quorvane {
namespace {

// Whether a text of `units` thousandths of the size fits into the width, as pdf::text_width
// measures it. Widths in thousandths add up exactly, so a line is measured word by word.
class Fit {
 public:
  Fit(double size, double width) : size_(static_cast<float>(size)), width_(width) {
    // Fitting grows with the units, so up to some bound everything fits and past it nothing:
    // found once, it answers each question with one comparison. A bound past 10 million units,
    // where floats start to round the sum, keeps the measure itself.
    const double guess = width * 1000.0 / static_cast<double>(size_);
    if (!(guess >= 0 && guess < 1e7)) return;
    std::uint64_t u = static_cast<std::uint64_t>(guess);
    while (u > 0 && !measured(u)) --u;
    while (measured(u + 1)) ++u;
    most_ = u;
  }
  bool operator()(std::uint64_t units) const { return most_ ? units <= *most_ : measured(units); }

 private:
  bool measured(std::uint64_t units) const {
    return static_cast<double>(size_ * static_cast<float>(units) / 1000.0f) <= width_;
  }
  float size_;
  double width_;
  std::optional<std::uint64_t> most_;  // the most units that fit
};

// The width of the character at `at` in thousandths, and its length in bytes: printable ASCII
// straight from the face's table, anything else decoded.
class Units {
 public:
  explicit Units(render::Font face) : face_(face), ascii_(pdf::ascii_widths(face)) {}
  std::uint32_t at(std::string_view text, std::size_t at, std::size_t& len) const {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b >= 0x20 && b <= 0x7E) {
      len = 1;
      return ascii_ ? (*ascii_)[b - 0x20] : 600;
    }
    const auto d = utf8_decode(text, at);
    len = d.len;
    return pdf::char_units(face_, d.cp);
  }

 private:
  render::Font face_;
  const std::array<std::uint16_t, 95>* ascii_;
};

// Breaks `text` into lines and hands each to `emit` as a piece of `text`. A line is always one
// run of the text: words are split at single spaces and joined again by the space between them,
// and a word too long for a line is cut between characters.
template <class Emit>
void wrap(std::string_view text, render::Font face, double size, double width, Emit&& emit) {
  const Fit fits(size, width);
  const Units units(face);
  const std::uint64_t space = pdf::char_units(face, U' ');
  std::size_t emitted = 0;
  const auto put = [&](std::size_t from, std::size_t to) {
    emit(text.substr(from, to - from));
    ++emitted;
  };
  std::size_t para_start = 0;
  while (true) {
    const std::size_t para_end = std::min(text.find('\n', para_start), text.size());
    std::size_t line_start = para_start, line_end = para_start;
    std::uint64_t line_units = 0;
    std::size_t word_start = para_start;
    while (true) {
      // The word runs to the next space or the paragraph's end; it is measured as it is read.
      std::size_t word_end = word_start;
      std::uint64_t word_units = 0;
      for (std::size_t len = 0; word_end < para_end && text[word_end] != ' '; word_end += len)
        word_units += units.at(text, word_end, len);
      if (line_end == line_start) {
        line_start = word_start;
        line_units = word_units;
      } else if (!fits(line_units + space + word_units)) {
        put(line_start, line_end);
        line_start = word_start;
        line_units = word_units;
      } else {
        line_units += space + word_units;
      }
      line_end = word_end;
      // Too wide and more than one character: cut off the longest head that fits.
      while (!fits(line_units) && line_end - line_start > utf8_decode(text, line_start).len) {
        std::size_t at = line_start;
        std::uint64_t taken = 0;
        for (std::size_t len = 0; at < line_end; at += len) {
          const std::uint64_t next = taken + units.at(text, at, len);
          if (at > line_start && !fits(next)) break;
          taken = next;
        }
        if (at >= line_end) break;
        put(line_start, at);
        line_start = at;
        line_units -= taken;
      }
      if (emitted > max_wrapped_lines) return;
      if (word_end >= para_end) break;
      word_start = word_end + 1;
    }
    put(line_start, line_end);
    if (para_end >= text.size()) break;
    para_start = para_end + 1;
  }
}

}  // namespace

render::Font printed_face(const Font& font) {
  // Neighbouring cells mostly share a font name: its family is worked out once for a run of them.
  thread_local std::string last_name = "Calibri";
  thread_local pdf::Family last_family = pdf::family_for(last_name);
  if (font.name != last_name) {
    last_family = pdf::family_for(font.name);
    last_name = font.name;
  }
  return pdf::face_of(last_family, font.bold, font.italic);
}

double printed_size(float points) {
  return std::isfinite(points) ? std::clamp(static_cast<double>(points), 1.0, 409.0) : 11.0;
}

float text_width_px(std::string_view text, render::Font face, float points) {
  return pdf::text_width(face, points, text) * 96.0f / 72.0f;
}

double text_room(double width, double unit, unsigned indent) {
  return std::max(width - 4 * unit - static_cast<double>(indent) * 9.0 * unit, 0.0);
}

std::vector<std::string_view> wrap_lines(std::string_view text, render::Font face, double size, double width) {
  std::vector<std::string_view> lines;
  wrap(text, face, size, width, [&](std::string_view line) { lines.push_back(line); });
  return lines;
}

std::size_t wrapped_line_count(std::string_view text, render::Font face, double size, double width) {
  std::size_t n = 0;
  wrap(text, face, size, width, [&](std::string_view) { ++n; });
  return n;
}

}  // namespace quorvane
