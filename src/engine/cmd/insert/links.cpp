// Hyperlinks on cells, and a symbol appended to the active cell's entry.
#include <array>
#include <optional>
#include <string>

#include "core/text.h"
#include "engine/bus/services.h"
#include "engine/edit/entry.h"
#include "engine/cmd/insert/annotations.h"
#include "engine/cmd/insert/entry_text.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::insert {
namespace {

constexpr std::array<std::string_view, 5> safe_schemes = {"http", "https", "ftp", "mailto", "file"};

bool ascii_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool ascii_digit(char c) { return c >= '0' && c <= '9'; }
// Browsers drop these anywhere in an address, so they must not hide a scheme from us either.
bool ignored(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// Letters then digits, as in "A1" or "XFD1048576": the start of a range such as "A1:B2".
bool cell_like(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && ascii_alpha(s[i])) ++i;
  if (i == 0 || i > 3 || i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (!ascii_digit(s[i])) return false;
  return true;
}

Json nothing() { return Json(); }

}  // namespace

bool link_target_allowed(std::string_view target) {
  std::size_t start = 0;
  while (start < target.size() && (ignored(target[start]) || target[start] == ' ')) ++start;
  std::string scheme;
  for (std::size_t i = start; i < target.size(); ++i) {
    const char c = target[i];
    if (ignored(c)) continue;
    if (c == ':') {
      if (scheme.empty() || !ascii_alpha(scheme.front())) return true;
      if (scheme.size() == 1 || cell_like(scheme)) return true;  // a drive letter, or a range
      for (std::string_view safe : safe_schemes)
        if (iequals_ascii(scheme, safe)) return true;
      return false;
    }
    if (!(ascii_alpha(c) || ascii_digit(c) || c == '+' || c == '-' || c == '.')) return true;
    scheme += c;
  }
  return true;  // no ":" at all
}

void apply_link_look(Style& style) {
  style.font.color = Color::theme(10, 0);
  style.font.underline = Underline::Single;
}

// The wrapper compares cell contents only, and a link on a cell that already shows a value
// changes its look alone: adding one needs the cell unlocked on a protected sheet.
std::vector<NeedsOn> link_needs(const Session&, const Params& p) {
  if (p.flag("remove").value_or(false) || !p.text("target")) return {};
  return {NeedsOn{p.sheet(), Need::UnlockedCells, p.cell("cell"), {}}};
}

Reply insert_link(Session& s, const Params& p) {
  const std::size_t sheet = p.sheet();
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const CellRef at = p.cell("cell").value_or((*d)->selection.active);

  if (p.flag("remove").value_or(false)) {
    auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
      if (!c.wb.sheet(sheet).hyperlinks.contains(at)) return {};
      auto sh = c.sheet_mut(sheet);
      if (!sh) return Err{std::move(sh).error()};
      (*sh)->hyperlinks.erase(at);
      return {};
    });
    if (!done) return Err{std::move(done).error()};
    return nothing();
  }

  const auto target = p.text("target");
  if (!target) {
    s.requests.push_back(UiRequest{UiRequest::Dialog{"insertLink", Json::object()}});
    return nothing();
  }
  if (!link_target_allowed(*target))
    return Err{p.bad("`target` must be a place in the workbook, a path, or an http, https, ftp, "
                                  "mailto or file address")};
  const auto text = p.text("text");
  const auto tooltip = p.text("tooltip");

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    const StyleId look = c.wb.styles.derive(c.wb.sheet(sheet).style_id(at.row, at.col), apply_link_look);
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    Sheet& target_sheet = **sh;
    // An in-cell picture shows no value of its own: the link's text takes its place.
    const bool shows_nothing =
        target_sheet.value(at.row, at.col).is_empty() || target_sheet.cell_pictures.contains(at);
    if (text)
      target_sheet.set_cell(at.row, at.col, Cell(Value::text(*text), look));
    else if (shows_nothing)
      target_sheet.set_cell(at.row, at.col, Cell(Value::text(*target), look));
    else
      target_sheet.set_style(at.row, at.col, look);
    Hyperlink link{std::string(*target), std::nullopt};
    if (tooltip) link.tooltip = std::string(*tooltip);
    target_sheet.hyperlinks.insert_or_assign(at, std::move(link));
    c.touch(sheet, at.row, at.col);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return nothing();
}

// The symbol goes at the end of the active cell's entry, which is entered anew as typed, in one
// edit: {"cell", "value"} with the value as the cell now shows it.
Reply insert_symbol(Session& s, const Params& p) {
  const std::string_view symbol = p.text("char").value_or("");
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  const std::size_t sheet = wb.active_sheet;
  const CellRef at = (*d)->selection.active;
  std::string input = entry_text(wb, sheet, at.row, at.col);
  input += symbol;
  auto done = edit(s, [&](Ctx& c) { return edit::set_input(c, sheet, at, input); });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  out.set("cell", Json(at.a1()));
  out.set("value", Json(s.documents[s.active].wb->sheet(sheet).value(at.row, at.col).display()));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::insert
