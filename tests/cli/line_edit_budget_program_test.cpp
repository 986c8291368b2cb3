// `run` under a memory budget a little past what the open of 720,000 formulas takes: each line
// edit (rows deleted, a column inserted, a row inserted; a column and cells deleted under the
// smaller budget) rewrites every formula below it, builds the graph again and recomputes half of
// them, some 100 MB past the open. Each phase is weighed before it takes its room and looked at
// as it goes, so the edit stops within a tenth of the budget, names the budget, and leaves the
// target of `--out` as it was.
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

constexpr std::string_view target_before = "the target as it was\n";

class EditFolder {
 public:
  EditFolder() {
    std::string pattern = (fs::temp_directory_path() / "qv-line-budget-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    path_ = pattern;
  }
  ~EditFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    return (path_ / name).string();
  }

 private:
  fs::path path_;
};

struct LineEditCase {
  const char* what;
  const char* command;
  // Only 150M: the other roads, which recalculate otherwise, each stopped once.
  bool one_budget = false;
};

constexpr LineEditCase line_edits[] = {
    {"rows deleted at the top", R"(home.deleteRows={"rows":"2:3"})"},
    {"a column inserted before the keys", R"(home.insertColumns={"cols":"B:B"})"},
    {"a row inserted at the top", R"(home.insertRows={"rows":"2:2"})"},
    {"the column of keys deleted", R"(home.deleteColumns={"cols":"B:B"})", true},
    {"cells of two rows deleted, the rest moving up", R"(home.deleteCells={"range":"A2:N3","shift":"up"})", true},
};

TEST(LineEditBudget, EachLineEditStopsWithinATenthOfTheMemoryBudgetAndLeavesTheTarget) {
  // The budget is read from the resident set, which the sanitizer's build does not measure (it
  // counts its allocator's bytes).
  if constexpr (sanitized_build) GTEST_SKIP() << "the budget is measured otherwise under a sanitizer";
  EditFolder dir;
  const std::string book = dir.write("formulas.xlsx", budget_books::formula_rows(80'000));
  const auto open = run_measured(QV_CLI_PATH, {"run", "--in", book, "--quiet", "--max-seconds", "0"});
  ASSERT_EQ(open.status, 0) << open.err;
  // The budgets lie past the open (about 125 MB), and far below what each edit takes unbudgeted.
  ASSERT_LT(open.peak_mb, 150u);
  for (const LineEditCase& e : line_edits) {
    SCOPED_TRACE(e.what);
    if (!e.one_budget) {
      const auto whole = run_measured(QV_CLI_PATH, {"run", "--in", book, "--quiet", "--max-seconds", "0", "--cmd", e.command});
      ASSERT_EQ(whole.status, 0) << whole.err;
      EXPECT_GT(whole.peak_mb, 170u * 11 / 10) << "the edit fits the budgets: the test shows nothing";
    }
    for (const std::uint64_t budget_mb : {150u, 170u}) {
      if (e.one_budget && budget_mb != 150u) continue;
      SCOPED_TRACE(std::to_string(budget_mb) + " MB");
      const std::string target = dir.write("target.xlsx", std::string(target_before));
      const auto r = run_measured(QV_CLI_PATH, {"run", "--in", book, "--out", target, "--quiet", "--max-seconds", "0",
                                                "--max-memory", std::to_string(budget_mb) + "M", "--cmd", e.command});
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find(" stopped after "), std::string::npos) << r.err;
      EXPECT_TRUE(r.err.ends_with(": the memory budget of " + std::to_string(budget_mb) + " MB was reached (--max-memory)\n"))
          << r.err;
      EXPECT_LE(r.peak_mb, budget_mb * 11 / 10) << r.err;
      EXPECT_TRUE(testing::slurp(target) == target_before) << "the target was written";
    }
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
