// A chart title linked to a cell stays linked through a change of the chart, whatever the cell held
// when the file was saved: one whose cache is empty (or absent) is not taken for a title left out,
// whether the changed part is merged over the part read or written anew from the model.
#include <gtest/gtest.h>

#include "chart_package.h"
#include "rules_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

// A column chart of Sheet1's sales, its title linked to A1 with the cache given; `c` is the prefix
// of the chart namespace ("" for a part naming it as its default namespace).
std::string linked_title_chart(const std::string& c, const std::string& cache) {
  const std::string root = c.empty() ? "<chartSpace xmlns=\"" + test::chart_ns_c + "\">"
                                     : "<c:chartSpace xmlns:c=\"" + test::chart_ns_c + "\">";
  return root + "<" + c + "chart><" + c + "title><" + c + "tx><" + c + "strRef><" + c + "f>Sheet1!$A$1</" + c + "f>" +
         cache + "</" + c + "strRef></" + c + "tx></" + c + "title><" + c + "plotArea><" + c + "barChart><" + c +
         "barDir val=\"col\"/><" + c + "grouping val=\"clustered\"/><" + c + "ser><" + c + "idx val=\"0\"/><" + c +
         "order val=\"0\"/><" + c + "val><" + c + "numRef><" + c + "f>Sheet1!$B$2:$B$4</" + c + "f></" + c +
         "numRef></" + c + "val></" + c + "ser><" + c + "axId val=\"1\"/><" + c + "axId val=\"2\"/></" + c +
         "barChart><" + c + "catAx><" + c + "axId val=\"1\"/><" + c + "crossAx val=\"2\"/></" + c + "catAx><" + c +
         "valAx><" + c + "axId val=\"2\"/><" + c + "crossAx val=\"1\"/></" + c + "valAx></" + c + "plotArea></" + c +
         "chart></" + (c.empty() ? "chartSpace>" : "c:chartSpace>");
}

TEST(ChartLinkedTitle, ALinkedTitleStaysThroughAChangeWhateverItsCacheHeld) {
  struct Case {
    const char* label;
    std::string prefix;
    std::string cache;
  };
  const Case cases[] = {
      {"an empty cache, prefixed", "c:", "<c:strCache><c:ptCount val=\"1\"/></c:strCache>"},
      {"an empty cache, default namespace", "", "<strCache><ptCount val=\"1\"/></strCache>"},
      {"no cache, default namespace", "", ""},
      {"a cached text, prefixed", "c:", "<c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>Region</c:v></c:pt></c:strCache>"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Workbook wb = test::open_book(test::chart_package(linked_title_chart(k.prefix, k.cache), test::chart_sheet_data));
    ASSERT_EQ(wb.sheet(0).charts.size(), 1u);
    Chart& chart = wb.sheet_mut(0)->charts[0];
    ASSERT_EQ(chart.title_link, "Sheet1!$A$1");
    // A change elsewhere in the chart, then one to the link itself (as a renamed sheet makes).
    chart.legend = LegendPos::Bottom;
    for (const char* link : {"Sheet1!$A$1", "Sheet1!$A$2"}) {
      chart.title_link = link;
      const std::string part = test::part_of(test::save_book(wb), "xl/charts/chart1.xml");
      // Still a title, still linked (in whichever prefix the part names the chart namespace by).
      const std::size_t title = part.find("title><");
      const std::size_t f = part.find("f>" + std::string(link) + "</");
      EXPECT_TRUE(title != std::string::npos && f != std::string::npos && title < f &&
                  part.find("plotArea") > f)
          << part;
      EXPECT_EQ(part.find("autoTitleDeleted val=\"1\""), std::string::npos) << part;
    }
    // A title given a new cell shows what that cell holds.
    EXPECT_NE(test::part_of(test::save_book(wb), "xl/charts/chart1.xml").find(">North<"), std::string::npos);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
