// No cell keeps a text longer than the 32,767 characters a cell holds, whichever road it came by:
// a delimited file whose quote never closes, a replace that grows a text, a script step; the
// program cuts it, says which cell, and never saves a longer one.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "formats/xlsx/xlsx_read.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;

// The longest text of a saved workbook's cells, in characters.
std::size_t longest_text(const std::string& path) {
  auto read = read_xlsx(test::read_file(path));
  EXPECT_TRUE(read);
  if (!read) return 0;
  std::size_t longest = 0;
  for (const auto& sheet : read->first.sheets)
    sheet->cells.for_each([&](CellRef, const Cell& c) {
      if (c.value.is_text()) longest = std::max(longest, c.value.as_text().size());
    });
  return longest;
}

TEST(LongTextProgram, TextsPastTheCellLimitAreCutAndTold) {
  test::TempDir dir;
  // A quote on line 1 that never closes takes in every line after it as one field.
  std::string unclosed = "name,\"note\n";
  for (int i = 0; i < 4'000; ++i) unclosed += "row " + std::to_string(i) + ",some words\n";
  test::write_file(dir.file("open.csv"), unclosed);
  const std::string grown = std::string(20'000, 'a');
  struct Case {
    const char* label;
    std::vector<std::string> args;  // before --out
    std::string warning;            // on standard error
  };
  const Case cases[] = {
      {"a delimited file",
       {"run", "--quiet", "--in", dir.file("open.csv")},
       "Warning: the text of B1 (" + std::to_string(unclosed.size() - 6) +
           " characters) was cut to the 32,767 characters a cell holds\n"},
      {"a replace that grows a text",
       {"run", "--quiet", "--cmd", R"(range.setValues={"range":"B2","values":[[")" + grown + R"("]]})", "--cmd",
        R"(edit.replace={"what":"a","with":"aa"})"},
       "Warning: step 2 (--cmd, edit.replace): sheet \"Sheet1\": the text of B2 (40000 characters) was cut to the "
       "32,767 characters a cell holds\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--out", dir.file("out.xlsx")});
    const auto o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find(c.warning), std::string::npos) << o.err;
    EXPECT_EQ(longest_text(dir.file("out.xlsx")), 32'767u);
  }
  // Typed in whole, a text that long is refused rather than cut.
  const auto typed = run_program({"run", "--cmd", R"(cell.set={"cell":"A1","input":")" + std::string(32'768, 'x') + R"("})"});
  EXPECT_EQ(typed.status, 1);
  EXPECT_NE(typed.err.find("a cell holds at most 32,767 characters; this text has 32768"), std::string::npos) << typed.err;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
