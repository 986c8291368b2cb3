// Themes: the workbook's theme from the built-in table or from twelve given colours.
#include "engine/cmd/page_layout/page_layout.h"

#include <array>
#include <string>

#include "core/text.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::page_layout {
namespace {

// Replaces the workbook theme's name and colours, and its fonts where they are given, in a single
// edit. The caller's colour list wins when it yields exactly twelve usable values; otherwise the
// name is looked up in this table, ignoring ASCII case. The colours are settled before the edit
// begins, so an unknown name is refused with the theme unchanged.
constexpr NamedTheme named_themes[] = {
    {"Craft", {0xFFFFFF, 0x000000, 0xE8E8E8, 0x0E2841, 0x156082, 0xE97132, 0x196B24, 0x0F9ED5, 0xA02B93, 0x4EA72E,
               0x467886, 0x96607D}},
    {"Slate", {0xFFFFFF, 0x1F2328, 0xEEF1F4, 0x3B4652, 0x4F6D8A, 0x8AA1B8, 0xC27C4C, 0x6F9A72, 0x9D6C9B, 0xD3B25A,
               0x2F6FB0, 0x7A5C8F}},
    {"Meadow", {0xFFFFFF, 0x16241A, 0xEEF4EA, 0x2E4A33, 0x4D8B3F, 0x9BC53D, 0xE4B33A, 0x2E8C83, 0xC4643C, 0x7B6A9E,
                0x2B7A57, 0x6E7F3A}},
    {"Ember", {0xFFFFFF, 0x2A1A14, 0xF6EEE8, 0x5A2E1E, 0xD9532B, 0xF2994A, 0xF2C94C, 0x8C3B2E, 0x4A6FA5, 0x6F8F4E,
               0xB5472A, 0x8C6A5A}},
    {"Ocean", {0xFFFFFF, 0x0B1E2D, 0xE8F1F7, 0x123A5A, 0x1F78B4, 0x33A6CC, 0x52C7B8, 0x3B5BA5, 0xF2A65A, 0x8E6CB8,
               0x1A6FA8, 0x6A7FB0}},
    {"Orchid", {0xFFFFFF, 0x24152B, 0xF3EDF6, 0x4B2C5E, 0x8E44AD, 0xC56CF0, 0xF78FB3, 0x3DC1D3, 0xF5CD79, 0x63CDDA,
                0x7E3FA0, 0xB066B0}},
    {"Graphite", {0xFFFFFF, 0x111111, 0xEDEDED, 0x333333, 0x595959, 0x7F7F7F, 0xA5A5A5, 0x3C78D8, 0xCC4125, 0x6AA84F,
                  0x3C78D8, 0x8E7CC3}},
};

// "#1F77B4", "1f77b4", "##+1F77B4": leading "#"s, an optional "+", then hexadecimal digits only.
std::optional<std::uint32_t> colour(const Json& element) {
  const std::string* text = element.as_string();
  if (!text) return std::nullopt;
  std::string_view rest = *text;
  while (!rest.empty() && rest.front() == '#') rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : rest) {
    int digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    // Each digit shifts the earlier ones up four bits: "1F" gives 1, then 1 * 16 + 15 = 31.
    value = value * 16 + static_cast<std::uint64_t>(digit);
    // Checked at every digit, so a long run of digits cannot overflow the accumulator.
    if (value > 0xFFFF'FFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::array<std::uint32_t, 12>> twelve_colours(const Json* v) {
  const JsonArray* list = v ? v->as_array() : nullptr;
  if (!list) return std::nullopt;
  std::array<std::uint32_t, 12> out{};
  std::size_t n = 0;
  for (const Json& element : *list) {
    const auto c = colour(element);
    // An unusable entry leaves no gap, so later colours move up one theme index: thirteen entries
    // with one bad still make twelve.
    if (!c) continue;
    if (n == out.size()) return std::nullopt;  // more than twelve usable colours
    out[n++] = *c;
  }
  if (n != out.size()) return std::nullopt;
  return out;
}

// The span views static storage, so it stays valid for the whole run.
std::span<const NamedTheme> themes() { return named_themes; }

Reply theme(Session& s, const Params& p) {
  const std::string name(*p.text("name"));
  // A missing list, or one without exactly twelve usable colours, is no error in itself: the name
  // then decides. With twelve colours the name need not be in the table.
  auto colours = twelve_colours(p.json("colors"));
  if (!colours) {
    for (const NamedTheme& t : named_themes)
      if (iequals_ascii(t.name, name)) colours = t.colors;
    if (!colours) return Err{p.bad("unknown theme `" + name + "`")};
  }
  const auto major = p.text("majorFont");
  const auto minor = p.text("minorFont");
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    // Stored as the caller spelled it, so "ocean" takes the colours of "Ocean" but keeps its lower
    // case.
    c.wb.theme.name = name;
    c.wb.theme.colors = *colours;
    // A font that was not given leaves the workbook's current one in place, even when the colours
    // change.
    if (major) c.wb.theme.major_font = std::string(*major);
    if (minor) c.wb.theme.minor_font = std::string(*minor);
    return {};
  });
  if (!done) return Err{done.error()};
  return Json();
}

}  // namespace quorvane::cmd::page_layout
