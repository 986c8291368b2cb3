// Binary workbooks saved from legacy workbooks against those legacy workbooks: both readers give
// each sheet the same cell values (the formula results the files cached, formats aside).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>
#include <string>

#include "common/corpus.h"
#include "formats/xls/xls_read.h"
#include "formats/xlsb/xlsb.h"
#include "test_files.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// Empty texts and absent cells show the same; numbers agree to the last bit or to 1e-15 of
// their size (a few values are stored once as an RK number and once as a double).
bool same_value(const Value& a, const Value& b) {
  const bool a_blank = a.is_empty() || (a.is_text() && a.as_text().empty());
  const bool b_blank = b.is_empty() || (b.is_text() && b.as_text().empty());
  if (a_blank || b_blank) return a_blank == b_blank;
  if (a.is_number() && b.is_number()) {
    const double x = a.as_number(), y = b.as_number();
    return x == y || std::fabs(x - y) <= 1e-15 * std::max(std::fabs(x), std::fabs(y));
  }
  return a == b;
}

// Numbers that differ only in their last digits: the binary copy was saved after the
// application recalculated (IRR, PMT and the like come out a few units apart in the 15th digit,
// and the residual of an iterative solve, near zero both times, in every digit).
bool recalculation_drift(const Value& a, const Value& b) {
  if (!a.is_number() || !b.is_number()) return false;
  const double x = a.as_number(), y = b.as_number();
  if (std::fabs(x) < 1e-6 && std::fabs(y) < 1e-6) return true;
  return std::fabs(x - y) <= 1e-9 * std::max(std::fabs(x), std::fabs(y));
}

struct SheetDiff {
  std::size_t drift = 0;  // cells that are numbers within recalculation drift
  std::size_t other = 0;  // every other difference
  std::size_t array_members = 0;  // cells of a legacy array formula's block, left for calculation
  std::string first;
};

SheetDiff compare(const Sheet& binary, const Sheet& legacy) {
  // The legacy reader leaves the cells of an array formula's block, but its top-left one, to be
  // filled when the workbook is calculated: their saved copies are not a value to compare.
  std::vector<RangeRef> blocks;
  legacy.cells.for_each([&](CellRef, const Cell& c) {
    if (c.formula && c.formula->array) blocks.push_back(*c.formula->array);
  });
  auto in_block = [&](CellRef at) {
    return std::any_of(blocks.begin(), blocks.end(), [&](const RangeRef& r) {
      return r.contains(at) && !(at.row == r.start.row && at.col == r.start.col);
    });
  };
  SheetDiff d;
  auto check = [&](CellRef at, const Value& got, const Value& want) {
    if (same_value(got, want)) return;
    if (want.is_empty() && in_block(at)) {
      ++d.array_members;
      return;
    }
    if (recalculation_drift(got, want)) {
      ++d.drift;
      return;
    }
    if (d.other++ == 0) d.first = at.a1() + ": xlsb " + got.display() + ", xls " + want.display();
  };
  binary.cells.for_each([&](CellRef at, const Cell& c) {
    const Cell* other = legacy.cells.get(at.row, at.col);
    check(at, c.value, other ? other->value : Value::empty());
  });
  legacy.cells.for_each([&](CellRef at, const Cell& c) {
    if (!binary.cells.get(at.row, at.col)) check(at, Value::empty(), c.value);
  });
  return d;
}

// "test_files/2013/apachepoi_NAME.xls.xlsb" was saved from "poi/test-data/spreadsheet/NAME.xls".
TEST(XlsbXlsCompare, ConvertedWorkbooksHoldTheLegacyValues) {
  const fs::path root = QV_CORPUS_DIR;
  if (!fs::exists(root / "test_files/2013")) QV_CORPUS_MISSING("no corpus");
  std::size_t files = 0, refused = 0, sheets = 0, agree = 0, drift_only = 0, unmatched = 0, array_cells = 0;
  for (const auto& e : fs::directory_iterator(root / "test_files/2013")) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with("apachepoi_") || !name.ends_with(".xls.xlsb")) continue;
    const std::string base = name.substr(10, name.size() - 10 - 9);
    const fs::path legacy_path = root / "poi/test-data/spreadsheet" / (base + ".xls");
    if (!fs::exists(legacy_path)) continue;
    ++files;
    SCOPED_TRACE(name);
    auto binary = read_xlsb(test::read_file(e.path().string()));
    ASSERT_TRUE(binary) << binary.error().text();
    auto legacy = read_xls(test::read_file(legacy_path.string()));
    if (!legacy) {
      ++refused;
      std::fprintf(stderr, "  %s: xls refused: %s\n", base.c_str(), legacy.error().text().c_str());
      continue;
    }
    for (const auto& sheet : binary->first.sheets) {
      const auto at = legacy->first.sheet_index(sheet->name);
      if (!at) {
        ++unmatched;
        std::fprintf(stderr, "  %s: sheet %s not in the xls\n", base.c_str(), sheet->name.c_str());
        continue;
      }
      ++sheets;
      const SheetDiff d = compare(*sheet, legacy->first.sheet(*at));
      array_cells += d.array_members;
      if (d.drift == 0 && d.other == 0) {
        ++agree;
      } else if (d.other == 0) {
        ++drift_only;
        std::fprintf(stderr, "  %s [%s]: %zu numbers recalculated\n", base.c_str(), sheet->name.c_str(), d.drift);
      } else {
        std::fprintf(stderr, "  %s [%s]: %zu cells differ (%zu more recalculated), first %s\n", base.c_str(),
                     sheet->name.c_str(), d.other, d.drift, d.first.c_str());
      }
    }
  }
  std::fprintf(stderr,
               "xlsb against xls: %zu files (%zu xls refused), %zu sheets compared: %zu agree, %zu differ only in "
               "recalculated digits, %zu differ; %zu sheets not in the xls; %zu array-block cells left to calculation\n",
               files, refused, sheets, agree, drift_only, sheets - agree - drift_only, unmatched, array_cells);
  EXPECT_EQ(files, 97u);
  EXPECT_EQ(refused, 0u);
  EXPECT_EQ(sheets, 227u);
  // The sheets that differ beyond recalculated digits were changed in the legacy file after the
  // binary copy was made, or recalculated by the saving application with other results (see the
  // lines above); a fall below these counts is a reader fault.
  EXPECT_GE(agree, 216u);
  EXPECT_GE(agree + drift_only, 218u);
}

}  // namespace
}  // namespace quorvane
