// compute: the records pass (filters, keys, summary functions, limits) and whole reports
// compared with golden dumps.
#include "engine/pivot/compute.h"

#include <gtest/gtest.h>

#include "pivot_fixture.h"

namespace quorvane {
namespace {

using namespace pivot_test;

TEST(PivotCompute, RegionsByYears) {
  const Workbook wb = book(sales_book);
  const pivot::Output out =
      report(wb, def(R"({"source": "A1:C5", "rows": ["Region"], "columns": ["Year"], "values": ["Sales"]})"));
  EXPECT_EQ(dump(out),
            "Header | \"Sum of Sales\"/H | \"Column Labels\"/H | . | .\n"
            "Header | \"Row Labels\"/H | 2023/C[General] | 2024/C[General] | \"Grand Total\"/C\n"
            "Item | \"East\"/R | 10/D | 5/D | 15/D\n"
            "Item | \"West\"/R | 20/D | 7/D | 27/D\n"
            "GrandTotal | \"Grand Total\"/G | 30/G | 12/G | 42/G\n");
  EXPECT_EQ(out.data_rows, (std::vector<std::uint32_t>{2, 3}));
  using Caption = std::pair<std::uint32_t, std::string>;
  EXPECT_EQ(out.captions, (std::vector<Caption>{{1, "2023"}, {2, "2024"}}));
  EXPECT_EQ(out.label_col, 0u);
  EXPECT_EQ(out.header_row, 0u);
  EXPECT_EQ(out.width, 4u);
}

}  // namespace
}  // namespace quorvane
