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


// The PDF's content streams are plain text: what the cells drew can be read back from the file.
TEST(PdfProgram, CellsPrintWithGridlinesAndRunOverEmptyNeighbours) {
  const std::string pdf = temp_path("c.pdf");
  auto o = run_program({"run", "--cmd", R"(cell.set={"cell":"A1","input":"Long text here"})", "--cmd",
                        R"(cell.set={"cell":"C1","input":"x"})", "--cmd", R"(pageLayout.pageSetup={"gridlines":true})",
                        "--cmd", R"(file.exportPdf={"path":")" + pdf + R"("})", "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  pdf_testing::expect_valid_pdf(pdf);
  const std::string bytes = testing::slurp(pdf);
  for (const char* want : {"0.69 0.69 0.69 RG\n0.35 w [] 0 d", "50.4 723 144 15 re W n", "50.4 723 96 15 re W n",
                           "(Long text here) Tj"})
    EXPECT_NE(bytes.find(want), std::string::npos) << want;
  const std::string text = pdf_testing::pdf_text(pdf);
  EXPECT_NE(text.find("Long text here"), std::string::npos);
  EXPECT_NE(text.find("x"), std::string::npos);
  std::remove(pdf.c_str());
}

TEST(PdfProgram, NumbersTooWideForTheColumnPrintAsMarksUnlessShrunk) {
  const std::string json = temp_path("n.json"), pdf = temp_path("n.pdf");
  for (const bool shrink : {false, true}) {
    SCOPED_TRACE(shrink);
    std::vector<std::string> args = {"run", "--cmd", R"(cell.set={"cell":"A1","input":"123456789012345"})", "--cmd",
                                     R"(home.numberFormat={"range":"A1","format":"0"})"};
    if (shrink) args.insert(args.end(), {"--cmd", R"(home.shrinkToFit={"range":"A1"})"});
    args.insert(args.end(), {"--out", json, "--quiet"});
    auto o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    o = run_program({"convert", json, pdf});
    ASSERT_EQ(o.status, 0) << o.err;
    pdf_testing::expect_valid_pdf(pdf);
    const std::string text = pdf_testing::pdf_text(pdf);
    if (shrink) {
      EXPECT_NE(text.find("123456789012345"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find("#######"), std::string::npos) << text;
      EXPECT_EQ(text.find("########"), std::string::npos) << text;
      EXPECT_EQ(text.find("1234"), std::string::npos) << text;
    }
  }
  for (const std::string& p : {json, pdf}) std::remove(p.c_str());
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
