// The built program over two saved columns of formulas (positions down A, neighbours reading them
// down B), rows inserted and deleted across band edges, then undone and redone: every cell of the
// sheet, values and formulas, as the same sheet written in full at each step.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {

using testing::run_program;
using testing::temp_path;

constexpr std::uint32_t rows_read = 300;

// The sheet as rows of the shape, listed by the row each came from (0 for a row left empty),
// printed as `--print used --csv` prints it: values, or formulas with --formulas.
std::string written_in_full(const std::vector<std::uint32_t>& from, bool formulas) {
  std::string out;
  for (std::size_t i = 0; i < from.size(); ++i) {
    const std::uint32_t row = static_cast<std::uint32_t>(i) + 1;
    if (from[i] == 0) {
      out += ",\n";
    } else if (formulas) {
      out += "=ROW()*2,=A" + std::to_string(row) + "+1\n";
    } else {
      out += std::to_string(2 * row) + "," + std::to_string(2 * row + 1) + "\n";
    }
  }
  return out;
}

// Rows (1-based) inserted before `at`, or deleted from `at` on.
std::vector<std::uint32_t> inserted(std::vector<std::uint32_t> rows, std::uint32_t at, std::uint32_t count) {
  rows.insert(rows.begin() + (at - 1), count, 0);
  return rows;
}
std::vector<std::uint32_t> deleted(std::vector<std::uint32_t> rows, std::uint32_t at, std::uint32_t count) {
  rows.erase(rows.begin() + (at - 1), rows.begin() + (at - 1 + count));
  return rows;
}

TEST(ProgramLineUndo, InsertsAndDeletesAcrossBandsUndoAndRedoToTheSheetWrittenInFull) {
  const std::string saved = temp_path("line_undo.xlsx");
  const std::string last = std::to_string(rows_read);
  auto o = run_program({"run", "--quiet", "--cmd", R"(range.fill={"range":"A1:A)" + last + R"(","input":"=ROW()*2"})",
                        "--cmd", R"(range.fill={"range":"B1:B)" + last + R"(","input":"=A1+1"})", "--out", saved});
  ASSERT_EQ(o.status, 0) << o.err;

  std::vector<std::uint32_t> read(rows_read);
  for (std::uint32_t r = 0; r < rows_read; ++r) read[r] = r + 1;
  // Rows 64 and 65 are the last of the first band and the first of the second.
  const auto after_insert = inserted(read, 64, 3);
  const auto after_delete = deleted(after_insert, 60, 80);
  const auto after_second_insert = inserted(after_delete, 1, 1);

  const struct {
    const char* what;
    std::vector<std::string> steps;
    std::vector<std::uint32_t> rows;
  } cases[] = {
      {"inserted across a band's edge", {R"(home.insertRows={"rows":"64:66"})"}, after_insert},
      {"then deleted across two edges", {R"(home.insertRows={"rows":"64:66"})", R"(home.deleteRows={"rows":"60:139"})"},
       after_delete},
      {"the deletion undone",
       {R"(home.insertRows={"rows":"64:66"})", R"(home.deleteRows={"rows":"60:139"})", "edit.undo"},
       after_insert},
      {"both undone",
       {R"(home.insertRows={"rows":"64:66"})", R"(home.deleteRows={"rows":"60:139"})", "edit.undo", "edit.undo"},
       read},
      {"both undone and redone",
       {R"(home.insertRows={"rows":"64:66"})", R"(home.deleteRows={"rows":"60:139"})", "edit.undo", "edit.undo",
        "edit.redo", "edit.redo"},
       after_delete},
      {"undone, then a row inserted at the top",
       {R"(home.insertRows={"rows":"64:66"})", R"(home.deleteRows={"rows":"60:139"})", "edit.undo", "edit.redo",
        R"(home.insertRows={"rows":"1:1"})"},
       after_second_insert},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool formulas : {false, true}) {
      std::vector<std::string> args = {"run", "--quiet", "--in", saved};
      for (const std::string& s : c.steps) args.insert(args.end(), {"--cmd", s});
      args.insert(args.end(), {"--print", "used", "--csv"});
      if (formulas) args.push_back("--formulas");
      o = run_program(args);
      ASSERT_EQ(o.status, 0) << o.err;
      // The used range starts at A1 unless the first rows are empty (the last case's new one).
      std::size_t skip = 0;
      while (skip < c.rows.size() && c.rows[skip] == 0) ++skip;
      std::string want = written_in_full(c.rows, formulas);
      want.erase(0, 2 * skip);  // each empty row prints ",\n"
      EXPECT_EQ(o.out, want);
    }
  }
}

// The column every neighbour reads deleted, then undone and redone: the neighbours read #REF!
// and come back whole.
TEST(ProgramLineUndo, AColumnDeletedUndoesAndRedoesToTheSheetWrittenInFull) {
  const std::string saved = temp_path("line_undo_cols.xlsx");
  const std::string last = std::to_string(rows_read);
  auto o = run_program({"run", "--quiet", "--cmd", R"(range.fill={"range":"A1:A)" + last + R"(","input":"=ROW()*2"})",
                        "--cmd", R"(range.fill={"range":"B1:B)" + last + R"(","input":"=A1+1"})", "--out", saved});
  ASSERT_EQ(o.status, 0) << o.err;
  std::vector<std::uint32_t> read(rows_read);
  for (std::uint32_t r = 0; r < rows_read; ++r) read[r] = r + 1;
  std::string lost_values, lost_formulas;
  for (std::uint32_t r = 0; r < rows_read; ++r) {
    lost_values += "#REF!\n";
    lost_formulas += "=#REF!+1\n";
  }
  const std::string del = R"(home.deleteColumns={"cols":"A:A"})";
  const struct {
    const char* what;
    std::vector<std::string> steps;
    std::string values, formulas;
  } cases[] = {
      {"deleted", {del}, lost_values, lost_formulas},
      {"undone", {del, "edit.undo"}, written_in_full(read, false), written_in_full(read, true)},
      {"undone and redone", {del, "edit.undo", "edit.redo"}, lost_values, lost_formulas},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool formulas : {false, true}) {
      std::vector<std::string> args = {"run", "--quiet", "--in", saved};
      for (const std::string& s : c.steps) args.insert(args.end(), {"--cmd", s});
      args.insert(args.end(), {"--print", "used", "--csv"});
      if (formulas) args.push_back("--formulas");
      o = run_program(args);
      ASSERT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.out, formulas ? c.formulas : c.values);
    }
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli
