// Real files: renaming the first sheet and renaming it back leaves every formula's value as it was.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/corpus.h"
#include "engine/bus/session.h"
#include "formats/xlsx/xlsx_read.h"
#include "json/json.h"

namespace quorvane {
namespace QV_UNITY_ID {

// Renames the first sheet of each usable corpus workbook through the session's commands, renames
// it back, and compares the formula cells' display text from before and after. The paths are
// gathered first; then each file is read and parsed, and a workbook that fails to read, has fewer
// than two sheets or holds volatile formulas is passed over before a session is made for it.
// Failures are collected rather than asserted one by one, so a single run names every workbook
// that differs.
std::vector<std::filesystem::path> packages() {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path root = QV_CORPUS_DIR;
  if (!std::filesystem::exists(root)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string ext = e.path().extension().string();
    // The cast matters because tolower is undefined for a negative char; lowering lets "BOOK.XLSX"
    // match too.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".xlsx" || ext == ".xlsm") files.push_back(e.path());
  }
  // Directory iteration has no specified order, so sorting keeps the report the same from run to
  // run.
  std::sort(files.begin(), files.end());
  return files;
}

std::string bytes_of(const std::filesystem::path& path) {
  // Binary mode stops newline translation from altering the zip package on platforms that do it.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every formula cell's value, in sheet and cell order.
std::vector<std::string> formula_values(const Workbook& wb) {
  std::vector<std::string> out;
  for (const auto& sh : wb.sheets)
    sh->cells.for_each([&](CellRef at, const Cell& c) {
      if (c.formula) out.push_back(sh->name + "!" + at.a1() + "=" + sh->value(at.row, at.col).display());
    });
  return out;
}

bool volatile_formulas(const Workbook& wb) {
  static constexpr const char* words[] = {"RAND", "NOW(", "TODAY("};
  bool found = false;
  for (const auto& sh : wb.sheets)
    sh->cells.for_each([&](CellRef, const Cell& c) {
      // The walk isn't cut short after a hit, so the flag makes the remaining cells return at
      // once.
      if (found || !c.formula) return;
      for (const char* w : words) found = found || c.formula->text().find(w) != std::string::npos;
    });
  return found;
}

Json rename(std::size_t sheet, const std::string& name) {
  JsonObject p;
  p.set("sheet", Json(sheet));
  p.set("name", Json(name));
  return Json(std::move(p));
}

TEST(SheetCorpus, RenamingTheFirstSheetAndBackKeepsEveryValue) {
  const auto files = packages();
  // The list is empty both when the directory doesn't exist and when it holds no .xlsx or .xlsm
  // file.
  if (files.empty()) QV_CORPUS_MISSING("no corpus");
  std::size_t tried = 0, held = 0, volatile_books = 0;
  std::vector<std::string> differing;
  for (const auto& path : files) {
    auto read = read_xlsx(bytes_of(path));
    if (!read || read->first.sheets.size() < 2) continue;
    // Volatile functions give new values at every recalculation, renamed or not.
    if (volatile_formulas(read->first)) {
      ++volatile_books;
      continue;
    }
    Session s;
    s.add_document(DocState(std::move(read->first), std::nullopt, "Book"));
    // The name and the values are copied out before the first rename, because the way back and the
    // comparison both need the original state.
    const Workbook& before = *(**s.doc()).wb;
    const std::string name = before.sheet(0).name;
    const std::vector<std::string> values = formula_values(before);
    ++tried;
    auto there = s.execute("sheet.rename", rename(0, "Renamed For Test"));
    auto back = s.execute("sheet.rename", rename(0, name));
    if (!there || !back) {
      differing.push_back(path.filename().string() + ": " + (!there ? there.error().text() : back.error().text()));
      continue;
    }
    const std::vector<std::string> after = formula_values(*(**s.doc()).wb);
    // Vector equality also catches a formula cell that was lost, gained or reordered.
    if (after == values) {
      ++held;
    } else {
      differing.push_back(path.filename().string());
    }
  }
  std::string list;
  for (const auto& d : differing) list += "\n  " + d;
  std::printf("[ corpus ] renaming and renaming back: %zu of %zu workbooks keep every formula value (%zu with "
              "volatile functions left out)\n",
              held, tried, volatile_books);
  EXPECT_EQ(held, tried) << list;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
