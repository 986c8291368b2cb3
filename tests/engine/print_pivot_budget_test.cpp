// Printing, HTML export and the pivot commands under the work's budget: each looks at it as it
// goes (per page, per block of records or cells), so a budget used up or a cancel stops it with
// the budget's message, no file is written and the document stays as it was.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/work_budget.h"
#include "engine/print/layout.h"
#include "engine/print/render.h"
#include "session_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using engine_testing::json;

class BudgetOfLongWork : public engine_testing::SessionFixture {
 protected:
  // The command's result as compact JSON, or "error: " and its message.
  std::string run(std::string_view id, std::string_view params = "{}") {
    auto r = s.execute_headless(id, json(params));
    return r ? r->dump() : "error: " + r.error().text();
  }
  // The same under a budget that is cancelled, or whose memory is far below what the process holds.
  std::string cancelled(std::string_view id, std::string_view params) {
    WorkBudget budget;
    budget.cancel();
    WorkScope scope(budget);
    return run(id, params);
  }
  std::string over_memory(std::string_view id, std::string_view params) {
    memory_budget::set_limit(std::uint64_t{1} << 20);
    WorkBudget budget;
    std::string out;
    {
      WorkScope scope(budget);
      out = run(id, params);
    }
    memory_budget::set_limit(0);
    return out;
  }
  // Rows of a region, a year and a number: several printed pages.
  void fill(std::uint32_t rows) {
    JsonArray values;
    values.push_back(json(R"(["Region","Year","Sales"])"));
    for (std::uint32_t r = 1; r < rows; ++r)
      values.push_back(Json(JsonArray{Json(r % 2 ? "East" : "West"), Json(2020 + r % 4), Json(r)}));
    JsonObject p;
    p.set("range", "A1:C" + std::to_string(rows));
    p.set("values", Json(std::move(values)));
    ASSERT_TRUE(s.execute_headless("range.setValues", Json(std::move(p))));
  }
  std::string folder() const { return ::testing::TempDir(); }
};

// `what`: the work the stop names.
void expect_stopped(const std::string& out, std::string_view why, std::string_view what = "calculation") {
  EXPECT_TRUE(out.starts_with("error: " + std::string(what) + " stopped after ")) << out;
  EXPECT_TRUE(out.ends_with(why)) << out;
}

TEST_F(BudgetOfLongWork, PrintingStopsWithTheBudgetsMessageAndWritesNothing) {
  fill(150);
  const std::string pdf = folder() + "qv_budget_print.pdf";
  const std::string html = folder() + "qv_budget_page.html";
  const std::string path_pdf = R"({"path":")" + pdf + R"("})";
  const std::string path_html = R"({"path":")" + html + R"("})";
  const struct {
    const char* id;
    std::string params;
    std::string written;  // the file the call makes when it runs to its end
    const char* what;     // the work a stop names
  } cases[] = {
      {"file.exportPdf", path_pdf, pdf, "the PDF export"},
      {"file.exportPdf", R"({"fitToPage":true})", "", "the PDF export"},
      {"file.print", path_pdf, pdf, "the PDF export"},
      {"file.printPreview", R"({"sheets":"all"})", "", "the print preview"},
      {"file.save", path_pdf, pdf, "the PDF export"},
      {"file.exportHtml", path_html, html, "the HTML export"},
  };
  const auto undo = doc().undo.size();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.params);
    std::filesystem::remove(pdf);
    std::filesystem::remove(html);
    expect_stopped(cancelled(c.id, c.params), ": the request was cancelled", c.what);
    expect_stopped(over_memory(c.id, c.params), ": the memory budget of 1 MB was reached (--max-memory)", c.what);
    if (!c.written.empty()) EXPECT_FALSE(std::filesystem::exists(c.written));
    // Without the stop the same call does its work.
    EXPECT_FALSE(run(c.id, c.params).starts_with("error")) << run(c.id, c.params);
    if (!c.written.empty()) EXPECT_TRUE(std::filesystem::exists(c.written));
  }
  EXPECT_EQ(doc().undo.size(), undo);
  std::filesystem::remove(pdf);
  std::filesystem::remove(html);
}

TEST_F(BudgetOfLongWork, PageRenderingLooksAtTheBudgetAfterEveryPage) {
  fill(150);
  const auto layouts = print::layouts(wb(), print::PrintOptions{});
  ASSERT_EQ(layouts.size(), 1u);
  ASSERT_GT(layouts[0].pages.size(), 1u);
  WorkBudget budget;
  budget.cancel();
  WorkScope scope(budget);
  EXPECT_FALSE(print::render_pdf(wb(), layouts, "t", ""));
  EXPECT_EQ(budget.stopped(), StopReason::Cancelled);
}

TEST_F(BudgetOfLongWork, PivotCommandsStopWithTheBudgetsMessageAndChangeNothing) {
  fill(60);
  ASSERT_FALSE(run("insert.pivotTable", R"({"source":"Sheet1!A1:C60","rows":["Region"],"values":["Sales"]})")
                   .starts_with("error"));
  const struct {
    const char* id;
    const char* params;
  } cases[] = {
      {"insert.pivotTable", R"({"source":"Sheet1!A1:C60","rows":["Year"],"values":["Sales"]})"},
      {"pivot.refresh", R"({"pivot":"PivotTable1"})"},
      {"data.refreshAll", "{}"},
      {"pivot.changeSource", R"({"pivot":"PivotTable1","source":"Sheet1!A1:C30"})"},
      {"pivot.addField", R"({"pivot":"PivotTable1","field":"Year","area":"columns"})"},
      {"insert.pivotChart", R"({"pivot":"PivotTable1"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const auto before = doc().wb;
    const auto undo = doc().undo.size();
    expect_stopped(cancelled(c.id, c.params), ": the request was cancelled");
    expect_stopped(over_memory(c.id, c.params), ": the memory budget of 1 MB was reached (--max-memory)");
    // The document is the very snapshot it was: no half-built report, sheet or chart.
    EXPECT_EQ(doc().wb, before);
    EXPECT_EQ(doc().undo.size(), undo);
    EXPECT_FALSE(run(c.id, c.params).starts_with("error")) << run(c.id, c.params);
    run("edit.undo");
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
