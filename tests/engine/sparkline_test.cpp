// In-cell sparklines: one per cell, the newest last, the kind by its exact name.
#include <string>

#include <gtest/gtest.h>

#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

class Sparklines : public SheetBook {
 protected:
  // Looks the list up again on every call, so checks made after a command or an undo read the
  // workbook as it is then.
  const std::vector<Sparkline>& lines() { return wb().sheet(0).sparklines; }
};

TEST_F(Sparklines, ANewOneReplacesTheOneAtItsCell) {
  EXPECT_EQ(outcome("insert.sparkline", R"({"range":"B2:M2","location":"N2","type":"winLoss","markers":true})"), "null");
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0].kind, SparklineKind::WinLoss);
  EXPECT_TRUE(lines()[0].markers);
  EXPECT_EQ(lines()[0].color, Color::theme(4, 0));
  EXPECT_EQ(doc().undo.back().label, "Sparklines");

  // N3 is added second, then N2 is given a new sparkline. The old N2 entry goes and the new one
  // joins at the end, which leaves N3 at index 0. Cells count from zero, so N3 is {2, 13}.
  ASSERT_TRUE(run("insert.sparkline", R"({"range":"B3:M3","location":"N3","type":"column"})"));
  // "WinLoss" differs in case from the exact "winLoss" and falls back to Line; the string "true"
  // doesn't turn markers on.
  ASSERT_TRUE(run("insert.sparkline", R"({"range":"Sheet2!B2:M2","location":"N2","type":"WinLoss","markers":"true"})"));
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[0].cell, (CellRef{2, 13}));
  EXPECT_EQ(lines()[0].kind, SparklineKind::Column);
  EXPECT_EQ(lines()[1].cell, (CellRef{1, 13}));
  EXPECT_EQ(lines()[1].source, "Sheet2!B2:M2");
  EXPECT_EQ(lines()[1].kind, SparklineKind::Line);
  EXPECT_FALSE(lines()[1].markers);

  // Undo brings back the replaced entry in its earlier place, ahead of N3, and with its earlier
  // kind.
  ASSERT_TRUE(run("edit.undo"));
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[0].cell, (CellRef{1, 13}));
  EXPECT_EQ(lines()[0].kind, SparklineKind::WinLoss);
}

TEST_F(Sparklines, SourcesAreKeptAsGivenAndRefusalsNameTheMissingKey) {
  // The source isn't checked as a reference, and a type that isn't a string gives Line.
  ASSERT_TRUE(run("insert.sparkline", R"({"range":"not a reference","location":"A1","type":7})"));
  EXPECT_EQ(lines().at(0).source, "not a reference");
  EXPECT_EQ(lines().at(0).kind, SparklineKind::Line);
  EXPECT_EQ(outcome("insert.sparkline"), "error: invalid parameters for `insert.sparkline`: missing `range`");
  EXPECT_EQ(outcome("insert.sparkline", R"({"range":5,"location":"A2"})"),
            "error: invalid parameters for `insert.sparkline`: missing `range`");
  EXPECT_EQ(outcome("insert.sparkline", R"({"range":"B2:M2"})"),
            "error: invalid parameters for `insert.sparkline`: missing `location`");
  // Compares only the 25 characters of the common prefix, leaving the rest of the message open.
  EXPECT_EQ(outcome("insert.sparkline", R"({"range":"B2:M2","location":"here"})").substr(0, 25),
            "error: invalid parameters");
  EXPECT_EQ(lines().size(), 1u);
}

}  // namespace
}  // namespace quorvane::test
