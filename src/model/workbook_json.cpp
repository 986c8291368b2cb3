// The JSON workbook file: workbook, calculation settings, defined names and document properties.
#include "model/workbook_json.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/value_json.h"
#include "model/base64_json.h"
#include "model/color_json.h"
#include "model/password_hash_json.h"
#include "model/sheet_json.h"
#include "model/style_json.h"

namespace quorvane {
namespace {

// Each element a sheet object, held shared from the moment it is read.
JsonStatus read_sheets(JsonReader& r, std::vector<std::shared_ptr<const Sheet>>& out) {
  // Sheets already in the list are dropped first. An error part way leaves the ones read so far,
  // which does no harm because the workbook reader fills a local workbook and gives it up on
  // failure.
  out.clear();
  if (auto st = r.begin_array("a sequence"); !st) return st;
  for (;;) {
    auto more = r.next_element();
    // The step has three outcomes: an error, false once the array has ended, and true when another
    // element waits to be read.
    if (!more) return Err{std::move(more).error()};
    if (!*more) return {};
    Sheet sheet;
    if (auto st = read_json(r, sheet); !st) return st;
    // The sheet moves behind a pointer to const, so later changes have to go through sheet_mut.
    out.push_back(Workbook::share(std::move(sheet)));
  }
}

// Null or base64 text.
JsonStatus read_vba(JsonReader& r, std::optional<std::vector<std::uint8_t>>& out) {
  return b64::opt::deserialize(r, out);
}

// Text, errors and other kinds that are not numbers pass, as only infinities and NaN lack a JSON
// form.
bool finite_number(const Value& v) { return !v.is_number() || std::isfinite(v.as_number()); }

// Numbers in a cell's value (an array's elements included) that the file can hold.
bool file_safe(const Value& v) {
  if (v.kind() != Value::Kind::Array) return finite_number(v);
  const auto& items = v.as_array().data();
  return std::all_of(items.begin(), items.end(), finite_number);
}

// A number that is not finite has no JSON form and would be written as null, which no number
// field reads back; the saved cell shows #NUM! instead, as a calculation gives for one.
Value file_safe_copy(const Value& v) {
  // Callers pass only values that failed file_safe, so one that is not an array must be a number
  // that is not finite.
  if (v.kind() != Value::Kind::Array) return Value::error(CellError::Num);
  // Working on a copy leaves the caller's array as it was. The elements are replaced one by one,
  // so {1, infinity, "a"} becomes {1, #NUM!, "a"}.
  Array a = v.as_array();
  for (Value& item : a.data_mut())
    if (!finite_number(item)) item = Value::error(CellError::Num);
  return Value::array(std::move(a));
}

bool file_safe(const Style& s) { return std::isfinite(s.font.size); }

Style file_safe_copy(Style s) {
  // Only the size is replaced; the rest of the style is kept.
  if (!std::isfinite(s.font.size)) s.font.size = Style::default_ref().font.size;
  return s;
}

// The workbook with every number that has no JSON form replaced, or none when it has none. The
// copy shares every sheet and band that needs no change.
std::optional<Workbook> file_safe_copy(const Workbook& wb) {
  std::optional<Workbook> copy;
  // Copies the workbook on the first change and hands back that same copy afterwards, so a
  // workbook that needs no change is never copied.
  auto own = [&]() -> Workbook& {
    if (!copy) copy = wb;
    return *copy;
  };
  for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
    // Positions are gathered while walking the original's const cells, and the changes are made
    // afterwards in the copy.
    std::vector<CellRef> bad;
    wb.sheets[i]->cells.for_each([&](CellRef at, const Cell& c) {
      if (!file_safe(c.value)) bad.push_back(at);
    });
    if (bad.empty()) continue;
    // The original keeps its own sheet, and each gathered position names a cell of that same
    // sheet, so the lookups below find one.
    Sheet* sheet = own().sheet_mut(i);
    for (CellRef at : bad) {
      Cell* c = sheet->cells.get_mut(at.row, at.col);
      c->value = file_safe_copy(c->value);
    }
  }
  const auto& styles = wb.styles.styles();
  // One bad style is enough to rebuild the whole table. The new list has one entry for each old
  // one in the same order, so a style's position does not shift.
  if (!std::all_of(styles.begin(), styles.end(), [](const Style& s) { return file_safe(s); })) {
    std::vector<Style> fixed;
    fixed.reserve(styles.size());
    for (const Style& s : styles) fixed.push_back(file_safe_copy(s));
    own().styles = StyleTable::from_list(std::move(fixed));
  }
  // The test reads the original and the change goes to the copy; index i means the same entry in
  // both.
  for (std::size_t i = 0; i < wb.cell_styles.size(); ++i) {
    if (file_safe(wb.cell_styles[i].second)) continue;
    auto& named = own().cell_styles[i].second;
    named = file_safe_copy(named);
  }
  // An empty result tells write_workbook_json to write the original.
  return copy;
}

std::string sheet_count_text(std::size_t n) {
  return n == 1 ? "1 sheet" : std::to_string(n) + " sheets";
}

}  // namespace

