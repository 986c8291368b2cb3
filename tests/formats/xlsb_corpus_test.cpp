// Real binary workbooks: every one of the corpus opens or is refused with a reader's text, and
// the sheets of those converted from legacy workbooks hold the values of their text exports.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "formats/csv/csv.h"
#include "formats/package/package.h"
#include "formats/sniff.h"
#include "formats/xlsb/package_meta.h"
#include "formats/xlsb/parts.h"
#include "formats/xlsb/xlsb.h"
#include "test_files.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// The .xlsb files that INDEX.tsv lists, relative to the corpus.
std::vector<std::string> indexed_xlsb() {
  std::vector<std::string> files;
  std::ifstream index(fs::path(QV_CORPUS_DIR) / "INDEX.tsv");
  std::string line;
  while (std::getline(index, line)) {
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    if (line.compare(tab + 1, 5, "xlsb\t") == 0) files.push_back(line.substr(0, tab));
  }
  return files;
}

bool reader_text(const IoError& e) {
  static constexpr std::string_view limits[] = {
      "XLSB part contains too many records", "XLSB string length exceeds its limit",
      "invalid or oversized shared-string count", "XLSB decoded text exceeds 64 MiB", "XLSB exceeds 1024 sheets",
      "XLSB exceeds 1 million imported cells", "XLSB exceeds 100000 merges"};
  switch (e.kind) {
    case IoError::Kind::Invalid: return e.detail.starts_with("XLSB: ");
    case IoError::Kind::TooLarge:
      for (const auto l : limits)
        if (e.detail == l) return true;
      return e.detail.find("expands to") != std::string::npos || e.detail.find("zip entries") != std::string::npos;
    case IoError::Kind::Xml:
    case IoError::Kind::Zip: return true;
    case IoError::Kind::Encrypted: return false;  // the XLSB reader never reports one
    case IoError::Kind::Stopped: return false;    // the test runs without a budget to stop it
  }
  return false;
}

TEST(XlsbCorpus, EveryIndexedFileOpensOrIsRefusedClearly) {
  if (!fs::exists(QV_CORPUS_DIR)) QV_CORPUS_MISSING("no corpus");
  const auto files = indexed_xlsb();
  ASSERT_EQ(files.size(), 169u);
  std::size_t opened = 0, refused = 0, sheets = 0;
  std::map<std::string, std::size_t> warnings;
  for (const auto& name : files) {
    SCOPED_TRACE(name);
    const std::string bytes = test::read_file((fs::path(QV_CORPUS_DIR) / name).string());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(sniff(bytes), Sniffed::Xlsb);
    auto r = read_xlsb(bytes);
    if (!r) {
      ++refused;
      EXPECT_TRUE(reader_text(r.error())) << r.error().text();
      continue;
    }
    ++opened;
    sheets += r->first.sheets.size();
    EXPECT_FALSE(r->first.sheets.empty());
    EXPECT_EQ(r->second.warnings().front().substr(0, 23), "XLSB data-only import: ");
    for (const auto& w : r->second.warnings()) ++warnings[w];
  }
  std::fprintf(stderr, "xlsb files: %zu opened (%zu sheets), %zu refused\n", opened, sheets, refused);
  for (const auto& [w, n] : warnings) std::fprintf(stderr, "  %zu× %.60s\n", n, w.c_str());
  // Every file of the corpus is a sound workbook; a refusal here is a reader fault.
  EXPECT_EQ(opened, files.size());
}

// How a number shown in a text export may differ from the value: by half a unit of its last
// shown digit (so "93.116" stands for 93.11599999 and "1.23457E+11" for 123456789012).
bool shows_number(std::string_view shown, double value) {
  double x = 0;
  const auto [end, ec] = std::from_chars(shown.data(), shown.data() + shown.size(), x);
  if (ec != std::errc() || end != shown.data() + shown.size()) return false;
  const auto e = shown.find_first_of("eE");
  const std::string_view mantissa = shown.substr(0, e);
  const auto dot = mantissa.find('.');
  const int decimals = dot == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
  int exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view ex = shown.substr(e + 1);
    if (!ex.empty() && ex[0] == '+') ex.remove_prefix(1);
    std::from_chars(ex.data(), ex.data() + ex.size(), exponent);
  }
  const double tolerance = 0.5 * std::pow(10.0, exponent - decimals) + 1e-12 * std::fabs(value);
  return std::fabs(value - x) <= tolerance;
}

bool plain_number(std::string_view s) {
  double x = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
  return ec == std::errc() && end == s.data() + s.size();
}

