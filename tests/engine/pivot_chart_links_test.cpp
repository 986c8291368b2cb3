// Sheet-name quoting in links and pivot chart links.
#include "engine/pivot/chart_links.h"

#include <gtest/gtest.h>

#include "core/sheet_name.h"

namespace quorvane::pivot {
namespace {

TEST(QuoteSheet, BareOrQuoted) {
  struct Case { std::string_view name, want; };
  const Case cases[] = {
      {"Sheet1", "Sheet1"},   {"Donn\xC3\xA9" "es_2024.final", "Donn\xC3\xA9" "es_2024.final"},
      {"My Sheet", "'My Sheet'"}, {"2024", "'2024'"}, {"Q1-Q2", "'Q1-Q2'"}, {"Bob's", "'Bob''s'"},
      {"A1", "A1"}, {"\xC3\x9Cnits\xC2\xB2", "\xC3\x9Cnits\xC2\xB2"}, {"", "''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quote_sheet(c.name, SheetQuoting::Link), c.want);
  }
  EXPECT_EQ(chart_link("Sales Data", "PivotTable1"), "'Sales Data'!PivotTable1");
}

TEST(ChartLink, Parses) {
  using Pair = std::pair<std::string, std::string>;
  struct Case { std::string_view text; std::optional<Pair> want; };
  const Case cases[] = {
      {" 'Bob''s'! PivotTable1 ", Pair{"Bob's", "PivotTable1"}},
      {"[Book1]Sheet1!PT", Pair{"Sheet1", "PT"}},
      {"[Book1Sheet1!PT", Pair{"Book1Sheet1", "PT"}},
      {"a!b!PT", Pair{"a!b", "PT"}},
      {"Sheet1!", std::nullopt}, {"!PT", std::nullopt}, {"PT", std::nullopt}, {"''!PT", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_chart_link(c.text), c.want);
  }
}

}  // namespace
}  // namespace quorvane::pivot
