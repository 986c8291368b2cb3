// Sheet names that must be quoted in a reference (apostrophes, spaces, commas, "!") written and
// read back by the commands that name sheets in texts: Go To, pivot sources and defined names,
// in a session and after the workbook went through a file. Two sheets whose names differ only by
// a doubled apostrophe are never taken for each other.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/sheet_name.h"
#include "engine/file/file_bytes.h"
#include "engine/file/file_io.h"
#include "session_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using engine_testing::json;
using engine_testing::obj;

constexpr std::string_view names[] = {"a'b", "a''b", "My Sheet", "a,b", "x!y", "it's a, b!"};

class QuotedSheetNames : public engine_testing::CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    for (std::size_t i = 0; i < std::size(names); ++i) {
      const std::string at = quote_sheet(names[i]) + "!A1:B3";
      run("home.insertSheet", obj({{"name", Json(names[i])}}));
      run("range.setValues", obj({{"range", Json(at)}, {"values", json(R"([["Key","Value"],["x",1],["y",)" +
                                                                          std::to_string(i + 2) + "]]")}}));
      run("insert.table", obj({{"range", Json(at)}, {"name", Json("Tbl_" + std::to_string(i))}}));
      run("formulas.defineName",
          obj({{"name", Json("Name_" + std::to_string(i))}, {"refersTo", Json("=" + quote_sheet(names[i]) + "!$B$3")}}));
    }
    run("sheet.activate", obj({{"sheet", Json("Sheet1")}}));
  }

  std::string active_name() { return wb().sheet(wb().active_sheet).name; }

  // Goes to each table, name and reference, on the right sheet each time.
  void go_everywhere() {
    for (std::size_t i = 0; i < std::size(names); ++i) {
      SCOPED_TRACE(names[i]);
      const std::string n = std::to_string(i);
      EXPECT_EQ(run("edit.goTo", obj({{"reference", Json("Tbl_" + n)}})).dump(), R"({"active":"A2","selection":"A2:B3"})");
      EXPECT_EQ(active_name(), names[i]);
      run("sheet.activate", obj({{"sheet", Json("Sheet1")}}));
      EXPECT_EQ(run("edit.goTo", obj({{"reference", Json("Name_" + n)}})).dump(), R"({"active":"B3","selection":"B3"})");
      EXPECT_EQ(active_name(), names[i]);
      run("sheet.activate", obj({{"sheet", Json("Sheet1")}}));
      EXPECT_EQ(run("edit.goTo", obj({{"reference", Json(quote_sheet(names[i]) + "!B2")}})).dump(),
                R"({"active":"B2","selection":"B2"})");
      EXPECT_EQ(active_name(), names[i]);
    }
  }
};

TEST_F(QuotedSheetNames, GoToFindsTablesNamesAndReferencesOnTheirSheets) { go_everywhere(); }

TEST_F(QuotedSheetNames, APivotSourceReadsItsSheet) {
  for (std::size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i]);
    const std::string out = "Pivot" + std::to_string(i);
    run("home.insertSheet", obj({{"name", Json(out)}}));
    const Json made = run("insert.pivotTable", obj({{"source", Json(quote_sheet(names[i]) + "!A1:B3")},
                                                    {"rows", json(R"(["Key"])")},
                                                    {"values", json(R"(["Value"])")},
                                                    {"destination", Json(out + "!A1")}}));
    EXPECT_EQ(made.get("source")->dump(), Json(quote_sheet(names[i]) + "!A1:B3").dump());
    // The stored source is read again to refresh.
    run("pivot.refresh", obj({{"pivot", *made.get("id")}}));
    const Sheet& report = sheet(*wb().sheet_index(out));
    // x and y: 1 and i + 2, and their total.
    EXPECT_EQ(report.value(3, 1).display(), std::to_string(i + 3));
  }
}

TEST_F(QuotedSheetNames, NamesAndSheetsComeBackFromAFile) {
  auto bytes = io::save_bytes(wb(), "names.xlsx");
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(run("file.open", obj({{"base64", Json(io::base64_encode(*bytes))}, {"name", Json("names.xlsx")}})).is_object());
  for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_TRUE(wb().sheet_index(names[i])) << names[i];
  go_everywhere();
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