// Text as an export shows it whatever the cell's format: line breaks dropped (some exports keep
// them, some do not) and the padding of text formats trimmed.
std::string plain_text(std::string_view s) {
  std::string out;
  for (const char c : s)
    if (c != '\r' && c != '\n') out += c;
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

struct Comparison {
  std::size_t mismatches = 0;
  std::size_t format_dependent = 0;  // numbers the export shows through a format (dates, %, …)
  std::string first;
};

// The sheet against its export placed at (row, col).
Comparison compare(const Sheet& sheet, const Sheet& shown, std::uint32_t row, std::uint32_t col) {
  Comparison c;
  auto mismatch = [&](CellRef at, std::string_view got, std::string_view want) {
    if (c.mismatches++ == 0) c.first = at.a1() + ": value " + std::string(got) + ", export " + std::string(want);
  };
  shown.cells.for_each([&](CellRef at, const Cell& s) {
    const std::string want = plain_text(s.value.display());
    const CellRef pos{at.row + row, at.col + col};
    const Cell* cell = pos.row <= CellRef::max_row && pos.col <= CellRef::max_col ? sheet.cells.get(pos.row, pos.col) : nullptr;
    const Value v = cell ? cell->value : Value::empty();
    if (v.is_number()) {
      if (shows_number(want, v.as_number())) return;
      if (!plain_number(want)) {
        ++c.format_dependent;
        return;
      }
    } else if (plain_text(v.display()) == want) {
      return;
    }
    mismatch(pos, v.display(), want);
  });
  sheet.cells.for_each([&](CellRef at, const Cell& cell) {
    if (at.row < row || at.col < col) {
      mismatch(at, cell.value.display(), "");
      return;
    }
    if (shown.cells.get(at.row - row, at.col - col)) return;
    if (plain_text(cell.value.display()).empty()) return;
    mismatch(at, cell.value.display(), "");
  });
  return c;
}

// The first row and column of a worksheet part's recorded dimension (its BrtWsDim record).
std::optional<std::pair<std::uint32_t, std::uint32_t>> dimension(std::string_view part) {
  ReadReport ignored;
  xlsb::Records records(part, ignored);
  for (;;) {
    auto r = records.next();
    if (!r || !*r) return std::nullopt;
    if ((*r)->type != 148) continue;
    xlsb::Bytes in((*r)->payload);
    auto first_row = in.u32();
    auto last_row = in.u32();
    auto first_col = in.u32();
    if (!first_row || !last_row || !first_col) return std::nullopt;
    return std::pair{*first_row, *first_col};
  }
}

// "test_files/2013/apachepoi_NAME.xls.xlsb" was saved from "poi/test-data/spreadsheet/NAME.xls";
// that workbook's sheets were exported as "test_files/[2011/|2016/]apachepoi_NAME.xls.N.csv".
TEST(XlsbCorpus, ConvertedLegacySheetsHoldTheirExportedValues) {
  const fs::path root = QV_CORPUS_DIR;
  if (!fs::exists(root)) QV_CORPUS_MISSING("no corpus");
  std::size_t files = 0, compared = 0, agree = 0, format_cells = 0;
  for (const auto& name : indexed_xlsb()) {
    const std::string prefix = "test_files/2013/apachepoi_";
    if (!name.starts_with(prefix) || !name.ends_with(".xls.xlsb")) continue;
    const std::string base = name.substr(prefix.size(), name.size() - prefix.size() - 9);
    if (!fs::exists(root / "poi/test-data/spreadsheet" / (base + ".xls"))) continue;
    ++files;
    SCOPED_TRACE(name);
    const std::string bytes = test::read_file((root / name).string());
    auto book = read_xlsb(bytes);
    ASSERT_TRUE(book) << book.error().text();
    // Exports count every sheet of the workbook list, the skipped kinds included.
    auto pkg = Package::open(bytes);
    ASSERT_TRUE(pkg);
    auto rels = xlsb::relationships(*pkg, "");
    ASSERT_TRUE(rels);
    std::string main;
    for (const auto& r : *rels)
      if (r.kind == "officeDocument") main = r.target;
    auto part = xlsb::required(*pkg, main);
    ASSERT_TRUE(part);
    ReadReport ignored;
    Workbook scratch = Workbook::without_sheets();
    auto infos = xlsb::workbook(*part, scratch, ignored);
    ASSERT_TRUE(infos);
    auto book_rels = xlsb::relationships(*pkg, main);
    ASSERT_TRUE(book_rels);
    for (std::size_t index = 0; index < infos->size(); ++index) {
      auto at = book->first.sheet_index((*infos)[index].name);
      if (!at) continue;
      std::string csv;
      for (const char* folder : {"", "2011/", "2016/"}) {
        const fs::path p = root / "test_files" / (std::string(folder) + "apachepoi_" + base + ".xls." + std::to_string(index) + ".csv");
        if (fs::exists(p)) {
          csv = test::read_file(p.string());
          break;
        }
      }
      if (csv.empty()) continue;
      CsvOptions options;
      options.delimiter = ',';
      options.typed = false;
      auto shown = read_csv(csv, options);
      ASSERT_TRUE(shown);
      const Sheet& sheet = book->first.sheet(*at);
      const Sheet& text = shown->first.sheet(0);
      // An export starts at its workbook's recorded dimension, which this file's dimension (not
      // kept by the reader) mostly repeats; else at A1, or at the dimension's row or column alone.
      std::pair<std::uint32_t, std::uint32_t> origin{0, 0};
      for (const auto& r : *book_rels) {
        if (r.id != (*infos)[index].rel_id) continue;
        auto sheet_part = xlsb::required(*pkg, r.target);
        ASSERT_TRUE(sheet_part);
        origin = dimension(*sheet_part).value_or(origin);
      }
      Comparison best = compare(sheet, text, origin.first, origin.second);
      for (const auto& [r, c] : {std::pair{0u, 0u}, std::pair{origin.first, 0u}, std::pair{0u, origin.second}}) {
        if (best.mismatches == 0) break;
        Comparison other = compare(sheet, text, r, c);
        if (other.mismatches < best.mismatches) best = other;
      }
      ++compared;
      format_cells += best.format_dependent;
      if (best.mismatches == 0) {
        ++agree;
      } else {
        std::fprintf(stderr, "  %s sheet %zu: %zu differ, first %s\n", base.c_str(), index, best.mismatches, best.first.c_str());
      }
    }
  }
  std::fprintf(stderr, "converted legacy workbooks: %zu files, %zu sheets compared, %zu agree (%zu numbers shown through formats)\n",
               files, compared, agree, format_cells);
  EXPECT_EQ(files, 97u);
  EXPECT_EQ(compared, 144u);
  // The two others differ where the export does: "šžčňř" exported as "šž___", and a number past
  // the largest double that the binary save stored as #NUM!.
  EXPECT_GE(agree, 142u);
}

}  // namespace
}  // namespace quorvane
