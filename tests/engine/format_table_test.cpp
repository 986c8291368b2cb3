// The format family's rows: their order, availability and records.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "engine/cmd/format/format.h"
#include "engine/bus/command.h"
#include "engine/bus/session.h"

namespace quorvane {
namespace {

// Pins the format family's command rows by comparing specs() with a literal list, position by
// position. For each row it also checks how the command is recorded, the reason it gives without a
// workbook, and that find_command knows its id. The end checks the family's place in the registry.
// Adding, removing or moving a command means changing the list here in the same way.
TEST(FormatTable, RowsKeepTheFamilyOrderAndNeedAWorkbook) {
  const std::vector<std::string_view> ids = {
      "home.bold", "home.italic", "home.underline", "home.doubleUnderline", "home.strikethrough",
      "home.superscript", "home.subscript", "home.fontName", "home.fontSize", "home.increaseFontSize",
      "home.decreaseFontSize", "home.fontColor", "home.fillColor", "home.borders", "home.formatCells", "home.alignLeft", "home.alignCenter",
      "home.alignRight", "home.justify", "home.alignTop", "home.alignMiddle", "home.alignBottom",
      "home.wrapText", "home.shrinkToFit", "home.increaseIndent", "home.decreaseIndent", "home.orientation",
      "home.mergeCenter", "home.mergeAcross", "home.mergeCells", "home.unmergeCells",
      "home.numberFormat", "home.accounting", "home.percent", "home.comma", "home.increaseDecimal",
      "home.decreaseDecimal", "home.cellStyle", "home.rowHeight", "home.columnWidth",
      "home.autofitRowHeight", "home.autofitColumnWidth", "home.defaultWidth", "home.hideRows", "home.hideColumns",
      "home.unhideRows", "home.unhideColumns", "home.lockCell"};
  const auto rows = cmd::format::specs();
  // Equal sizes are asserted first because the loop below indexes both lists with the same
  // counter.
  ASSERT_EQ(rows.size(), ids.size());
  // This session has no document, so `enabled` must return its reason; an empty optional would
  // mean the command is available.
  Session s;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(rows[i].id, ids[i]);
    EXPECT_EQ(rows[i].record, Record::JournalUndo);
    EXPECT_EQ(rows[i].enabled(s), std::optional<std::string>("no workbook open"));
    EXPECT_NE(find_command(rows[i].id), nullptr);
  }
  // The family sits third in the registry, after file and edit.
  EXPECT_EQ(command_families()[2].name, "format");
  EXPECT_EQ(command_families()[2].specs, &cmd::format::specs);
}

}  // namespace
}  // namespace quorvane
