// The ODS reader over the shared corpus: every listed document, the documents that have an XLSX
// twin compared cell by cell, and damaged copies that must fail cleanly.
#include "common/corpus.h"
#include "formats/ods/ods_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/package/package.h"
#include "formats/xlsx/xlsx_read.h"
#include "ods_fixture.h"
#include "test_files.h"

namespace quorvane {
namespace {

std::filesystem::path corpus_root() {
#ifdef QV_CORPUS_DIR
  return QV_CORPUS_DIR;
#else
  return {};
#endif
}

// The .ods documents that the corpus index lists, relative to the corpus folder.
std::vector<std::string> indexed_ods() {
  std::vector<std::string> files;
  const std::string index = test::read_file((corpus_root() / "INDEX.tsv").string());
  std::istringstream lines(index);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    if (line.compare(tab + 1, 4, "ods\t") == 0) files.push_back(line.substr(0, tab));
  }
  return files;
}

TEST(OdsCorpus, EveryIndexedDocumentOpens) {
  const auto files = indexed_ods();
  if (files.empty()) QV_CORPUS_MISSING("no corpus");
  EXPECT_EQ(files.size(), 39u);
  std::size_t opened = 0;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    auto r = read_ods(test::read_file((corpus_root() / f).string()));
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_FALSE(r->first.sheets.empty());
    ASSERT_FALSE(r->second.warnings().empty());
    EXPECT_EQ(r->second.warnings()[0].rfind("ODS data-only import: ", 0), 0u);
    if (f == "libreoffice_test-files/calc/perf/row-height-calc-on-import.ods") {
      // The saved results of its 165,969 formula cells, besides its constants.
      std::uint64_t cells = 0;
      for (const auto& s : r->first.sheets) cells += s->cells.len();
      EXPECT_GT(cells, 165'969u);
    }
    ++opened;
  }
  EXPECT_EQ(opened, files.size());
}

// A difference that the twins' own contents explain.
struct Known {
  std::string_view file;
  std::string_view sheet;
  std::string_view cell;
  std::string_view cause;
};

// Each is a property of the two saved files, not of the readers: the twins were written by
// different programs at different times.
constexpr Known known_differences[] = {
    {"formula_stress_test", "Date", "B6", "NOW() saved on another day"},
    {"formula_stress_test", "Date", "B7", "TODAY() saved on another day"},
    {"formula_stress_test", "Information", "B3", "INFO(\"release\") of another program"},
    {"formula_stress_test", "Math", "B46", "RAND()"},
    {"formula_stress_test", "Math", "B47", "RANDBETWEEN()"},
    {"formula_stress_test", "Text", "B20", "CHAR(240) saved as \"\" in the XLSX twin"},
    {"formula_stress_test", "Text", "B21", "CODE of C21, whose character the ODS writer lost"},
    {"formula_stress_test", "Text", "C38", "CHAR(7) is not XML text: the ODS writer dropped it"},
    // The ODS writer saved these error results as office:value-type="float" office:value="0"
    // without the calcext error marker, so they read as the number 0.
    {"formula_stress_test", "Engineering", "E2", "error saved as 0"},
    {"formula_stress_test", "Information", "C2", "error saved as 0"},
    {"formula_stress_test", "Information", "C9", "error saved as 0"},
    {"formula_stress_test", "Information", "B16", "error saved as 0"},
    {"formula_stress_test", "Logical", "C12", "error saved as 0"},
    {"formula_stress_test", "Text", "B47", "error saved as 0"},
    {"formula_stress_test", "Text", "B48", "error saved as 0"},
    {"formula_stress_test", "Text", "B49", "error saved as 0"},
};

bool known(std::string_view file, std::string_view sheet, const std::string& cell) {
  return std::any_of(std::begin(known_differences), std::end(known_differences),
                     [&](const Known& k) { return k.file == file && k.sheet == sheet && k.cell == cell; });
}

TEST(OdsCorpus, TwinsAgreeCellByCell) {
  const std::filesystem::path dir = corpus_root() / "test_files";
  if (!std::filesystem::exists(dir / "sheet_visibility.ods")) QV_CORPUS_MISSING("no corpus");
  std::set<std::string> seen;  // every known difference must still show
  std::size_t twins = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".ods") continue;
    const std::string stem = e.path().stem().string();
    const auto twin_path = dir / (stem + ".xlsx");
    if (!std::filesystem::exists(twin_path)) continue;
    ++twins;
    SCOPED_TRACE(stem);
    auto ods = read_ods(test::read_file(e.path().string()));
    auto xlsx = read_xlsx(test::read_file(twin_path.string()));
    ASSERT_TRUE(ods) << ods.error().text();
    ASSERT_TRUE(xlsx) << xlsx.error().text();
    const Workbook& a = ods->first;
    const Workbook& b = xlsx->first;
    ASSERT_EQ(a.sheets.size(), b.sheets.size());
    for (std::size_t i = 0; i < a.sheets.size(); ++i) {
      const Sheet& s = a.sheet(i);
      const Sheet& t = b.sheet(i);
      EXPECT_EQ(s.name, t.name);
      EXPECT_EQ(s.merges, t.merges);
      // The XLSX reader keeps an array formula at its first cell and computes the others, so
      // the rest of such a range holds nothing there to compare.
      std::vector<RangeRef> arrays;
      t.cells.for_each([&](CellRef, const Cell& c) {
        if (c.formula && c.formula->array) arrays.push_back(*c.formula->array);
      });
      const auto in_array_tail = [&](CellRef r) {
        return std::any_of(arrays.begin(), arrays.end(), [&](const RangeRef& g) { return g.contains(r) && g.start != r; });
      };
      const auto compare = [&](CellRef r) {
        const Value x = s.value(r.row, r.col);
        const Value y = t.value(r.row, r.col);
        if (x == y || in_array_tail(r)) return;
        const std::string at = r.a1();
        if (known(stem, s.name, at)) {
          seen.insert(stem + "!" + s.name + "!" + at);
          return;
        }
        ADD_FAILURE() << s.name << "!" << at << ": ODS " << x.display() << ", XLSX " << y.display();
      };
      s.cells.for_each([&](CellRef r, const Cell&) { compare(r); });
      t.cells.for_each([&](CellRef r, const Cell&) {
        if (!s.cells.get(r.row, r.col)) compare(r);
      });
    }
  }
  EXPECT_EQ(twins, 4u);
  EXPECT_EQ(seen.size(), std::size(known_differences));
}

