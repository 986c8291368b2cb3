// `run` under each budget, at each road a workbook takes: a row insertion whose rewriting of kept
// formulas is far longer than the open, an open whose rules after the rows are far longer than
// their reading, a save whose text is far longer than the open, a sheet copy whose calculation is
// far longer than the open's; and the same roads under the memory budget. Each stops with the budget's message naming the work it met, and the target of
// `--out` stays as it was. Sheet copies and long lists are weighed before they are made: the work
// stops at the budget, not past it.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/budget_books.h"
#include "core/sanitized.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {

namespace fs = std::filesystem;
using budget_books::run_measured;

class BudgetFolder {
 public:
  BudgetFolder() {
    std::string pattern = (fs::temp_directory_path() / "qv-budget-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    path_ = pattern;
  }
  ~BudgetFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    return *this / name;
  }

 private:
  fs::path path_;
};

constexpr std::string_view target_before = "the target as it was\n";
constexpr std::string_view copy_sheet = R"(sheet.move={"sheet":"S","to":1,"copy":true})";

struct Case {
  const char* what;
  std::string file;
  std::vector<std::string> extra;  // a command to run after the open, if any
  const char* stopped;             // the work the stop names
  const char* seconds = "1";       // the time budget: far below the road's time, far above the open's
};

void expect_stopped(const budget_books::Run& r, const Case& c, const std::string& reason, const std::string& target) {
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(std::string(c.stopped) + " stopped after "), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with(": " + reason + "\n")) << r.err;
  EXPECT_TRUE(testing::slurp(target) == target_before) << "the target was written";
}

