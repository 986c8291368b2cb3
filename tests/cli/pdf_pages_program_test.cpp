// The built program printing many pages: a print area of 20,000 areas lays out only the 2,000
// pages a print holds, each keeping the sheet's settings without the areas, so its PDF and its
// preview take a few megabytes; a PDF of 160 MB is held once as it is made, and a budget it cannot
// fit stops it with the budget's message and nothing written.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "check_fixture.h"
#include "common/budget_books.h"
#include "core/sanitized.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {

namespace fs = std::filesystem;
using budget_books::run_measured;
using check::testing::TempFolder;

TEST(ProgramPages, AThousandsOfAreasPrintAreaPrintsItsTwoThousandPagesInLittleMemory) {
  if constexpr (sanitized_build) GTEST_SKIP() << "the budget is measured otherwise under a sanitizer";
  TempFolder dir;
  const std::string book = dir.write("areas.xlsx", budget_books::print_areas(20'000));
  const std::string pdf = dir.file("areas.pdf");
  // Each call under a budget of 48 MB: the layouts of 20,000 areas each copying the sheet's
  // 20,000 areas took 6 GB.
  const struct {
    const char* what;
    std::string call;
    std::string result;
  } calls[] = {
      {"the PDF", R"(file.exportPdf={"path":")" + pdf + R"("})", R"("pages":2000,"path":)"},
      {"the preview", R"(file.printPreview={"page":2000})", R"("range":"A3999","rows":"3999:3999","scale":100.0)"},
      {"the whole preview", R"(file.printPreview={})", R"("pages":2000)"},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.what);
    const auto r = run_measured(QV_CLI_PATH, {"run", "--in", book, "--cmd", c.call, "--max-seconds", "60",
                                              "--max-memory", "48M"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.result), std::string::npos) << r.out.substr(0, 400);
    EXPECT_LE(r.peak_mb, 48u * 11 / 10);
    // What the limit of a print leaves out is named.
    EXPECT_NE(r.err.find("sheet `S`: the print areas from cell A4001 on are not printed: a print holds at most 2,000 "
                         "pages"),
              std::string::npos)
        << r.err;
  }
  EXPECT_TRUE(testing::slurp(pdf).starts_with("%PDF-1.7"));
}

TEST(ProgramPages, APdfIsHeldOnceAndABudgetItCannotFitStopsIt) {
  if constexpr (sanitized_build) GTEST_SKIP() << "the budget is measured otherwise under a sanitizer";
  TempFolder dir;
  const std::string book = dir.write("dense.xlsx", budget_books::dense_pages());
  const std::string pdf = dir.file("dense.pdf");
  // Some 160 MB of pages, each held as the bytes it writes (its drawing held twice took 330 MB).
  const auto whole = run_measured(QV_CLI_PATH, {"run", "--in", book, "--out", pdf, "--quiet", "--max-seconds", "0",
                                                "--max-memory", "256M"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_LE(whole.peak_mb, 256u * 11 / 10);
  ASSERT_TRUE(fs::exists(pdf));
  const std::uint64_t size = fs::file_size(pdf);
  EXPECT_GT(size, std::uint64_t{100} << 20);
  EXPECT_LT(whole.peak_mb, size / (1u << 20) + 64) << "the pages are held more than once";

  // A budget the pages cannot fit stops the export near it, and no file is written.
  fs::remove(pdf);
  const auto stopped = run_measured(QV_CLI_PATH, {"run", "--in", book, "--out", pdf, "--quiet", "--max-seconds", "0",
                                                  "--max-memory", "64M"});
  EXPECT_EQ(stopped.status, 1);
  EXPECT_NE(stopped.err.find("the PDF export stopped after "), std::string::npos) << stopped.err;
  EXPECT_TRUE(stopped.err.ends_with(": the memory budget of 64 MB was reached (--max-memory)\n")) << stopped.err;
  EXPECT_LE(stopped.peak_mb, 64u * 11 / 10);
  EXPECT_FALSE(fs::exists(pdf));
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
