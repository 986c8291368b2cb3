// Real files: inserting row 1 and column A on every sheet and deleting them again gives back
// every formula text and value.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "common/corpus.h"
#include "engine/bus/session.h"
#include "formats/xlsx/xlsx_read.h"
#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// Every formula cell's text and value, in sheet and cell order.
std::vector<std::string> formulas(const Workbook& wb) {
  std::vector<std::string> out;
  for (const auto& sh : wb.sheets)
    sh->cells.for_each([&](CellRef at, const Cell& c) {
      if (c.formula)
        out.push_back(sh->name + "!" + at.a1() + " =" + c.formula->text() + " -> " + sh->value(at.row, at.col).display());
    });
  return out;
}

bool volatile_formulas(const Workbook& wb) {
  static constexpr const char* words[] = {"RAND", "NOW(", "TODAY(", "OFFSET(", "INDIRECT(", "CELL(", "INFO("};
  bool found = false;
  for (const auto& sh : wb.sheets)
    sh->cells.for_each([&](CellRef, const Cell& c) {
      if (found || !c.formula) return;
      for (const char* w : words) found = found || c.formula->text().find(w) != std::string::npos;
    });
  return found;
}

Json on_sheet(std::size_t sheet, const char* key, const char* lines) {
  JsonObject p;
  p.set("sheet", Json(sheet));
  p.set(key, Json(lines));
  return Json(std::move(p));
}

TEST(LinesCorpus, InsertingAndDeletingTheFirstRowAndColumnGivesEveryFormulaBack) {
  const auto files = test::corpus_packages();
  if (files.empty()) QV_CORPUS_MISSING("no corpus");
  std::size_t tried = 0, held = 0, skipped = 0;
  std::vector<std::string> differing;
  for (const auto& path : files) {
    auto read = read_xlsx(test::read_file(path.string()));
    if (!read) continue;
    // Volatile and position-reading functions may give new values at every recalculation.
    if (volatile_formulas(read->first)) {
      ++skipped;
      continue;
    }
    Session s;
    s.add_document(DocState(std::move(read->first), std::nullopt, "Book"));
    const Workbook& before = *(**s.doc()).wb;
    const std::vector<std::string> want = formulas(before);
    if (want.empty()) continue;
    ++tried;
    std::string failure;
    for (std::size_t i = 0; i < before.sheets.size() && failure.empty(); ++i) {
      // A sheet full to its edge or protected refuses the insertion: nothing changed, nothing to undo.
      auto row = s.execute("home.insertRows", on_sheet(i, "rows", "1:1"));
      if (row && !s.execute("home.deleteRows", on_sheet(i, "rows", "1:1"))) failure = "row deletion refused";
      auto col = s.execute("home.insertColumns", on_sheet(i, "cols", "A:A"));
      if (col && !s.execute("home.deleteColumns", on_sheet(i, "cols", "A:A"))) failure = "column deletion refused";
    }
    const std::vector<std::string> got = formulas(*(**s.doc()).wb);
    if (failure.empty() && got != want) {
      for (std::size_t k = 0; k < std::min(got.size(), want.size()); ++k) {
        if (got[k] != want[k]) {
          failure = want[k] + "  became  " + got[k];
          break;
        }
      }
      if (failure.empty()) failure = "formula count changed";
    }
    if (failure.empty()) {
      ++held;
    } else {
      differing.push_back(path.filename().string() + ": " + failure);
    }
  }
  std::string list;
  for (const auto& d : differing) list += "\n  " + d;
  std::printf("[ corpus ] row 1 and column A inserted and deleted on every sheet: %zu of %zu workbooks with formulas "
              "give every formula back (%zu with volatile functions left out)\n",
              held, tried, skipped);
  EXPECT_EQ(held, tried) << list;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
