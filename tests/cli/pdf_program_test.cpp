// PDF output from the command line: `run --out x.PDF` and `convert book.xlsx book.pdf`.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "../common/pdf_tools.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {

using testing::run_program;
using testing::temp_path;

TEST(PdfProgram, RunOutAndConvertWritePdfFiles) {
  const std::string pdf = temp_path("out.PDF"), xlsx = temp_path("book.xlsx"), converted = temp_path("book.pdf");
  auto o = run_program({"run", "--cmd", R"(cell.set={"cell":"A1","input":"Hello"})", "--out", pdf, "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(o.err.starts_with("wrote " + pdf + " (")) << o.err;
  pdf_testing::expect_valid_pdf(pdf);

  o = run_program({"run", "--cmd", R"(cell.set={"cell":"B2","input":"Converted"})", "--out", xlsx, "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  o = run_program({"convert", xlsx, converted});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(o.err.starts_with("wrote " + converted + " (")) << o.err;
  pdf_testing::expect_valid_pdf(converted);
  EXPECT_NE(pdf_testing::pdf_text(converted).find("Converted"), std::string::npos);

  o = run_program({"convert", xlsx, temp_path("no_such_dir") + "/x.pdf"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("/x.pdf: "), std::string::npos) << o.err;
  for (const std::string& p : {pdf, xlsx, converted}) std::remove(p.c_str());
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