// A damaged copy: the document's content.xml cut, with bits flipped or with markup inserted,
// zipped again with the mimetype, so that the damage reaches the content reader rather than the
// ZIP layer. Each import must end, with a workbook or with an error that says something.
TEST(OdsCorpus, DamagedCopiesFailCleanly) {
  const auto files = indexed_ods();
  if (files.empty()) QV_CORPUS_MISSING("no corpus");
  std::mt19937 rng(41);
  std::size_t runs = 0;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    const std::string bytes = test::read_file((corpus_root() / f).string());
    auto pkg = Package::open(bytes);
    ASSERT_TRUE(pkg);
    auto content = pkg->read("content.xml");
    ASSERT_TRUE(content && *content);
    // The large documents are damaged in their first 64 KiB only, to keep the run short.
    const std::string xml = (*content)->substr(0, 65'536);
    std::vector<std::string> copies;
    for (std::size_t k = 1; k <= 8; ++k) copies.push_back(xml.substr(0, xml.size() * k / 9));
    copies.push_back(xml.substr(0, xml.size() - 1));
    for (int k = 0; k < 16; ++k) {
      std::string c = xml;
      const int flips = 1 + static_cast<int>(rng() % 8);
      for (int j = 0; j < flips; ++j) c[rng() % c.size()] ^= static_cast<char>(1u << (rng() % 8));
      copies.push_back(std::move(c));
    }
    // Pieces of markup that reach the limits, dropped at random places.
    static const std::string pieces[] = {
        "<", "\"", "&", "&#xD800;", "<![CDATA[", "<!DOCTYPE d>", "\xC3",
        " table:number-columns-repeated=\"4294967295\"", " table:number-rows-repeated=\"1048576\"",
        " table:number-columns-spanned=\"16384\"", " xmlns:table=\"urn:other\"", "<text:s text:c=\"1048576\"/>",
        " office:value-type=\"time\" office:time-value=\"P99999999999999999999D\""};
    for (int k = 0; k < 8; ++k) {
      std::string c = xml;
      for (int j = 0; j < 4; ++j) c.insert(rng() % c.size(), pieces[rng() % std::size(pieces)]);
      copies.push_back(std::move(c));
    }
    for (const std::string& c : copies) {
      auto r = read_ods(test::ods_zip({{"mimetype", test::ods_mime}, {"content.xml", c}}));
      if (!r) {
        EXPECT_FALSE(r.error().detail.empty());
      }
      ++runs;
    }
    // The whole archive with flipped bits goes through the ZIP layer as well.
    if (bytes.size() <= 65'536) {
      for (int k = 0; k < 8; ++k) {
        std::string c = bytes;
        for (int j = 0; j < 4; ++j) c[rng() % c.size()] ^= static_cast<char>(1u << (rng() % 8));
        (void)read_ods(c);
        ++runs;
      }
    }
  }
  EXPECT_GT(runs, 39u * 33);
}

}  // namespace
}  // namespace quorvane