// Handles its own number that may not be finite, which is why file_safe_copy leaves the
// calculation settings alone.
void write_json(JsonWriter& w, const CalcSettings& c) {
  w.begin_object();
  w.field("mode", c.mode);
  w.field("iterative", c.iterative);
  w.field("max_iterations", c.max_iterations);
  // The reader requires a number here; a change limit that is not finite has no JSON form.
  w.field("max_change", std::isfinite(c.max_change) ? c.max_change : CalcSettings{}.max_change);
  w.field("precision_as_displayed", c.precision_as_displayed);
  w.end_object();
}

JsonStatus read_json(JsonReader& r, CalcSettings& out) {
  // Fields are read into a local and handed over only on success, so a failed read leaves the
  // caller's settings untouched. The readers below work the same way.
  CalcSettings c;
  auto st = read_record(r, "CalcSettings", json::required("mode", c.mode), json::required("iterative", c.iterative),
                        json::required("max_iterations", c.max_iterations), json::required("max_change", c.max_change),
                        json::required("precision_as_displayed", c.precision_as_displayed));
  if (st) out = c;
  return st;
}

void write_json(JsonWriter& w, const DefinedName& n) {
  w.begin_object();
  w.field("name", n.name);
  // Passed to the writer even when empty, unlike the workbook's structure_password, whose key is
  // then left out.
  w.field("scope", n.scope);
  w.field("formula", n.formula);
  w.field("comment", n.comment);
  w.field("hidden", n.hidden);
  w.end_object();
}

JsonStatus read_json(JsonReader& r, DefinedName& out) {
  DefinedName n;
  auto st = read_record(r, "DefinedName", json::required("name", n.name), json::optional("scope", n.scope),
                        json::required("formula", n.formula), json::required("comment", n.comment),
                        json::required("hidden", n.hidden));
  if (st) out = std::move(n);
  return st;
}

void write_json(JsonWriter& w, const DocProps& p) {
  w.begin_object();
  w.field("title", p.title);
  w.field("subject", p.subject);
  w.field("author", p.author);
  w.field("company", p.company);
  w.field("keywords", p.keywords);
  w.field("description", p.description);
  w.end_object();
}

JsonStatus read_json(JsonReader& r, DocProps& out) {
  DocProps p;
  auto st = read_record(r, "DocProps", json::required("title", p.title), json::required("subject", p.subject),
                        json::required("author", p.author), json::required("company", p.company),
                        json::required("keywords", p.keywords), json::required("description", p.description));
  if (st) out = std::move(p);
  return st;
}

// Has the same six keys as write_json above, but builds a value in memory instead of sending text
// to a writer.
Json to_json(const DocProps& p) {
  JsonObject o;
  o.set("title", Json(std::string_view(p.title)));
  o.set("subject", Json(std::string_view(p.subject)));
  o.set("author", Json(std::string_view(p.author)));
  o.set("company", Json(std::string_view(p.company)));
  o.set("keywords", Json(std::string_view(p.keywords)));
  o.set("description", Json(std::string_view(p.description)));
  return Json(std::move(o));
}

