// Every command's row lives in the folder its id's group names (arrange.* in cmd/arrange,
// pageLayout.* in cmd/page_layout), so that a reader finds a command from its id alone. The few
// rows kept elsewhere are listed below with their reasons; the same list is in cmd/README.md.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/bus/command.h"

namespace quorvane {
namespace QV_UNITY_ID {

namespace fs = std::filesystem;

// Groups whose folder is not their own name: the Home tab's commands format cells, and the
// cell, range and selection commands edit.
struct Home {
  std::string_view group;
  std::string_view folder;
};
constexpr Home homes[] = {
    {"home", "format"},   {"cell", "edit"},      {"range", "edit"},  {"selection", "edit"},
    {"window", "file"},   {"object", "insert"},  {"shape", "insert"}, {"table", "insert"},
    {"app", "inspect"},   {"document", "inspect"}, {"history", "inspect"},
};

// Rows kept in a folder named by what they act on rather than by their group. `id` is a whole id
// or, ending in ".", a group.
struct Exception {
  std::string_view id;
  std::string_view folder;
  std::string_view reason;
};
constexpr Exception exceptions[] = {
    {"insert.chart", "chart", "chart commands live in one folder"},
    {"insert.recommendedCharts", "chart", "chart commands live in one folder"},
    {"insert.chartRecommendations", "chart", "chart commands live in one folder"},
    {"insert.pivotChart", "chart", "chart commands live in one folder"},
    {"insert.pivotTable", "pivot", "pivot tables have a family of their own"},
    {"insert.recommendedPivotTables", "pivot", "pivot tables have a family of their own"},
    {"table.summarizePivot", "pivot", "pivot tables have a family of their own"},
    {"data.refreshAll", "pivot", "refreshing recomputes the pivot tables"},
    {"insert.slicer", "slicer", "slicers have a family of their own"},
    {"table.insertSlicer", "slicer", "slicers have a family of their own"},
    {"data.solver", "solver", "the Solver has a family of its own"},
    {"data.forecastSheet", "forecast", "the forecast sheet has a family of its own"},
    {"data.analysisToolPak", "analysis", "the analysis tools have a family of their own"},
    {"data.goalSeek", "whatif", "What-If Analysis has a family of its own"},
    {"data.dataTable", "whatif", "What-If Analysis has a family of its own"},
    {"data.scenarioManager", "whatif", "What-If Analysis has a family of its own"},
    {"data.scenarioAdd", "whatif", "What-If Analysis has a family of its own"},
    {"data.scenarioShow", "whatif", "What-If Analysis has a family of its own"},
    {"data.scenarioDelete", "whatif", "What-If Analysis has a family of its own"},
    {"data.scenarioSummary", "whatif", "What-If Analysis has a family of its own"},
    {"review.spelling", "spelling", "proofing has a family of its own"},
    {"review.changeSpelling", "spelling", "proofing has a family of its own"},
    {"review.addToDictionary", "spelling", "proofing has a family of its own"},
    {"review.thesaurus", "spelling", "proofing has a family of its own"},
    {"review.newNote", "insert", "notes and comments are made by the insert family's annotations"},
    {"review.newComment", "insert", "notes and comments are made by the insert family's annotations"},
    {"review.replyComment", "insert", "notes and comments are made by the insert family's annotations"},
    {"review.resolveComment", "insert", "notes and comments are made by the insert family's annotations"},
    {"review.deleteComment", "insert", "notes and comments are made by the insert family's annotations"},
    {"review.showNote", "insert", "notes and comments are made by the insert family's annotations"},
    {"home.insertCells", "sheet", "the Cells group changes the sheet's structure"},
    {"home.deleteCells", "sheet", "the Cells group changes the sheet's structure"},
    {"home.insertRows", "sheet", "the Cells group changes the sheet's structure"},
    {"home.deleteRows", "sheet", "the Cells group changes the sheet's structure"},
    {"home.insertColumns", "sheet", "the Cells group changes the sheet's structure"},
    {"home.deleteColumns", "sheet", "the Cells group changes the sheet's structure"},
    {"home.insertSheet", "sheet", "the Cells group changes the sheet's structure"},
    {"home.deleteSheet", "sheet", "the Cells group changes the sheet's structure"},
    {"home.insertCopiedCells", "sheet", "the Cells group changes the sheet's structure"},
    {"home.conditionalFormat", "insert", "conditional formats share the insert family's rule reader"},
    {"home.clearRules", "insert", "conditional formats share the insert family's rule reader"},
    {"home.manageRules", "insert", "conditional formats share the insert family's rule reader"},
    {"home.formatAsTable", "insert", "Format as Table makes a table as Insert Table does"},
    {"cell.toggleCheckbox", "insert", "it turns over the checkbox cells Insert Checkbox makes"},
    {"cell.get", "inspect", "a read-only inspect command"},
    {"selection.stats", "inspect", "a read-only inspect command"},
    {"sheet.read", "inspect", "a read-only inspect command"},
    {"file.exportPdf", "print", "printing and its PDF share the print pipeline"},
    {"file.print", "print", "printing and its PDF share the print pipeline"},
    {"file.printPreview", "print", "printing and its PDF share the print pipeline"},
};

// The folder a row's id names by its group.
std::string group_folder(std::string_view id) {
  const std::string_view group = id.substr(0, id.find('.'));
  for (const Home& h : homes)
    if (h.group == group) return std::string(h.folder);
  std::string folder;
  for (char c : group) {
    if (c >= 'A' && c <= 'Z') {
      folder += '_';
      folder += static_cast<char>(c - 'A' + 'a');
    } else {
      folder += c;
    }
  }
  return folder;
}

// The folder a row's id says it lives in.
std::string expected_folder(std::string_view id) {
  for (const Exception& e : exceptions)
    if (e.id == id) return std::string(e.folder);
  return group_folder(id);
}

// Every row id of the command sources, with the folder below cmd/ of the file that holds it (a
// file directly in cmd/ counts by its own name). A row is a line that starts with `row("` or
// `{"` and an id, as the build's list of rows reads them.
std::map<std::string, std::string> row_folders() {
  std::map<std::string, std::string> out;
  const fs::path root = fs::path(QV_SOURCE_DIR) / "src/engine/cmd";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".cpp") continue;
    const fs::path rel = fs::relative(entry.path(), root);
    const std::string folder = rel.has_parent_path() ? rel.begin()->string() : rel.stem().string();
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      std::string_view text = line;
      while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
      for (std::string_view opening : {std::string_view("row(\""), std::string_view("{\"")}) {
        if (!text.starts_with(opening)) continue;
        const std::string_view rest = text.substr(opening.size());
        const std::size_t quote = rest.find('"');
        if (quote == std::string_view::npos) continue;
        const std::string_view id = rest.substr(0, quote);
        if (id.find('.') != std::string_view::npos && find_command(id)) out.emplace(std::string(id), folder);
      }
    }
  }
  return out;
}

TEST(CommandRooms, EveryRowLivesInTheFolderItsIdNames) {
  const auto folders = row_folders();
  for (const CommandSpec& spec : command_specs()) {
    SCOPED_TRACE(spec.id);
    const auto found = folders.find(std::string(spec.id));
    ASSERT_NE(found, folders.end()) << "no row line found under src/engine/cmd";
    EXPECT_EQ(found->second, expected_folder(spec.id));
  }
}

// An exception that no longer stands apart, or names a command that is gone, is dropped from the
// list rather than left to excuse a row that moved back.
TEST(CommandRooms, EveryExceptionIsNeeded) {
  for (const Exception& e : exceptions) {
    SCOPED_TRACE(e.id);
    EXPECT_NE(find_command(e.id), nullptr);
    EXPECT_NE(e.folder, group_folder(e.id));
    EXPECT_FALSE(e.reason.empty());
  }
  std::map<std::string_view, int> seen;
  for (const Exception& e : exceptions) EXPECT_EQ(++seen[e.id], 1) << e.id << " listed twice";
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
