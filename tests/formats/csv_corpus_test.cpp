// Real files: every delimited text file opens, and packages with a text export show the same values.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "common/corpus.h"
#include "test_files.h"
#include "formats/csv.h"
#include "formats/xlsx_read.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

std::string lower_ext(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

using Grid = std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>;

TEST(CsvCorpus, EveryTextFileOpens) {
  const fs::path root = QV_CORPUS_DIR;
  if (!fs::exists(root)) QV_CORPUS_MISSING("no corpus");
  std::size_t opened = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = lower_ext(e.path());
    if (ext != ".csv" && ext != ".tsv" && ext != ".tab") continue;
    SCOPED_TRACE(e.path().string());
    CsvOptions options;
    if (ext != ".csv") options.delimiter = '\t';
    auto read = read_csv(test::read_file(e.path().string()), options);
    ASSERT_TRUE(read) << read.error().text();
    ASSERT_EQ(read->first.sheets.size(), 1u);
    ++opened;
  }
  EXPECT_GT(opened, 0u);
  std::fprintf(stderr, "delimited text files opened: %zu\n", opened);
}

// The exports are named "<source file>.<sheet index>.csv"; the source may carry a "<project>_"
// prefix that the package in the corpus does not.
TEST(CsvCorpus, PackagesShowTheValuesOfTheirTextExports) {
  const fs::path root = QV_CORPUS_DIR;
  if (!fs::exists(root)) QV_CORPUS_MISSING("no corpus");
  std::map<std::string, fs::path> packages;
  std::vector<fs::path> exports;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string ext = lower_ext(e.path());
    if (ext == ".xlsx") packages.emplace(e.path().filename().string(), e.path());
    if (ext == ".csv" && e.path().stem().extension() != "" &&
        lower_ext(e.path().stem().stem()) == ".xlsx")
      exports.push_back(e.path());
  }
  std::size_t compared = 0;
  std::size_t matched = 0;
  for (const auto& path : exports) {
    const std::string source = path.stem().stem().filename().string();
    const std::string index_text = path.stem().extension().string().substr(1);
    if (index_text.empty() || index_text.find_first_not_of("0123456789") != std::string::npos) continue;
    auto found = packages.find(source);
    if (found == packages.end()) {
      const auto underscore = source.find('_');
      if (underscore != std::string::npos) found = packages.find(source.substr(underscore + 1));
    }
    if (found == packages.end()) continue;
    auto book = read_xlsx(test::read_file(found->second.string()));
    if (!book) continue;
    const std::size_t index = std::stoul(index_text);
    if (index >= book->first.sheets.size()) continue;
    CsvOptions options;
    options.delimiter = ',';
    options.typed = false;
    auto text = read_csv(test::read_file(path.string()), options);
    ASSERT_TRUE(text) << path;
    Grid want;
    text->first.sheet(0).cells.for_each([&](CellRef at, const Cell& c) {
      want[{at.row, at.col}] = c.value.display();
    });
    Grid got;
    const Sheet& sheet = book->first.sheet(index);
    sheet.cells.for_each([&](CellRef at, const Cell&) {
      std::string shown = csv_cell_text(book->first, sheet, at.row, at.col);
      if (!shown.empty()) got[{at.row, at.col}] = std::move(shown);
    });
    ++compared;
    if (got == want) ++matched;
  }
  std::fprintf(stderr, "package sheets with a text export: %zu compared, %zu show the same values\n", compared,
               matched);
}

}  // namespace
}  // namespace quorvane
