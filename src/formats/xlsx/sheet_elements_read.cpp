// The worksheet's top-level elements other than sheetData, applied in document order.
#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "core/work_budget.h"
#include "formats/package/read_budget.h"
#include "formats/xlsx/drawings/drawing_part.h"
#include "formats/xlsx/layout/sheet_layout.h"
#include "formats/xlsx/page_setup/sheet_print.h"
#include "formats/xlsx/rules/cf_kept.h"
#include "formats/xlsx/rules/sheet_rules.h"
#include "formats/xlsx/sheets/kept_read.h"
#include "formats/xlsx/sheets/sheet_io.h"

namespace quorvane::read {
namespace {

// The sheet's pictures, charts and shapes from a drawing part, once per part (`read` holds the
// parts read, by their normalised names).
void read_drawing_part(SheetIn& in, const Rel& rel, std::set<std::string>& read) {
  if (rel.external || in.fatal || !read.insert(package::normalize(rel.target)).second) return;
  if (auto r = drawing::read_drawing(in.imp, rel.target, in.sheet); !r) in.fatal = std::move(r).error();
}

// The drawing part the element names.
void read_drawing_element(SheetIn& in, const El& el, std::set<std::string>& read) {
  const auto rid = el.attr("id");
  if (!rid || in.fatal) return;
  const auto rel = std::find_if(in.rels.begin(), in.rels.end(), [&](const Rel& r) { return r.id == *rid; });
  if (rel != in.rels.end()) read_drawing_part(in, *rel, read);
}

}  // namespace

void apply_sheet_elements(SheetIn& in, const El& root) {
  // The page setup's fit attributes count only with sheetPr's fitToPage, wherever sheetPr stands.
  for (const El& pr : root.kids("sheetPr")) {
    const El* setup = pr.child("pageSetUpPr");
    const auto fit = setup ? setup->attr_bool("fitToPage") : std::nullopt;
    in.fit_to_page = fit && *fit;
  }
  // The rules and validations are counted first and their room asked of the budget and taken at
  // once: lists grown by doubling would move every item at each step, the last steps long ones
  // for hundreds of thousands of items, with the work's clock unread meanwhile.
  std::size_t rules = 0, validations = 0;
  const auto count = [](const El::Kids& kids) { return static_cast<std::size_t>(std::distance(kids.begin(), kids.end())); };
  for (const El& el : root.children) {
    if (el.name == "conditionalFormatting") rules += count(el.kids("cfRule"));
    else if (el.name == "dataValidations") validations += count(el.kids("dataValidation"));
  }
  if (ReadBudget::allocate(rules * sizeof(CondFormat) + validations * sizeof(Validation))) {
    in.fatal = budget_stop();
    return;
  }
  in.sheet.cond_formats.reserve(in.sheet.cond_formats.size() + rules);
  in.sheet.validations.reserve(in.sheet.validations.size() + validations);
  cf_kept::ExtensionRules ext(in.text);
  const std::vector<std::string_view> cf_texts = in.text ? in.text->all("conditionalFormatting") : std::vector<std::string_view>{};
  std::size_t cf_seen = 0;
  bool page_setup = false, margins = false, format_pr = false;
  std::vector<std::string> alternates;  // alternate content nothing here keeps, by what it offered
  std::set<std::string> drawings;       // the drawing parts read
  for (const El& el : root.children) {
    // An element whose reading the budget stopped ends the sheet's: what follows is not read.
    if (in.fatal) return;
    if (work::piece()) {
      in.fatal = budget_stop();
      return;
    }
    const std::string_view name = el.name;
    if (name == "sheetPr") read_sheet_pr(in, el);
    else if (name == "sheetViews") read_sheet_views(in, el);
    else if (name == "sheetFormatPr") {
      format_pr = true;
      read_sheet_format_pr(in, el);
    }
    else if (name == "cols") read_cols(in, el);
    else if (name == "sheetProtection") read_sheet_protection(in, el);
    else if (name == "protectedRanges") read_protected_ranges(in, el);
    else if (name == "mergeCells") read_merge_cells(in, el);
    else if (name == "hyperlinks") read_hyperlinks(in, el);
    else if (name == "printOptions") read_print_options(in, el);
    else if (name == "pageMargins") {
      margins = true;
      read_page_margins(in, el);
    }
    else if (name == "pageSetup") {
      page_setup = true;
      read_page_setup(in, el);
    }
    else if (name == "headerFooter") read_header_footer(in, el);
    else if (name == "rowBreaks") read_breaks(in, el, true);
    else if (name == "colBreaks") read_breaks(in, el, false);
    else if (name == "drawing") read_drawing_element(in, el, drawings);
    else if (name == "conditionalFormatting") {
      const std::size_t k = cf_seen++;
      read_conditional_formatting(in, el, k < cf_texts.size() ? cf_texts[k] : std::string_view(), ext);
    }
    else if (name == "dataValidations") read_data_validations(in, el, false);
    else if (name == "autoFilter") read_auto_filter(in, el);
    else if (name == "tableParts") read_table_parts(in, el);
    else if (name == "AlternateContent") {
      // Controls, embedded objects and the background go back whole with the parts they name
      // (the kept content's reader); anything else offered this way is told.
      const El* choice = el.child("Choice");
      const std::string_view offered =
          choice && !choice->children.empty() ? std::string_view(choice->children.front().name) : std::string_view();
      if (offered != "controls" && offered != "oleObjects" && offered != "picture")
        alternates.push_back(kept::alternate_name(el));
    }
    else if (name == "extLst") {
      for (const El& ext : el.children) {
        if (ext.name != "ext" || in.fatal) continue;
        for (const El& c : ext.children) {
          if (c.name == "dataValidations") read_data_validations(in, c, true);
          else if (c.name == "sparklineGroups" && !in.text) read_sparkline_groups(in, c);
        }
      }
    }
  }
  // A drawing the sheet reaches through its relationships alone, without an element naming it, is
  // shown by the desktop application all the same: its objects are read, and a save names the
  // drawing by an element.
  for (const Rel& rel : in.rels)
    if (rel.kind == "drawing") read_drawing_part(in, rel, drawings);
  if (in.fatal) return;
  if (auto w = kept::dropped_alternates_warning("sheet \"" + in.sheet.name + "\"", alternates))
    in.imp.ctx.report.drop("sheet:AlternateContent", *w);
  if (!page_setup && !root.children.empty()) read_without_page_setup(in);
  // Elements whose absence readers fill with defaults of their own, unlike the writer's.
  if (!root.children.empty()) {
    PrintSettings& p = in.sheet.print;
    if (!margins) p.absent_margins = Kept<std::array<float, 6>, Absent>(p.margins, {});
    if (!format_pr) in.sheet.absent_format_defaults = Kept<FormatDefaults, Absent>(in.sheet.format_defaults(), {});
  }
  // A damaged part leaves no tree, and nothing of it is applied.
  if (!root.children.empty()) read_written_sparkline_groups(in);
  keep_extension_rules(in, ext);
  read_comments(in);
}

}  // namespace quorvane::read
