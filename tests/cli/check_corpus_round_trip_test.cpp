// Saved copies of real files read raw, as a reader that does not calculate reads them, show the
// same cached values and the same formula cells as their sources, apart from what check explains.
// The whole corpus is compared with openpyxl by scripts/roundtrip-openpyxl.py; this keeps a
// varied handful in every test run.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "common/corpus.h"
#include "calc/calc_state.h"
#include "cli/check.h"
#include "cli/check_package.h"
#include "engine/file/file_io.h"
#include "formula/printer.h"

namespace quorvane::check {
namespace {

struct Tally {
  u64 files = 0, unopened = 0, cells = 0, held = 0, excused = 0, shaped = 0, empty_formulas = 0;
  std::vector<std::string> faults;
};

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool same_cached(const Value& a, const Value& b, bool derived) {
  if (a.is_empty() || b.is_empty()) return a.is_empty() && b.is_empty();
  return values_match(a, b, derived ? 1e-9 : 0.0);
}

// `must_open`: a file that does not open is a failure rather than counted apart.
void print(const Tally& t) {
  std::cout << "raw round trip: " << t.files << " files (" << t.unopened << " did not open), " << t.cells << " cells, "
            << t.held << " held, " << t.excused << " computed differently or uncompared (check), " << t.shaped
            << " in array results shaped otherwise, " << t.empty_formulas << " empty formula elements, "
            << t.faults.size() << " faults\n";
}

void compare_file(const std::string& rel, Tally& t, bool must_open = true) {
  SCOPED_TRACE(rel);
  const std::string path = (std::filesystem::path(QV_CORPUS_DIR) / rel).string();
  const std::string bytes = slurp(path);
  if (!must_open && !io::open_bytes(path, bytes)) {
    ++t.unopened;
    return;
  }
  ASSERT_FALSE(bytes.empty());
  // What check explains: the cells it lists as computed differently, and how many formulas
  // (volatile chains, unknown functions) it could not compare at all.
  const FileReport report = check_inner(path, bytes, 1e-9, 1'000'000);
  ASSERT_FALSE(report.error) << *report.error;
  ASSERT_TRUE(report.roundTrip);
  // Whatever a save drops is told: a loss without a word is a difference like any other.
  for (const DroppedKind& k : report.roundTrip->dropped) EXPECT_TRUE(k.told) << k.kind;
  EXPECT_TRUE(report.roundTrip->differing().empty()) << report.roundTrip->differing().front();
  std::set<std::string> listed;
  for (const Mismatch& m : report.calc.mismatches) listed.insert(m.cell);
  const u64 uncompared = report.calc.volatile_ + report.calc.noOracle;

  auto opened = io::open_bytes(path, bytes);
  ASSERT_TRUE(opened);
  Workbook wb = opened->wb;
  calc::Calc calc;
  calc.recalc_all(wb);
  auto saved = io::save_bytes(wb, "saved.xlsx");
  ASSERT_TRUE(saved);
  auto source = raw_sheets(bytes);
  auto back = raw_sheets(*saved);
  ASSERT_TRUE(source) << source.error();
  ASSERT_TRUE(back) << back.error();

  u64 excused_uncompared = 0;
  ++t.files;
  for (const RawSheet& s : *source) {
    const auto w = std::find_if(back->begin(), back->end(), [&](const RawSheet& r) { return r.name == s.name; });
    const auto model = std::find_if(wb.sheets.begin(), wb.sheets.end(), [&](const auto& m) { return m->name == s.name; });
    if (w == back->end() || model == wb.sheets.end()) {
      t.faults.push_back(rel + ": sheet " + s.name + " missing from the copy");
      continue;
    }
    std::map<CellRef, const RawCell*> a, b;
    for (const RawCell& c : s.cells) a[c.at] = &c;
    for (const RawCell& c : w->cells) b[c.at] = &c;
    std::set<CellRef> positions;
    for (const auto& [at, c] : a) positions.insert(at);
    for (const auto& [at, c] : b) positions.insert(at);
    // Array results: the blocks of the source and the areas the engine's results cover.
    std::map<CellRef, RangeRef> blocks;
    for (const RawCell& c : s.cells)
      if (c.block && !c.block->is_single()) blocks.emplace(c.at, *c.block);
    const auto& spills = (*model)->spill_ranges;
    const auto anchor_in = [](const std::map<CellRef, RangeRef>& areas, CellRef at) -> std::optional<CellRef> {
      for (const auto& [anchor, range] : areas)
        if (range.contains(at)) return anchor;
      return std::nullopt;
    };
    const auto area = [](const std::map<CellRef, RangeRef>& areas, CellRef anchor) {
      const auto it = areas.find(anchor);
      return it == areas.end() ? RangeRef::cell(anchor) : it->second;
    };
    const std::string label = quote_sheet(s.name);
    for (const CellRef at : positions) {
      ++t.cells;
      const RawCell* x = a.count(at) ? a[at] : nullptr;
      const RawCell* y = b.count(at) ? b[at] : nullptr;
      const bool sf = x && x->formula, wf = y && y->formula;
      const Value sv = x ? x->value : Value(), wv = y ? y->value : Value();
      const auto anchor = anchor_in(spills, at);
      const auto source_anchor = anchor_in(blocks, at);
      const bool derived = sf || anchor || source_anchor;
      if (sf == wf && same_cached(sv, wv, derived)) {
        ++t.held;
        continue;
      }
      const std::string where = label + "!" + at.a1();
      const std::optional<CellRef> shaped = source_anchor ? source_anchor : anchor;
      if (sf && !wf && x->empty_formula) {
        ++t.empty_formulas;  // nothing to keep but the value
      } else if (shaped && area(blocks, *shaped) != area(spills, *shaped)) {
        // A formula returning an array in a plain cell spills until such formulas keep their
        // first value; or a function shapes its result otherwise than the source's producer.
        ++t.shaped;
      } else if (sf != wf) {
        t.faults.push_back(rel + ": " + where + ": formula " + (sf ? "lost" : "gained"));
      } else if (listed.count(where) || (anchor && listed.count(label + "!" + anchor->a1()))) {
        ++t.excused;
      } else if (derived && sv.is_empty()) {
        ++t.excused;  // the source caches no value
      } else if (derived && excused_uncompared < uncompared) {
        ++excused_uncompared;
        ++t.excused;
      } else {
        t.faults.push_back(rel + ": " + where + ": " + value_show(sv) + " → " + value_show(wv));
      }
    }
  }
}

TEST(CheckCorpusRoundTrip, SavedCopiesShowTheSourceCells) {
  if (!std::filesystem::exists(QV_CORPUS_DIR)) QV_CORPUS_MISSING("no corpus");
  // Legacy array blocks, dynamic arrays, tables, shared formulas, dates, escaped and rich texts,
  // prefixed element names and empty texts.
  static const char* const files[] = {
      "test_files/formula_stress_test.xlsx",
      "test_files/DataTypesFormats.xlsx",
      "PhpSpreadsheet/tests/data/Calculation/TableFormulae.xlsx",
      "IronCalc/xlsx/tests/calc_tests/LOOKUP_AND_REFERENCE/HSTACK_VSTACK.xlsx",
      "IronCalc/xlsx/tests/calc_tests/DATE_AND_TIME/DAYS_DAYS360.xlsx",
      "libreoffice_test-files/calc/xlsx-import/shared-formula/1.xlsx",
      "poi/test-data/spreadsheet/60289.xlsx",
      "poi/test-data/spreadsheet/59021.xlsx",
      "xlnt/tests/data/excel_test_sheet.xlsx",
  };
  Tally t;
  for (const char* f : files) compare_file(f, t);
  print(t);
  for (const std::string& f : t.faults) ADD_FAILURE() << f;
  EXPECT_GT(t.held, 1000u);
  // Plain-cell formulas from files that return arrays (LINEST, LOGEST, MINVERSE) keep their first
  // value and are saved as the source had them.
  EXPECT_EQ(t.shaped, 0u);
}

// The corpus files whose path holds QV_ROUNDTRIP_FILES, on request ("." for all of them).
TEST(CheckCorpusRoundTrip, CorpusFilesOnRequest) {
  const char* wanted = std::getenv("QV_ROUNDTRIP_FILES");
  if (!wanted || !*wanted || !std::filesystem::exists(QV_CORPUS_DIR))
    GTEST_SKIP() << "set QV_ROUNDTRIP_FILES to a part of the paths to compare (\".\" for the whole corpus)";
  Tally t;
  for (const auto& e : std::filesystem::recursive_directory_iterator(QV_CORPUS_DIR)) {
    std::string ext = e.path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!e.is_regular_file() || (ext != ".xlsx" && ext != ".xlsm")) continue;
    const std::string rel = std::filesystem::relative(e.path(), QV_CORPUS_DIR).string();
    if (rel.find(wanted) != std::string::npos) compare_file(rel, t, false);
  }
  print(t);
  for (const std::string& f : t.faults) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace quorvane::check
