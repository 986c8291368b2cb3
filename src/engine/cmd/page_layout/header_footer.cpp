// Header & Footer: whole texts and flags, or one section of one text with field names.
#include "engine/cmd/page_layout/page_layout.h"

#include <string>

#include "engine/bus/services.h"
#include "engine/print/header_footer.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::page_layout {
namespace {

constexpr std::size_t max_text_chars = 255;

struct TextField {
  std::string_view key;
  std::string PrintSettings::*field;
};
constexpr TextField text_fields[] = {
    {"header", &PrintSettings::header},           {"footer", &PrintSettings::footer},
    {"firstHeader", &PrintSettings::first_header}, {"firstFooter", &PrintSettings::first_footer},
    {"evenHeader", &PrintSettings::even_header},   {"evenFooter", &PrintSettings::even_footer},
};

// The section form's choice, checked before anything is edited.
struct SectionEdit {
  std::string PrintSettings::*field = &PrintSettings::header;
  std::size_t section = 1;  // left, centre, right
  std::string text;         // already in codes
};

// The part, section and page words are the row's ("centre" standing for center, "all" for odd).
Result<SectionEdit, EngineError> section_edit(const Params& p) {
  SectionEdit out;
  const bool footer = p.choice<HfPart>("part") == HfPart::Footer;
  out.section = static_cast<std::size_t>(p.choice<HfSection>("section").value_or(HfSection::Center));
  switch (*p.choice<HfPage>("page")) {
    case HfPage::Even: out.field = footer ? &PrintSettings::even_footer : &PrintSettings::even_header; break;
    case HfPage::First: out.field = footer ? &PrintSettings::first_footer : &PrintSettings::first_header; break;
    case HfPage::Odd: out.field = footer ? &PrintSettings::footer : &PrintSettings::header; break;
  }
  out.text = quorvane::print::fields_to_codes(p.text("text").value_or(""));
  return out;
}

std::string cut(std::string_view text) { return std::string(quorvane::print::first_chars(text, max_text_chars)); }

Json answer(const PrintSettings& ps) {
  JsonObject out;
  for (const TextField& f : text_fields) out.set(std::string(f.key), Json(ps.*f.field));
  out.set("differentFirst", Json(ps.different_first));
  out.set("differentOddEven", Json(ps.different_odd_even));
  return Json(std::move(out));
}

}  // namespace

Reply header_footer(Session& s, const Params& p) {
  const std::size_t sheet_index = p.sheet();
  std::optional<SectionEdit> section;
  if (p.given("part") || p.given("section")) {
    auto e = section_edit(p);
    if (!e) return Err{e.error()};
    section = std::move(*e);
  }
  Json out;
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(sheet_index);
    if (!sheet) return Err{sheet.error()};
    PrintSettings& ps = (*sheet)->print;
    // The whole form goes first, so a section edit in the same call builds on its texts.
    for (const TextField& f : text_fields)
      if (const auto text = p.text(f.key)) ps.*f.field = cut(*text);
    if (const auto on = p.flag("differentFirst")) ps.different_first = *on;
    if (const auto on = p.flag("differentOddEven")) ps.different_odd_even = *on;
    if (section) {
      std::string& target = ps.*section->field;
      auto parts = quorvane::print::split_header_footer(target);
      parts[section->section] = section->text;
      target = cut(quorvane::print::join_header_footer(parts));
    }
    out = answer(ps);
    return {};
  });
  if (!done) return Err{done.error()};
  return out;
}

}  // namespace quorvane::cmd::page_layout
