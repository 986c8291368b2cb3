// The sheets the workbook element lists: each read in its order (a worksheet into the model, a chart
// sheet kept as read), named uniquely, and placed.
#include "formats/xlsx/sheet_list_read.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/text.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/kept/kept_features.h"
#include "formats/xlsx/pivots/pivot_part.h"
#include "formats/xlsx/sheets/kept_read.h"
#include "formats/xlsx/sheets/sheet_io.h"
#include "formats/xlsx/sheets/sheet_text.h"
#include "formats/xlsx/xlsx_read.h"

namespace quorvane {
namespace {

Visibility visibility_of(const El& sheet) {
  const auto state = sheet.attr("state");
  return state == "hidden" ? Visibility::Hidden : state == "veryHidden" ? Visibility::VeryHidden : Visibility::Visible;
}

constexpr std::string_view worksheet_content_type = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

std::string_view trim(std::string_view s) {
  while (!s.empty() && xml::is_xml_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && xml::is_xml_space(s.back())) s.remove_suffix(1);
  return s;
}

// The sheet names given so far, in lower case, with the next suffix to try for each stem, so that
// a file listing many sheets of one name costs no more than a file of distinct names.
struct TakenNames {
  std::unordered_set<std::string> names;
  std::unordered_map<std::string, std::size_t> next_suffix;
};

// The name, and with a report, a warning for each way in which it differs from the raw name.
std::string unique_name_in(TakenNames& taken, std::string_view raw, std::size_t index, ReadReport* report = nullptr) {
  std::string cleaned(raw);
  const bool controls = remove_sheet_name_controls(cleaned);
  const bool removed = std::erase_if(cleaned, [](char c) { return std::string_view("*/:?[\\]").find(c) != std::string_view::npos; }) > 0;
  std::string name(first_chars(cleaned, Workbook::max_sheet_name_chars));
  const bool cut = name.size() < cleaned.size();
  const bool blank = trim(name).empty();
  if (blank) name = "Sheet" + std::to_string(index + 1);
  if (!taken.names.insert(ascii_lower(name)).second) {
    const std::string stem(first_chars(name, 25));
    std::size_t& n = taken.next_suffix.try_emplace(ascii_lower(stem), 2).first->second;
    for (;; ++n) {
      std::string candidate = stem + " (" + std::to_string(n) + ")";
      if (taken.names.insert(ascii_lower(candidate)).second) {
        if (report) report->warn("sheet \"" + name + "\" was renamed \"" + candidate + "\": another sheet has that name");
        name = std::move(candidate);
        break;
      }
    }
  }
  if (report && controls) report->warn(sheet_name_controls_warning(name));
  if (report && removed) report->warn("sheet \"" + name + "\": the characters * / : ? [ \\ ] were removed from its name");
  if (report && cut) report->warn("sheet \"" + name + "\": its name was cut to 31 characters");
  if (report && blank) report->warn("a sheet with a blank name was named \"" + name + "\"");
  return name;
}

const Rel* sheet_rel(std::span<const Rel> rels, const El& sheet) {
  if (const auto id = sheet.attr("id"))
    for (const Rel& r : rels)
      if (r.id == *id) return &r;
  return nullptr;
}

// The worksheet parts of the sheets listed without a relationship id (or with one the workbook's
// relationships lack), found by their place among the package's worksheet parts that no other
// sheet names: what a reader that goes by content types finds. Empty when every sheet has
// its relationship.
std::vector<std::optional<std::string>> parts_by_position(read::Import& imp, const El& wb, std::span<const Rel> rels) {
  const El* sheets = wb.child("sheets");
  if (!sheets) return {};
  std::vector<bool> named;
  // A worksheet relationship no sheet names leads to a part as free as one no relationship names.
  std::unordered_set<std::string> claimed;
  for (const El& s : sheets->kids("sheet")) {
    const Rel* rel = sheet_rel(rels, s);
    named.push_back(rel != nullptr);
    if (rel && !rel->external) claimed.insert(package::normalize(rel->target));
  }
  if (std::all_of(named.begin(), named.end(), [](bool b) { return b; })) return {};
  if (!imp.content_types) {
    auto root = imp.ctx.pkg.read_xml("[Content_Types].xml");
    imp.content_types = root && *root ? ContentTypes::from_xml(**root) : ContentTypes();
  }
  std::vector<std::string> typed;
  for (std::string& part : imp.content_types->parts_of(worksheet_content_type, imp.ctx.pkg.entry_names()))
    if (imp.ctx.pkg.has(part)) typed.push_back(std::move(part));
  return package::parts_by_position(named, typed, claimed);
}

// One worksheet part with its PivotTables and what is kept of it; a part that cannot be read
// becomes an empty sheet with a warning, unless its failure ends the import.
Result<Sheet, IoError> read_worksheet(read::Import& imp, CachesIn& pivot_caches, KeptReader& keeper,
                                      const std::string& part, const std::string& name) {
  read::Ctx& ctx = imp.ctx;
  SheetText text;
  imp.sheet_rich_errors.clear();
  auto sheet = read::read_sheet(imp, part, name, text);
  Sheet result;
  if (sheet) {
    result = std::move(*sheet);
  } else {
    if (sheet.error().ends_import()) return Err{std::move(sheet).error()};
    ctx.warn("sheet \"" + name + "\" could not be read: " + sheet.error().text());
    result = Sheet(name);
  }
  if (auto pivots = read_pivots(imp, pivot_caches, part, name)) {
    result.pivots = std::move(pivots->tables);
    result.kept_pivots = std::move(pivots->kept);
  } else {
    if (pivots.error().ends_import()) return Err{std::move(pivots).error()};
    ctx.warn("PivotTables on sheet \"" + name + "\" could not be read: " + pivots.error().text());
  }
  result.kept = keeper.sheet(ctx, part, result, text);
  if (!imp.sheet_rich_errors.empty()) {
    auto kept = result.kept ? std::make_shared<KeptContent>(*result.kept) : std::make_shared<KeptContent>();
    kept->rich_errors = std::move(imp.sheet_rich_errors);
    // By place, as the writer meets the cells.
    std::stable_sort(kept->rich_errors.begin(), kept->rich_errors.end(), [](const auto& a, const auto& b) {
      return std::pair(a.row, a.col) < std::pair(b.row, b.col);
    });
    result.kept = std::move(kept);
  }
  imp.sheet_rich_errors.clear();
  kept::find_feature_slots(result);
  return result;
}

}  // namespace

std::string unique_name(std::span<const std::shared_ptr<const Sheet>> existing, std::string_view raw, std::size_t index) {
  TakenNames taken;
  for (const auto& s : existing) taken.names.insert(ascii_lower(s->name));
  return unique_name_in(taken, raw, index);
}

namespace read {

// Worksheets that would take the package past its budget are refused before any is parsed.
Result<void, IoError> check_sheets_budget(read::Ctx& ctx, const El& wb, std::span<const Rel> rels) {
  const El* sheets = wb.child("sheets");
  if (!sheets) return {};
  std::vector<std::string> parts;
  for (const El& s : sheets->kids("sheet"))
    if (const auto id = s.attr("id"))
      for (const Rel& r : rels)
        if (r.id == *id && r.kind == "worksheet") parts.push_back(r.target);
  return ctx.pkg.check_budget(parts);
}

// The sheets the workbook element lists, in its order: worksheets into the model, chart sheets
// kept as read, anything else skipped with a warning. A workbook without a worksheet gets an
// empty one.
Result<SheetPlaces, IoError> read_sheets(read::Import& imp, const El& wb, std::span<const Rel> rels,
                                         KeptReader& keeper, Workbook& book) {
  read::Ctx& ctx = imp.ctx;
  CachesIn pivot_caches(wb, rels);
  SheetPlaces places;
  TakenNames taken;
  const std::vector<std::optional<std::string>> by_position = parts_by_position(imp, wb, rels);
  if (const El* sheets = wb.child("sheets"))
    for (const El& s : sheets->kids("sheet")) {
      const std::size_t i = places.positions.size();
      places.positions.emplace_back();
      places.chartsheet_positions.emplace_back();
      places.skipped.emplace_back();
      const std::string raw(s.attr("name").value_or(""));
      const Rel* rel = sheet_rel(rels, s);
      Rel found;
      if (!rel && i < by_position.size() && by_position[i]) {
        found = Rel{"", "worksheet", *by_position[i], false};
        rel = &found;
        ctx.warn("sheet \"" + raw + "\" names no part; read " + found.target +
                 ", the worksheet part in its place in the package");
      }
      if (!rel) {
        ctx.warn("sheet \"" + raw + "\" has no part; skipped");
        continue;
      }
      if (rel->kind == "chartsheet") {
        if (auto kept = chart::keep_chartsheet(imp, rel->target)) {
          kept->name = raw;
          kept->after = book.sheets.size();
          kept->visibility = visibility_of(s);
          places.chartsheet_positions[i] = book.chartsheets.size();
          book.chartsheets.push_back(std::make_shared<const KeptChartsheet>(std::move(*kept)));
          continue;
        }
      }
      if (rel->kind != "worksheet") {
        // What the sheet's part reaches (a dialog's drawing and controls, printer settings) goes
        // with it, and the warning tells of it too.
        const std::string skipped = "sheet \"" + raw + "\" is a " + rel->kind + " and was skipped";
        ctx.report.drop("rel:" + rel->kind, skipped);
        if (!rel->external)
          if (auto own = kept::raw_rels(ctx.pkg, rel->target)) {
            // A PivotTable's cache goes from the workbook's list when its tables went.
            const bool pivots = std::any_of(own->begin(), own->end(), [](const KeptRel& r) {
              return kept::is_kind(r, {"pivotTable"});
            });
            kept::tell_reached(ctx, *own, skipped, {pivots ? "book:pivotCaches" : ""});
          }
        places.skipped[i] = skipped;
        continue;
      }
      const std::string name = unique_name_in(taken, raw, i, &ctx.report);
      auto sheet = read_worksheet(imp, pivot_caches, keeper, rel->target, name);
      if (!sheet) return Err{std::move(sheet).error()};
      sheet->visibility = visibility_of(s);
      // The workbook's custom views name the sheet they show first by the file's id of it, whether
      // or not the sheet keeps views of its own.
      if ((sheet->kept && !sheet->kept->cells.custom_views.empty()) || wb.child("customWorkbookViews"))
        if (const auto id = s.attr("sheetId")) {
          auto kept = sheet->kept ? std::make_shared<KeptContent>(*sheet->kept) : std::make_shared<KeptContent>();
          kept->sheet_id = std::string(*id);
          sheet->kept = std::move(kept);
        }
      places.positions[i] = book.sheets.size();
      places.sheet_parts.push_back(rel->target);
      book.sheets.push_back(std::make_shared<const Sheet>(std::move(*sheet)));
    }
  places.lone_caches = lone_caches(imp, pivot_caches);
  if (book.sheets.empty()) {
    ctx.warn("the workbook has no worksheets; added an empty sheet");
    book.sheets.push_back(std::make_shared<const Sheet>(Sheet("Sheet1")));
  }
  return places;
}

// The model sheet the file showed first; the first sheet when that one is no worksheet.
std::size_t shown_sheet(const El& wb, const SheetPlaces& places) {
  std::uint32_t active_tab = 0;
  if (const El* views = wb.child("bookViews"))
    if (const El* view = views->child("workbookView")) active_tab = view->attr_u32("activeTab").value_or(0);
  const auto& positions = places.positions;
  return active_tab < positions.size() && positions[active_tab] ? *positions[active_tab] : 0;
}
}  // namespace read
}  // namespace quorvane
