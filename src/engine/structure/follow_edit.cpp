// Every formula and formula-like text of the workbook following a structural edit of one sheet.
#include "engine/structure/follow_edit.h"

#include <utility>

#include "engine/edit/edit.h"
#include "engine/rewrite/rewrite.h"
#include "engine/structure/rule_formulas.h"
#include "engine/structure/sheet_refs.h"

namespace quorvane::structure {

void rewrite(edit::Ctx& c, std::string_view edited_sheet, const Edit& edit) {
  rewrite_all_formulas(c, edited_sheet, edit);
  // Bubble sizes follow too: a series whose values moved but whose sizes stayed would pair each
  // point with another row's size.
  remap_feature_texts(
      c, HostedMap([&](Expr e, std::string_view host) { return adjust(std::move(e), host, edited_sheet, edit); }),
      FeatureTexts{.charts = true, .sparklines = true, .rules = false});
  follow_rules_elsewhere(c, edited_sheet, edit);
}

void follow_lost_columns(edit::Ctx& c, std::vector<TableColumnLoss> losses) {
  if (losses.empty()) return;
  tables::respell_lost_columns(c, losses);
  // Texts without a cell of their own: a reference there names its table.
  remap_feature_texts(c, ExprMap([&](Expr e) { return drop_lost_columns(std::move(e), losses, {}); }),
                      FeatureTexts{.charts = true, .sparklines = true, .rules = true});
}

void follow_lost_columns(edit::Ctx& c, std::size_t sheet, const tables::ColumnsBefore& before) {
  if (before.tables().empty()) return;
  auto target = c.sheet_mut(sheet);
  if (!target) return;
  follow_lost_columns(c, tables::settle_lost_columns(**target, before));
}

}  // namespace quorvane::structure
