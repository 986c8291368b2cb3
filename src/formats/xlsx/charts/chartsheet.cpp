// Chart sheets: the model holds no sheet of that kind, so each is kept as read with its drawing
// and chart, its charts' formulas following edits, and written back among the worksheets.
#include "formats/xlsx/charts/chartsheet.h"

#include <algorithm>

#include "core/text.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/package.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/charts/chart_part.h"
#include "formats/xlsx/sheets/book_io.h"
#include "formats/xlsx/sheets/kept_read.h"
#include "formats/xlsx/sheets/sheet_text.h"

namespace quorvane {
namespace chart {
namespace {

constexpr std::string_view ct_chartsheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.chartsheet+xml";
constexpr std::string_view ct_chart = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
constexpr std::uint64_t max_sheet_bytes = 67'108'864;  // as for a chart part kept as read

// A name no worksheet takes: the sheet's own, else with " (2)", " (3)"… within the length limit.
std::string free_name(const Workbook& book, const std::vector<ChartsheetOut>& before, const std::string& name) {
  const auto taken = [&](std::string_view n) {
    return book.sheet_index(n) || std::any_of(before.begin(), before.end(),
                                              [&](const ChartsheetOut& c) { return iequals_ascii(c.name, n); });
  };
  if (!taken(name)) return name;
  for (std::size_t k = 2;; ++k) {
    const std::string suffix = " (" + std::to_string(k) + ")";
    const std::size_t room = Workbook::max_sheet_name_chars - suffix.size();
    std::size_t end = 0;
    for (std::size_t chars = 0; end < name.size() && chars < room; ++chars) {
      ++end;
      while (end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) ++end;
    }
    if (std::string candidate = name.substr(0, end) + suffix; !taken(candidate)) return candidate;
  }
}

// The chart sheet kept without its header and footer pictures, where they cannot be kept with
// it: the legacyDrawingHF element and the relationship it names are left out, and the import
// says so. None when the sheet cannot be kept even so, or has no such pictures.
std::optional<std::pair<KeptPart, std::vector<KeptPart>>> without_pictures(
    read::Import& imp, std::string_view name, std::span<const std::string_view> own) {
  auto bytes = imp.ctx.pkg.read_limited(name, max_sheet_bytes);
  if (!bytes || !*bytes || kept::entity_fault(name, **bytes)) return std::nullopt;
  std::string storage;
  const std::string_view text = xml::to_utf8(**bytes, storage);
  const std::string_view root = raw::start_tag(text);
  if (root.empty()) return std::nullopt;
  const std::size_t inner = static_cast<std::size_t>(root.data() - text.data()) + root.size();
  std::string out(text.substr(0, inner));
  std::optional<std::string> id;
  for (const raw::Child& c : raw::children(text.substr(static_cast<std::size_t>(root.data() - text.data())))) {
    if (c.local == "legacyDrawingHF" && !id) {
      id = kept::rel_id_attr(c.start_tag).value_or("");
      continue;
    }
    out.append(c.text);
  }
  if (!id) return std::nullopt;
  const std::size_t close = text.rfind("</");
  if (close == std::string_view::npos || close < inner) return std::nullopt;
  out.append(text.substr(close));
  auto rels = kept::raw_rels(imp.ctx.pkg, name);
  if (!rels) return std::nullopt;
  std::erase_if(*rels, [&](const KeptRel& r) { return r.id == *id; });
  KeptPart part{std::string(name), "", std::move(*rels), std::make_shared<const std::string>(std::move(out))};
  auto reached = keep_reached(imp, name, part.rels, own);
  if (!reached) return std::nullopt;
  imp.ctx.report.drop("sheet:legacyDrawingHF",
                      "chart sheet " + std::string(name) + ": header and footer pictures were dropped; its chart is kept");
  return std::pair{std::move(part), std::move(*reached)};
}

}  // namespace

std::optional<KeptChartsheet> keep_chartsheet(read::Import& imp, std::string_view name) {
  // The sheet's header and footer pictures are a VML drawing of its own, with their images.
  static constexpr std::string_view own[] = {"drawing",         "chart",           "chartStyle",
                                             "chartColorStyle", "chartUserShapes", "vmlDrawing"};
  auto kept = keep_part(imp, name, own);
  if (!kept) kept = without_pictures(imp, name, own);
  if (!kept) return std::nullopt;
  KeptChartsheet out;
  out.part = std::move(kept->first);
  out.part.content_type = std::string(ct_chartsheet);
  out.reached = std::move(kept->second);
  return out;
}

}  // namespace chart

std::vector<ChartsheetOut> write_chartsheets(const Workbook& book, BookOut& out, write::Rels& wb_rels) {
  using namespace chart;
  std::vector<ChartsheetOut> placed;
  for (std::size_t k = 0; k < book.chartsheets.size(); ++k) {
    const auto& sheet = book.chartsheets[k];
    std::vector<KeptPart> parts{sheet->part};
    for (const KeptPart& p : sheet->reached) {
      parts.push_back(p);
      // Its charts show the cells as they are now, as charts on worksheets do.
      if (p.content_type == ct_chart && p.bytes)
        if (auto fresh = refreshed_caches(book, 0, *p.bytes))
          parts.back().bytes = std::make_shared<const std::string>(std::move(*fresh));
    }
    const write::Renames renames = write::write_parts(out, parts);
    const auto target = renames.find(package::normalize(sheet->part.name));
    if (target == renames.end()) continue;
    ChartsheetOut c;
    c.name = free_name(book, placed, sheet->name);
    c.after = std::min(sheet->after, book.sheets.size());
    c.visibility = sheet->visibility;
    c.rid = wb_rels.add_raw(names::rel_chartsheet, "/" + target->second, false);
    c.source = k;
    placed.push_back(std::move(c));
  }
  return placed;
}

namespace chart {

std::shared_ptr<const KeptChartsheet> remap_chartsheet(const KeptChartsheet& sheet, const FormulaMap& map) {
  auto out = std::make_shared<KeptChartsheet>(sheet);
  bool changed = false;
  for (KeptPart& p : out->reached) {
    if (p.content_type != ct_chart || !p.bytes) continue;
    if (auto moved = remapped_formulas(*p.bytes, map)) {
      p.bytes = std::make_shared<const std::string>(std::move(*moved));
      changed = true;
    }
  }
  if (!changed) return nullptr;
  return out;
}

}  // namespace chart
}  // namespace quorvane