TEST(BudgetRoads, EachRoadStopsAtTheTimeBudgetAndLeavesTheTarget) {
  BudgetFolder dir;
  const Case cases[] = {
      // Minutes of rewriting (2,000 rows inserted, each rewriting 300 kept formulas) after an open
      // of a few milliseconds.
      {"an insertion", dir.write("groups.xlsx", budget_books::groups_with_kept_rules(2'000, 300)),
       {"--cmd", R"(data.subtotal={"range":"A1:B2001","groupBy":"A","columns":["B"]})"}, "the edit"},
      {"an open", dir.write("rules.xlsx", budget_books::short_rules(400'000)), {}, "reading"},
      {"a save", dir.write("shared.xlsx", budget_books::shared_formula(10'000, 40'000)), {}, "saving"},
      // A copy whose calculation never ends, of a sheet that calculates at once: the copy is
      // dropped whole, and nothing is written.
      {"a sheet copy", dir.write("copied.xlsx", budget_books::endless_once_copied()), {"--cmd", std::string(copy_sheet)},
       "calculation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = dir.write("target.xlsx", std::string(target_before));
    std::vector<std::string> args{"run", "--in", c.file, "--out", target, "--quiet", "--max-seconds", c.seconds};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    expect_stopped(run_measured(QV_CLI_PATH, args), c,
                   "it reached its time limit of " + std::string(c.seconds) + ".0 s (--max-seconds)", target);
  }
}

TEST(BudgetRoads, EachRoadStopsAtTheMemoryBudgetAndLeavesTheTarget) {
  // The budget is set from the resident set this test reads, which the sanitizer's build does not
  // measure (it counts its allocator's bytes).
  if constexpr (sanitized_build) GTEST_SKIP() << "the budget is measured otherwise under a sanitizer";
  BudgetFolder dir;
  // Each road needs far more than its open: a million new lines of a row's height (90 MB), the
  // trees of 400,000 rules, the parts showing 100,000 notes (about 70 MB of drawing text; a sheet's
  // own text goes to the file as it is compressed, so no sheet is held).
  const Case cases[] = {
      {"an insertion", dir.write("tall.xlsx", budget_books::tall_row()),
       {"--cmd", R"(home.insertRows={"rows":"3:1000002"})"}, "the edit"},
      {"an open", dir.write("rules.xlsx", budget_books::short_rules(400'000)), {}, "reading"},
      {"a save", dir.write("notes.xlsx", budget_books::many_notes(100'000)), {}, "saving"},
      // A copy that asks for 150 MB while the sheet's open takes nothing.
      {"a sheet copy", dir.write("huge.xlsx", budget_books::huge_once_copied()), {"--cmd", std::string(copy_sheet)},
       "calculation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What the open takes, then 16 MB more (an open of the rules takes far more than the budget
    // below allows: 64 MB).
    const auto open = run_measured(QV_CLI_PATH, {"run", "--in", c.file, "--quiet", "--max-seconds", "0"});
    ASSERT_EQ(open.status, 0) << open.err;
    const std::uint64_t budget_mb = std::string_view(c.stopped) == "reading" ? 64 : open.peak_mb + 16;
    const std::string target = dir.write("target.xlsx", std::string(target_before));
    std::vector<std::string> args{"run", "--in", c.file, "--out", target, "--quiet", "--max-seconds", "0",
                                  "--max-memory", std::to_string(budget_mb) + "M"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto r = run_measured(QV_CLI_PATH, args);
    expect_stopped(r, c, "the memory budget of " + std::to_string(budget_mb) + " MB was reached (--max-memory)", target);
  }
}

// A save after an edit stays inside the memory budget as a plain save does (a tenth past it at
// most, the slack of measuring the resident set), or stops with the budget's message and leaves
// its target as it was: the sparkline's formula of 40 MB, rewritten by a row inserted, is
// written once, in place, asked of the budget first.
TEST(BudgetRoads, ASaveAfterAnEditStaysInsideTheMemoryBudget) {
  if constexpr (sanitized_build) GTEST_SKIP() << "the budget is measured otherwise under a sanitizer";
  BudgetFolder dir;
  const std::string book = dir.write("spark.xlsx", budget_books::sparkline_formula(40'000'000));
  for (const std::uint64_t budget_mb : {300, 280}) {
    for (const bool edited : {false, true}) {
      SCOPED_TRACE(std::to_string(budget_mb) + (edited ? " MB, after a row inserted" : " MB, as opened"));
      const std::string target = dir.write("target.xlsx", std::string(target_before));
      std::vector<std::string> args{"run", "--in", book, "--out", target, "--quiet", "--max-seconds", "0",
                                    "--max-memory", std::to_string(budget_mb) + "M"};
      if (edited) args.insert(args.end(), {"--cmd", R"(home.insertRows={"rows":"1:1"})"});
      const auto r = run_measured(QV_CLI_PATH, args);
      EXPECT_LE(r.peak_mb, budget_mb * 11 / 10) << r.err;
      if (r.status == 0) {
        EXPECT_TRUE(testing::slurp(target).starts_with("PK")) << "the target was not written";
      } else {
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(r.err.ends_with(": the memory budget of " + std::to_string(budget_mb) +
                                    " MB was reached (--max-memory)\n"))
            << r.err;
        EXPECT_TRUE(testing::slurp(target) == target_before) << "the target was written";
      }
    }
  }
}

// Copies of a sheet of 60,000 rules, some 25 MB each for a file of half a megabyte, under a budget
// of what the open takes and 16 MB more: a copy that does not fit is refused before it is made,
// naming the edit, never past the budget and never at the save after it.
TEST(BudgetRoads, SheetCopiesAreWeighedBeforeTheyAreMade) {
  if constexpr (sanitized_build) GTEST_SKIP() << "the budget is measured otherwise under a sanitizer";
  BudgetFolder dir;
  const std::string book = dir.write("copied.xlsx", budget_books::copied_rules(60'000));
  const auto open = run_measured(QV_CLI_PATH, {"run", "--in", book, "--quiet", "--max-seconds", "0"});
  ASSERT_EQ(open.status, 0) << open.err;
  const std::uint64_t budget_mb = open.peak_mb + 16;
  const std::string target = dir.write("target.xlsx", std::string(target_before));
  std::vector<std::string> args{"run", "--in", book, "--out", target, "--quiet", "--max-seconds", "0",
                                "--max-memory", std::to_string(budget_mb) + "M"};
  for (int i = 0; i < 4; ++i) args.insert(args.end(), {"--cmd", std::string(copy_sheet)});
  const auto r = run_measured(QV_CLI_PATH, args);
  expect_stopped(r, Case{"copies", book, {}, "the edit"},
                 "the memory budget of " + std::to_string(budget_mb) + " MB was reached (--max-memory)", target);
  EXPECT_NE(r.err.find("(--cmd, sheet.move): the edit stopped after "), std::string::npos) << r.err;
  EXPECT_LE(r.peak_mb, budget_mb * 11 / 10) << r.err;
}

// An open whose one list of 40 MB (a sparkline's references to a quoted sheet name, a rule only the
// extension list holds) is made several times over as it is read: under three quarters of what the
// open takes, the read stops before the list is parsed, not past the budget.
TEST(BudgetRoads, LongListsAreWeighedBeforeTheyAreParsed) {
  if constexpr (sanitized_build) GTEST_SKIP() << "the budget is measured otherwise under a sanitizer";
  BudgetFolder dir;
  const Case cases[] = {
      {"a sparkline's list", dir.write("spark.xlsx", budget_books::quoted_sparkline_list(40'000'000)), {}, "reading"},
      {"an extension rule", dir.write("rule.xlsx", budget_books::extension_rule_formula(40'000'000)), {}, "reading"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto open = run_measured(QV_CLI_PATH, {"run", "--in", c.file, "--quiet", "--max-seconds", "0"});
    ASSERT_EQ(open.status, 0) << open.err;
    const std::uint64_t budget_mb = open.peak_mb * 3 / 4;
    const std::string target = dir.write("target.xlsx", std::string(target_before));
    const auto r = run_measured(QV_CLI_PATH, {"run", "--in", c.file, "--out", target, "--quiet", "--max-seconds", "0",
                                              "--max-memory", std::to_string(budget_mb) + "M"});
    expect_stopped(r, c, "the memory budget of " + std::to_string(budget_mb) + " MB was reached (--max-memory)", target);
    EXPECT_LE(r.peak_mb, budget_mb * 11 / 10) << r.err;
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
