// Real files: every delimited text file opens, and packages with a text export show the same values.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "common/corpus.h"
#include "formats/csv/csv.h"
#include "formats/xlsx/xlsx_read.h"
#include "test_files.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

std::string lower_ext(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

using Grid = std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>;

// The exports start at the first used row and column, and were written in a one-byte code page
// that shows every other character as "_" (two for a character beyond the 16-bit range, one per
// UTF-16 unit): a grid is compared from its first used row and column, its other characters so.
void normalise(Grid& grid) {
  if (grid.empty()) return;
  std::uint32_t top = UINT32_MAX, left = UINT32_MAX;
  for (const auto& [at, text] : grid) {
    top = std::min(top, at.first);
    left = std::min(left, at.second);
  }
  Grid out;
  for (auto& [at, text] : grid) {
    std::string shown;
    for (unsigned char c : text)
      if (c < 0x80) shown += static_cast<char>(c);
      else if (c >= 0xF0) shown += "__";
      else if ((c & 0xC0) != 0x80) shown += '_';
    out[{at.first - top, at.second - left}] = std::move(shown);
  }
  grid = std::move(out);
}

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

// The exports whose values differ from ours for reasons of their writer, each with the reason. An
// export that comes to match fails the test until it is taken off the list.
struct CsvExportDifference {
  std::string_view export_path;
  std::string_view why;
};
constexpr std::string_view csv_two_digit_years = "the export shows the short date format with a two-digit year";
constexpr std::string_view csv_other_digits = "the export shows General numbers to other counts of digits";
constexpr CsvExportDifference csv_export_differences[] = {
    {"test_files/2011/xlsx-stream-d-date-cell.xlsx.0.csv", csv_two_digit_years},
    {"test_files/2016/xlsx-stream-d-date-cell.xlsx.0.csv", csv_two_digit_years},
    {"test_files/2011/apachepoi_55927.xlsx.0.csv", csv_two_digit_years},
    {"test_files/2016/apachepoi_55927.xlsx.0.csv", csv_two_digit_years},
    {"test_files/2011/formula_stress_test.xlsx.1.csv", csv_two_digit_years},
    {"test_files/2016/formula_stress_test.xlsx.1.csv", csv_two_digit_years},
    {"test_files/2011/formula_stress_test.xlsx.9.csv", csv_two_digit_years},
    {"test_files/2016/formula_stress_test.xlsx.9.csv", csv_two_digit_years},
    {"test_files/2016/apachepoi_DataValidationEvaluations.xlsx.0.csv", csv_two_digit_years},
    {"test_files/2016/apachepoi_56957.xlsx.0.csv", csv_two_digit_years},
    {"test_files/2011/formula_stress_test.xlsx.2.csv", csv_other_digits},
    {"test_files/2016/formula_stress_test.xlsx.2.csv", csv_other_digits},
    {"test_files/2011/formula_stress_test.xlsx.3.csv", csv_other_digits},
    {"test_files/2016/formula_stress_test.xlsx.3.csv", csv_other_digits},
    {"test_files/2011/formula_stress_test.xlsx.7.csv", csv_other_digits},
    {"test_files/2016/formula_stress_test.xlsx.7.csv", csv_other_digits},
    {"test_files/2011/formula_stress_test.xlsx.8.csv", "General numbers to other counts of digits, and cells laid out apart"},
    {"test_files/2016/formula_stress_test.xlsx.8.csv", "General numbers to other counts of digits, and cells laid out apart"},
    // 3.14159 days is hour 75, as the sheet's own expected column says; the export shows 1293.
    {"test_files/2011/apachepoi_ElapsedFormatTests.xlsx.1.csv", "the export's [hh] counts other hours"},
    {"test_files/2016/apachepoi_ElapsedFormatTests.xlsx.1.csv", "the export's [hh] counts other hours"},
    {"test_files/2016/formula_stress_test.xlsx.4.csv", "INFO(\"release\") is the version of the program that ran it"},
    // The file caches an array formula's first value alone; the export computed the others.
    {"test_files/2011/formula_stress_test.xlsx.6.csv", "an array formula's values the file does not cache"},
    {"test_files/2016/formula_stress_test.xlsx.6.csv", "an array formula's values the file does not cache"},
    {"test_files/2016/apachepoi_56502.xlsx.0.csv", "the export recalculated a cell the file caches as text"},
    {"test_files/2016/apachepoi_54764.xlsx.0.csv", "the export refused the file's entity declarations and shows nothing"},
    // The export of "roo_comments" was made from another file of that name than the corpus holds.
    {"test_files/2011/roo_comments.xlsx.0.csv", "the export of another file"},
    {"test_files/2016/roo_comments.xlsx.0.csv", "the export of another file"},
    {"test_files/2016/formulae_test_simple.xlsx.0.csv", "an array formula's values the file does not cache"},
    {"test_files/2011/apachepoi_49273.xlsx.0.csv", "the export shows other texts for some formatted cells"},
    {"test_files/2016/apachepoi_49273.xlsx.0.csv", "the export shows other texts for some formatted cells"},
};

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
  std::set<std::string_view> still_different;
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
    // A package with a text export opened once: one that stops opening, or loses the sheet the
    // export shows, is a fault, not a package to pass over.
    auto book = read_xlsx(test::read_file(found->second.string()));
    if (!book) {
      ADD_FAILURE() << fs::relative(found->second, root).generic_string() << " no longer opens: " << book.error().text();
      continue;
    }
    // The exports count chart sheets among the sheets; the model keeps those apart, each after
    // the number of worksheets that stood before it in the file.
    const std::size_t place = std::stoul(index_text);
    const auto& charts = book->first.chartsheets;
    std::size_t index = 0;
    std::size_t chart = 0;
    bool chart_sheet = false;
    for (std::size_t at = 0; at <= place; ++at) {
      chart_sheet = chart < charts.size() && charts[chart]->after == index;
      if (at == place) break;
      chart_sheet ? ++chart : ++index;
    }
    if (chart_sheet) continue;
    if (index >= book->first.sheets.size()) {
      ADD_FAILURE() << fs::relative(path, root).generic_string() << " shows a sheet its package no longer has";
      continue;
    }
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
    normalise(got);
    normalise(want);
    const std::string rel = fs::relative(path, root).generic_string();
    const auto known = std::find_if(std::begin(csv_export_differences), std::end(csv_export_differences),
                                    [&](const CsvExportDifference& k) { return k.export_path == rel; });
    if (got == want) {
      ++matched;
      EXPECT_EQ(known, std::end(csv_export_differences)) << rel << " shows the export's values now: take it off the list";
      continue;
    }
    if (known != std::end(csv_export_differences)) {
      still_different.insert(known->export_path);
      continue;
    }
    auto g = got.begin();
    auto w = want.begin();
    while (g != got.end() && w != want.end() && *g == *w) ++g, ++w;
    const auto shown = [](const Grid& grid, Grid::const_iterator it) {
      if (it == grid.end()) return std::string("nothing more");
      return "R" + std::to_string(it->first.first + 1) + "C" + std::to_string(it->first.second + 1) + " `" + it->second + "`";
    };
    ADD_FAILURE() << rel << ": ours " << shown(got, g) << ", the export " << shown(want, w);
  }
  // Every listed export is still found and compared.
  for (const CsvExportDifference& k : csv_export_differences)
    EXPECT_TRUE(still_different.contains(k.export_path)) << k.export_path << " was not compared";
  EXPECT_GT(compared, 300u);
  std::fprintf(stderr, "package sheets with a text export: %zu compared, %zu show the same values\n", compared,
               matched);
}

}  // namespace
}  // namespace quorvane
