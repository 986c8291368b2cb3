// The spelling family's handlers: checking a sheet's text cells, the session's custom words,
// corrections in one cell or everywhere, and related words.
#include <string>

#include "core/text.h"
#include "engine/cmd/insert/entry_text.h"
#include "engine/cmd/params.h"
#include "engine/cmd/spelling/spelling.h"
#include "engine/session.h"

namespace quorvane::cmd::spelling {
namespace {

constexpr std::string_view no_dictionary =
    "No dictionary is available on this system (Quorvane uses the system word list).";

Json texts(std::vector<std::string> list) {
  JsonArray out;
  out.reserve(list.size());
  for (std::string& s : list) out.push_back(Json(std::move(s)));
  return Json(std::move(out));
}

// The area a check covers: the first range of a text `range`, else the used range, else the
// active cell.
Result<RangeRef, EngineError> checked_area(const Session& s, const Json& p, const Sheet& sheet) {
  if (str_param(p, "range")) {
    auto ranges = target_ranges(s, p);
    if (!ranges) return Err{std::move(ranges).error()};
    if (!ranges->empty()) return ranges->front();
  }
  if (auto used = sheet.used_range()) return *used;
  return RangeRef::cell((*s.doc())->selection.active);
}

}  // namespace

Result<Json, EngineError> check(Session& s, const Json& p, const WordSet& words) {
  if (words.empty()) return Err{EngineError::message(no_dictionary)};
  // The check covers a sheet named by `sheet` or `range`; a `cell` names none.
  Json without_cell = p;
  if (JsonObject* o = without_cell.as_object()) o->erase("cell");
  auto index = target_sheet(s, without_cell);
  if (!index) return Err{std::move(index).error()};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Sheet& sheet = (*d)->wb->sheet(*index);
  auto area = checked_area(s, p, sheet);
  if (!area) return Err{std::move(area).error()};

  const std::span<const std::string> custom = s.prefs.custom_words;
  JsonArray issues;
  sheet.cells.for_each_in(*area, [&](CellRef at, const Cell& cell) {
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

Result<Json, EngineError> thesaurus(const Json& p, const WordSet& words) {
  return texts(related_words(words, str_param(p, "word").value_or("")));
}

Result<Json, EngineError> add_word(Session& s, const Json& p) {
  const auto word = str_param(p, "word");
  if (!word) return Err{bad("review.addToDictionary", "missing `word`")};
  for (const std::string& w : s.prefs.custom_words)
    if (iequals_ascii(w, *word)) return Json();
  s.prefs.custom_words.emplace_back(*word);
  return Json();
}

Result<Json, EngineError> change(Session& s, const Json& p) {
  const auto word = str_param(p, "word");
  if (!word) return Err{bad("review.changeSpelling", "missing `word`")};
  const auto to = str_param(p, "to");
  if (!to) return Err{bad("review.changeSpelling", "missing `to`")};
  if (bool_param(p, "all").value_or(false)) {
    JsonObject replace;
    replace.set("all", Json(true));
    replace.set("matchCase", Json(true));
    replace.set("what", Json(*word));
    replace.set("with", Json(*to));
    return s.execute("edit.replace", Json(std::move(replace)));
  }
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  const std::size_t sheet = wb.active_sheet;
  auto given = cell_param_on(s, p, "cell", sheet);
  if (!given) return Err{std::move(given).error()};
  if (!*given) return Err{bad("review.changeSpelling", "missing `cell`")};
  const CellRef at = **given;
  const auto replace_first = [&](std::string text) {
    if (const std::size_t found = text.find(*word); found != std::string::npos) text.replace(found, word->size(), *to);
    return text;
  };
  // A text is corrected as text, so a correction that reads as a number or formula stays text;
  // other cells are corrected in their entry, which keeps every digit of a number.
  const Cell* cell = wb.sheet(sheet).cell(at.row, at.col);
  std::string input = cell && !cell->formula && cell->value.is_text()
                          ? insert::text_entry(wb, sheet, at.row, at.col, replace_first(cell->value.as_text()))
                          : replace_first(insert::entry_text(wb, sheet, at.row, at.col));
  JsonObject set;
  set.set("cell", Json(at.a1()));
  set.set("input", Json(std::move(input)));
  return s.execute("cell.set", Json(std::move(set)));
}

}  // namespace quorvane::cmd::spelling
