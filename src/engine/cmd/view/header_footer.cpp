// Header & Footer: whole texts and flags, or one section of one text with field names.
#include "engine/cmd/view/handlers.h"

#include <string>

#include "engine/cmd/edit.h"
#include "engine/cmd/params.h"
#include "engine/print/header_footer.h"
#include "engine/session.h"

namespace quorvane::cmd::view {
namespace {

constexpr std::string_view id = "pageLayout.headerFooter";
// The limit covers one whole text, with its three sections and their codes together, not each
// section alone.
constexpr std::size_t max_text_chars = 255;

// Ties a JSON key to the member it names, so one loop can read or write the texts by key without a
// branch per text.
struct TextField {
  std::string_view key;
  std::string PrintSettings::*field;
};
// Used in both directions: header_footer reads parameters through it and answer reports through
// it, so a text added here is accepted and returned alike.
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

// Reads the section form without touching the sheet, so a bad word fails before the edit starts.
// Missing choices default to the header, the centre and odd pages. For example, part "footer",
// page "even" and section "right" give even_footer and index 2.
Result<SectionEdit, EngineError> section_edit(const Json& p) {
  SectionEdit out;
  const std::string_view part = str_param(p, "part").value_or("header");
  if (part != "header" && part != "footer")
    return Err{bad(id, "`part` must be header or footer, not `" + std::string(part) + "`")};
  const std::string_view section = str_param(p, "section").value_or("center");
  if (section == "left")
    out.section = 0;
  else if (section == "center" || section == "centre")
    out.section = 1;
  else if (section == "right")
    out.section = 2;
  else
    return Err{bad(id, "`section` must be left, center or right, not `" + std::string(section) + "`")};
  const std::string_view page = str_param(p, "page").value_or("odd");
  const bool footer = part == "footer";
  if (page == "odd" || page == "all")
    out.field = footer ? &PrintSettings::footer : &PrintSettings::header;
  else if (page == "even")
    out.field = footer ? &PrintSettings::even_footer : &PrintSettings::even_header;
  else if (page == "first")
    out.field = footer ? &PrintSettings::first_footer : &PrintSettings::first_header;
  else
    return Err{bad(id, "`page` must be odd, even or first, not `" + std::string(page) + "`")};
  // A missing `text` counts as empty text, not as an error, so naming only a section replaces what
  // it held.
  out.text = quorvane::print::fields_to_codes(str_param(p, "text").value_or(""));
  return out;
}

// Copies the leading part of the text into a string of its own, so a longer text is shortened
// rather than refused.
std::string cut(std::string_view text) { return std::string(quorvane::print::first_chars(text, max_text_chars)); }

Json answer(const PrintSettings& ps) {
  JsonObject out;
  for (const TextField& f : text_fields) out.set(std::string(f.key), Json(ps.*f.field));
  out.set("differentFirst", Json(ps.different_first));
  out.set("differentOddEven", Json(ps.different_odd_even));
  return Json(std::move(out));
}

}  // namespace

Outcome header_footer(Session& s, const Json& p) {
  auto sheet_index = target_sheet(s, p);
  if (!sheet_index) return Err{sheet_index.error()};
  std::optional<SectionEdit> section;
  // Either of these keys selects the section form; `page` or `text` alone does not, and is then
  // ignored.
  if (str_param(p, "part") || str_param(p, "section")) {
    auto e = section_edit(p);
    if (!e) return Err{e.error()};
    section = std::move(*e);
  }
  // Filled inside the edit, where the sheet's settings are at hand, and returned only once the
  // edit has succeeded.
  Json out;
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sheet = c.sheet_mut(*sheet_index);
    if (!sheet) return Err{sheet.error()};
    PrintSettings& ps = (*sheet)->print;
    // The whole form goes first, so a section edit in the same call builds on its texts.
    for (const TextField& f : text_fields)
      if (const auto text = str_param(p, f.key)) ps.*f.field = cut(*text);
    if (const auto on = bool_param(p, "differentFirst")) ps.different_first = *on;
    if (const auto on = bool_param(p, "differentOddEven")) ps.different_odd_even = *on;
    if (section) {
      std::string& target = ps.*section->field;
      // Splitting and rejoining keeps the other two sections as they were. The cut comes after the
      // join, so a long new section can cost characters at the end of the joined text.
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

}  // namespace quorvane::cmd::view