// Cell values and styles are written as they stand, so write_workbook_json runs file_safe_copy
// before calling this.
void write_json(JsonWriter& w, const Workbook& wb) {
  w.begin_object();
  w.key("sheets");
  w.begin_array();
  for (const auto& sheet : wb.sheets) write_json(w, *sheet);
  w.end_array();
  w.field("names", wb.names);
  w.field("styles", wb.styles);
  w.field("theme", wb.theme);
  w.field("date_system", wb.date_system);
  w.field("calc", wb.calc);
  w.field("active_sheet", wb.active_sheet);
  w.field("props", wb.props);
  w.field("protected_structure", wb.protected_structure);
  // The key is left out when there is no password, and the reader takes it as optional.
  if (wb.structure_password) w.field("structure_password", *wb.structure_password);
  w.field("custom_lists", wb.custom_lists);
  w.field("cell_styles", wb.cell_styles);
  // The key is written by hand because the base64 helper supplies just the value.
  w.key("vba_project");
  b64::opt::serialize(w, wb.vba_project);
  if (wb.csv_delimiter) w.field("csv_delimiter", *wb.csv_delimiter);
  w.end_object();
}

JsonStatus read_json(JsonReader& r, Workbook& out) {
  // Fields the file may omit keep the values this starting workbook gives them.
  Workbook wb = Workbook::without_sheets();
  // "vba_project" and "csv_delimiter" may also be left off the end of the array form.
  auto st = read_record(
      r, "Workbook", json::required("sheets", wb.sheets, read_sheets), json::required("names", wb.names),
      json::required("styles", wb.styles), json::required("theme", wb.theme),
      json::required("date_system", wb.date_system), json::required("calc", wb.calc),
      json::required("active_sheet", wb.active_sheet), json::required("props", wb.props),
      json::required("protected_structure", wb.protected_structure),
      json::optional("structure_password", wb.structure_password), json::required("custom_lists", wb.custom_lists),
      json::required("cell_styles", wb.cell_styles),
      json::defaulted("vba_project", wb.vba_project, read_vba), json::defaulted("csv_delimiter", wb.csv_delimiter));
  if (!st) return st;
  // The index checks wait until the whole record is read, since they need the final number of
  // sheets.
  const std::size_t count = wb.sheets.size();
  // A workbook without sheets keeps index 0 so the caller can decide what to make of it.
  if (wb.active_sheet >= std::max<std::size_t>(count, 1)) {
    // With 3 sheets, 0 to 2 pass and 3 is refused. With none, the limit is raised to 1, so 0
    // passes and 1 is refused.
    return Err{r.error("active sheet " + std::to_string(wb.active_sheet) + " is not one of the workbook's " +
                       sheet_count_text(count))};
  }
  for (const DefinedName& n : wb.names) {
    // There is no such allowance here: without sheets every scoped name is refused, while a name
    // with no scope passes.
    if (n.scope && *n.scope >= count) {
      return Err{r.error("defined name `" + n.name + "` belongs to sheet " + std::to_string(*n.scope) +
                         ", which is not one of the workbook's " + sheet_count_text(count))};
    }
  }
  out = std::move(wb);
  return {};
}

std::string write_workbook_json(const Workbook& wb) {
  JsonWriter w(JsonWriter::Layout::Pretty);
  std::uint64_t cells = 0;
  for (const auto& sheet : wb.sheets) cells += sheet->cells.len();
  // The guess is 256 bytes a cell plus 64 KiB, so 1,000 cells reserve 321,536 bytes. The cap of 2
  // GiB keeps a huge workbook from asking for more up front; it limits the reservation, not the
  // text.
  w.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(cells * 256 + 65'536, std::uint64_t{1} << 31)));
  if (auto safe = file_safe_copy(wb)) {
    write_json(w, *safe);
  } else {
    write_json(w, wb);
  }
  return w.take();
}

Result<Workbook, std::string> read_workbook_json(std::string_view bytes) {
  Workbook wb = Workbook::without_sheets();
  // The reader's error is reduced to its text, and the partly read workbook is dropped.
  if (auto st = read_json_text(bytes, wb); !st) return Err{st.error().text()};
  return wb;
}

}  // namespace quorvane
