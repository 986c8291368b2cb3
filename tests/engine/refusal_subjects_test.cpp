// Every refusal subject shared by several commands, or named apart from a command's id, in one
// table: a fault found by a shared reader or by a family of commands reports for what was read or
// for the family, never for the id that happened to be called. The wording after the subject is
// each family's own (tests/engine/refusals); here only the subject is held.
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/bus/command.h"
#include "engine/bus/session.h"
#include "json/json.h"
#include "json/json_reader.h"

namespace quorvane {
namespace QV_UNITY_ID {

struct SubjectCase {
  std::string_view subject;
  std::string_view id;
  std::string_view params;
};

constexpr SubjectCase kSubjects[] = {
    // The four fill directions are one command to the caller.
    {"edit.fill", "edit.fillDown", R"({"range":"A1:F1000000"})"},
    {"edit.fill", "edit.fillLeft", R"({"range":"A1:F1000000"})"},
    {"format", "home.bold", R"({"on":true,"range":"A1:AO97561"})"},
    {"chart", "chart.delete", R"({"chart":99})"},
    {"chart", "chart.addElement", R"({"chart":9})"},
    {"shape", "chart.shapeOutline", "{}"},
    {"arrange", "arrange.bringForward", R"({"id":"3"})"},
    {"arrange", "arrange.sendBackward", R"({"id":-1})"},
    {"pageLayout.theme", "pageLayout.themeColors", R"({"name":"Office"})"},
    // Shared readers report for the parameter they read.
    {"cell", "view.freezePanes", R"({"cell":"B"})"},
    {"cell", "insert.shape", R"({"at":"nowhere"})"},
    {"sheet", "sheet.activate", R"({"sheet":5})"},
    {"sheet", "home.insertRows", R"({"rows":"1:1","sheet":"Nope"})"},
    {"range", "sheet.read", R"({"range":"Nope!A1"})"},
    {"range", "pageLayout.printArea", R"({"range":"B2:"})"},
    {"rows", "home.insertRows", R"({"rows":"2:3,"})"},
    {"cols", "home.deleteColumns", R"({"cols":"B1:"})"},
    {"table", "table.bandedRows", R"({"table":"Nope"})"},
    {"slicer", "slicer.delete", "{}"},
    {"pivot", "pivot.fields", R"({"pivot":true})"},
    {"pivot.layout", "pivot.reportLayout", R"({"layout":"Grid"})"},
    {"pivot.layout", "pivot.subtotals", R"({"mode":"Sides"})"},
    {"file.export", "file.exportHtml", "{}"},
    {"file.export", "file.exportCsv", "{}"},
    {"data.sort", "data.sortDescending", R"({"range":"A1:U952382"})"},
    {"insert.table", "home.formatAsTable", R"({"range":"A100:NTP5100"})"},
    {"insert.chart", "insert.recommendedCharts", R"({"range":"A1:A1000001"})"},
};

TEST(RefusalSubjects, SharedFaultsReportForTheirSubject) {
  Session s;
  s.prefs.new_sheets = 2;
  s.new_workbook();
  for (const SubjectCase& c : kSubjects) {
    SCOPED_TRACE(std::string(c.id) + " " + std::string(c.params));
    auto params = parse_json(c.params);
    ASSERT_TRUE(params);
    auto r = s.execute(std::string(c.id), *params);
    ASSERT_FALSE(r) << "succeeded";
    const std::string head = "invalid parameters for `" + std::string(c.subject) + "`: ";
    EXPECT_EQ(r.error().text().substr(0, head.size()), head) << r.error().text();
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
