// The built program running clear, find and replace, sorting and filtering steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;
using testing::slurp;
using testing::temp_path;

// Clear, find, replace, sort and filter steps go through the built program, and the tests check
// the JSON line of a step, the error text or the saved file. Some cells are built with
// range.setValues; other tests open corpus workbooks that may be absent, in which case corpus()
// gives an empty path and the test hands over to QV_CORPUS_MISSING. The filter test does its work
// on built cells first, so that part runs with or without the corpus.
std::string corpus(const std::string& rel) {
#ifdef QV_CORPUS_DIR
  const std::filesystem::path p = std::filesystem::path(QV_CORPUS_DIR) / rel;
  if (std::filesystem::exists(p)) return p.string();
#endif
  // Reached both when the folder macro is not defined for the build and when the file does not
  // exist. Callers must test for the empty string before passing the path to the program.
  return {};
}

std::size_t count_of(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches count as well: `aa`
  // occurs twice in `aaa`.
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST(ProgramFind, ReplaceThenFindAll) {
  auto o = run_program({"run", "--csv", "--cmd", R"(range.setValues={"range":"A1","values":[["Cat and CAT"],["cat cat"]]})",
                        "--cmd", R"(edit.replace={"what":"cat","with":"dog"})", "--cmd",
                        R"(edit.find={"what":"dog","all":true})", "--print", "A1:A2"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The number counts changed cells, not matches: the two cells hold four matches between them.
  // Case is ignored in the search, and the new text goes in as written, so `CAT` becomes `dog`,
  // not `DOG`.
  EXPECT_NE(o.out.find(R"({"command":"edit.replace","result":{"replaced":2}})"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find(R"({"command":"edit.find","result":{"count":2,"results":[{"cell":"A1","sheet":"Sheet1","value":"dog and dog"},{"cell":"A2","sheet":"Sheet1","value":"dog dog"}]}})"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("dog and dog\ndog dog"), std::string::npos) << o.out;

  // Finding nothing is a failed step with a message, not a result with a count of 0.
  o = run_program({"run", "--cmd", R"(edit.find={"what":"zzz"})"});
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("We couldn't find what you were looking for: zzz"), std::string::npos) << o.err;
}

TEST(ProgramFind, ClearCommentsAndHyperlinksOfRealFiles) {
  const std::string notes = corpus("poi/test-data/spreadsheet/SimpleWithComments.xlsx");
  if (notes.empty()) QV_CORPUS_MISSING("no corpus");
  // Clearing contents must leave the three comments in place. The next run loads the file again
  // and clears the comments over the same range, so the two commands are told apart by this one
  // count.
  auto o = run_program({"run", "--in", notes, "--cmd", R"(edit.clearContents={"range":"A1:B3"})", "--cmd",
                        "document.inspect={}"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"("comments":3)"), std::string::npos) << o.out;
  o = run_program({"run", "--in", notes, "--cmd", R"(edit.clearComments={"range":"A1:B3"})", "--cmd", "document.inspect={}"});
  // The status has to be asserted first, since the check for missing text below would also pass on
  // empty output.
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out.find(R"("comments":3)"), std::string::npos) << o.out;

  const std::string links = corpus("test_files/hyperlink_stress_test_2011.xlsx");
  if (links.empty()) QV_CORPUS_MISSING("no hyperlink file");
  const std::string out = temp_path("links.json");
  o = run_program({"run", "--in", links, "--cmd", R"(edit.clearHyperlinks={"range":"A1:A3"})", "--out", out});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string saved = slurp(out);
  // Counting starts at the hyperlinks key, so a `target` entry earlier in the file is not
  // included. The assertion after it also keeps substr() from throwing on npos.
  const auto at = saved.find("\"hyperlinks\"");
  ASSERT_NE(at, std::string::npos);
  // Each remaining link is one "target" entry of the sheet's hyperlink map.
  EXPECT_EQ(count_of(saved.substr(at), "\"target\""), 4u) << saved.substr(at, 400);
  // The needle spells out the line break and ten spaces of the saved JSON, so it has to follow any
  // change in that indentation.
  EXPECT_EQ(saved.find("\"A1\": {\n          \"target\""), std::string::npos);
  std::filesystem::remove(out);
}

TEST(ProgramData, SortWithHeader) {
  // The header row stays in place, which is why the answer names A2:B4 rather than A1:B4. Whole
  // rows move with their key: quantities 3, 2, 1 bring the names into the order b, c, a.
  auto o = run_program({"run", "--cmd", R"(range.setValues={"range":"A1","values":[["Name","Qty"],["b",3],["a",1],["c",2]]})",
                        "--cmd", R"(data.sort={"range":"A1:B4","header":true,"keys":[{"column":"B","order":"desc"}]})",
                        "--print", "A1:B4", "--csv"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"({"command":"data.sort","result":{"sorted":"A2:B4"}})"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Name,Qty\nb,3\nc,2\na,1\n"), std::string::npos) << o.out;
}

TEST(ProgramData, FilterStepsAndARealFilter) {
  // Of 5, 9, 9, 7, 1 the top two are the nines, which hides 3 rows. After the clear, the average
  // is 31 / 5 = 6.2, so only 5 and 1 are hidden. A column can be given by letter or by number from
  // 0, and data.filter without a range switches the filter off.
  auto o = run_program({"run", "--cmd", R"(range.setValues={"range":"A1","values":[["N"],[5],[9],[9],[7],[1]]})", "--cmd",
                        R"(data.filter={"range":"A1:A6"})", "--cmd", R"(data.filterBy={"column":"A","top":{"count":2}})",
                        "--cmd", "data.clearFilter={}", "--cmd", R"(data.filterBy={"column":0,"aboveAverage":true})",
                        "--cmd", "data.filter={}"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Every line is searched for from the start of the output, so the order is not checked. The
  // different hiddenRows counts tell the two filterBy steps apart.
  for (const char* step : {R"({"command":"data.filter","result":{"filter":true,"range":"A1:A6"}})",
                           R"({"command":"data.filterBy","result":{"hiddenRows":3}})",
                           R"({"command":"data.filterBy","result":{"hiddenRows":2}})",
                           R"({"command":"data.filter","result":{"filter":false}})"})
    EXPECT_NE(o.out.find(step), std::string::npos) << step << "\n" << o.out;

  const std::string file = corpus("libreoffice_test-files/ooxml-strict/calc/templates/autofilter.xlsx");
  if (file.empty()) QV_CORPUS_MISSING("no corpus");
  // No data.filter step comes first here, so the filtered range has to come from the workbook
  // itself.
  o = run_program({"run", "--in", file, "--cmd", R"(data.filterBy={"column":"D","top":{"count":2}})"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"({"hiddenRows":7})"), std::string::npos) << o.out;
  // A value list is no wildcard: "*" matches only a cell showing "*".
  o = run_program({"run", "--in", file, "--cmd", R"(data.filterBy={"column":"C","values":["*"]})"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"({"hiddenRows":5})"), std::string::npos) << o.out;
}

}  // namespace
}  // namespace quorvane::cli
