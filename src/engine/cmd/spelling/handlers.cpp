// The spelling family's handlers: checking a sheet's text cells, the session's custom words,
// corrections in one cell or everywhere, and related words.
#include <string>

#include "core/text.h"
#include "engine/cmd/insert/entry_text.h"
#include "engine/cmd/spelling/spelling.h"
#include "engine/bus/services.h"
#include "engine/edit/entry.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::spelling {
namespace {

Json texts(std::vector<std::string> list) {
  JsonArray out;
  out.reserve(list.size());
  for (std::string& s : list) out.push_back(Json(std::move(s)));
  return Json(std::move(out));
}

// The area a check covers: the first range of a text `range`, else the used range, else the
// active cell.
RangeRef checked_area(const Session& s, const Params& p, const Sheet& sheet) {
  if (p.range_given() && !p.ranges().empty()) return p.ranges().front();
  if (auto used = sheet.used_range()) return *used;
  return RangeRef::cell(s.documents[s.active].selection.active);
}

// Every occurrence of `word` replaced by `to`, letter case counting; none when there is none.
std::optional<std::string> replaced_everywhere(std::string_view text, std::string_view word, std::string_view to) {
  std::size_t at = text.find(word);
  if (at == std::string_view::npos) return std::nullopt;
  std::string out;
  std::size_t from = 0;
  for (; at != std::string_view::npos; at = text.find(word, from)) {
    out.append(text.substr(from, at - from));
    out.append(to);
    from = at + word.size();
  }
  out.append(text.substr(from));
  return out;
}

// Change All: every cell of the active sheet whose entry holds the word is entered anew with each
// occurrence corrected, in one edit. An entry that no longer reads (a formula broken by the
// change) is kept as text in the cell's own formatting. {"replaced": cells changed}.
Reply change_all(Session& s, std::string_view word, std::string_view to) {
  auto changed = edit(s, [&](Ctx& c) -> Result<std::uint64_t, EngineError> {
    const std::size_t sheet = c.wb.active_sheet;
    if (sheet >= c.wb.sheets.size()) return std::uint64_t{0};
    std::vector<std::pair<CellRef, std::string>> todo;
    const Sheet& view = c.wb.sheet(sheet);
    view.cells.for_each([&](CellRef at, const Cell& cell) {
      if (view.cell_pictures.contains(at)) return;  // a picture's cell has no entry of its own
      if (auto text = replaced_everywhere(cell.input_text(), word, to)) todo.emplace_back(at, std::move(*text));
    });
    if (todo.empty()) return std::uint64_t{0};
    auto target = c.sheet_mut(sheet);
    if (!target) return Err{std::move(target).error()};
    Sheet& sh = **target;
    for (auto& [at, text] : todo) {
      auto typed = edit::input_to_cell(c.wb, sheet, at.row, at.col, text);
      if (!typed)
        sh.set_cell(at.row, at.col, Cell(Value::text(std::move(text)), sh.style_id(at.row, at.col)));
      else if (*typed)
        sh.set_cell(at.row, at.col, std::move(**typed));
      else
        sh.remove_cell(at.row, at.col);
      c.touch(sheet, at.row, at.col);
    }
    return static_cast<std::uint64_t>(todo.size());
  });
  if (!changed) return Err{std::move(changed).error()};
  JsonObject out;
  out.set("replaced", Json(*changed));
  return Json(std::move(out));
}

}  // namespace

EngineError no_dictionary() {
  return EngineError::message("No dictionary is available on this system (Quorvane uses the system word list).");
}

Reply check(Session& s, const Params& p, const WordSet& words) {
  if (words.empty()) return Err{no_dictionary()};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  // The check covers a sheet named by `sheet` or `range`; a `cell` names none.
  const Workbook& wb = *(*d)->wb;
  const std::size_t index = p.sheet_written() || p.range_given() ? p.sheet() : wb.active_sheet;
  if (index >= wb.sheets.size()) return Err{EngineError::no_workbook()};
  const Sheet& sheet = wb.sheet(index);
  const RangeRef area = checked_area(s, p, sheet);

  const std::span<const std::string> custom = s.prefs.custom_words;
  JsonArray issues;
  sheet.cells.for_each_in(area, [&](CellRef at, const Cell& cell) {
    if (cell.formula || !cell.value.is_text()) return true;
    std::string a1;
    for (std::string_view word : cut_words(cell.value.as_text())) {
      if (!worth_checking(word) || known(words, custom, word)) continue;
      if (a1.empty()) a1 = at.a1();
      JsonObject issue;
      issue.set("cell", Json(a1));
      issue.set("word", Json(word));
      issue.set("suggestions", texts(suggestions(words, word)));
      issues.push_back(Json(std::move(issue)));
    }
    return issues.size() < max_issues;
  });
  JsonObject out;
  out.set("done", Json(issues.empty()));
  out.set("issues", Json(std::move(issues)));
  return Json(std::move(out));
}

Reply related(std::string_view word, const WordSet& words) { return texts(related_words(words, word)); }

Reply add_word(Session& s, const Params& p) {
  const std::string_view word = *p.text("word");
  for (const std::string& w : s.prefs.custom_words)
    if (iequals_ascii(w, word)) return Json();
  s.prefs.custom_words.emplace_back(word);
  return Json();
}

Reply change(Session& s, const Params& p) {
  const std::string_view word = *p.text("word");
  const std::string_view to = *p.text("to");
  if (p.flag("all").value_or(false)) {
    if (word.empty()) return Err{p.bad("missing `word`")};
    return change_all(s, word, to);
  }
  const auto at = p.cell("cell");
  if (!at) return Err{p.bad("missing `cell`")};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  const std::size_t sheet = p.sheet();
  const auto replace_first = [&](std::string text) {
    if (const std::size_t found = text.find(word); found != std::string::npos) text.replace(found, word.size(), to);
    return text;
  };
  // A text is corrected as text, so a correction that reads as a number or formula stays text;
  // other cells are corrected in their entry, which keeps every digit of a number.
  const Cell* cell = wb.sheet(sheet).cell(at->row, at->col);
  const std::string input = cell && !cell->formula && cell->value.is_text()
                                ? insert::text_entry(wb, sheet, at->row, at->col, replace_first(cell->value.as_text()))
                                : replace_first(insert::entry_text(wb, sheet, at->row, at->col));
  auto done = edit(s, [&](Ctx& c) { return edit::set_input(c, sheet, *at, input); });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  out.set("cell", Json(at->a1()));
  out.set("value", Json(s.documents[s.active].wb->sheet(sheet).value(at->row, at->col).display()));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::spelling
