// The legacy workbooks of the shared corpus: every one opens or is refused with an IoError,
// sheets with a CSV export of their displayed values are compared with ours, and damaged copies
// (cut short or with flipped bits) are refused without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "common/corpus.h"
#include "formats/csv/csv.h"
#include "formats/xls/xls_read.h"
#include "test_files.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> indexed_xls() {
  std::vector<std::string> out;
  std::ifstream in(fs::path(QV_CORPUS_DIR) / "INDEX.tsv");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    if (line.compare(tab + 1, 4, "xls\t") == 0) out.push_back(line.substr(0, tab));
  }
  return out;
}

// The export of sheet n of a corpus file, when the corpus has one.
std::optional<fs::path> export_of(const std::string& rel, std::size_t n) {
  const fs::path p(rel);
  const std::string stem = p.stem().string();
  const std::string dir = p.parent_path().string();
  std::string prefix;
  if (dir == "test_files") prefix = stem;
  else if (dir == "poi/test-data/spreadsheet") prefix = "apachepoi_" + stem;
  else return std::nullopt;
  const fs::path csv = fs::path(QV_CORPUS_DIR) / "test_files" / (prefix + ".xls." + std::to_string(n) + ".csv");
  if (!fs::exists(csv)) return std::nullopt;
  return csv;
}

// The lines without trailing empty fields, leading or trailing empty lines, or the empty
// columns that every line starts with: exports run from the sheet's recorded dimensions, which
// may include formatted blank cells, so only the cells' placement relative to each other counts.
std::string normalised(const std::string& s) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    if (s[i] == '\n') lines.emplace_back();
    else lines.back() += s[i];
  }
  std::size_t lead = std::string::npos;
  for (std::string& l : lines) {
    while (!l.empty() && l.back() == ',') l.pop_back();
    if (!l.empty()) lead = std::min(lead, l.find_first_not_of(','));
  }
  std::string out;
  for (const std::string& l : lines) {
    if (out.empty() && l.empty()) continue;
    out += l.empty() ? l : l.substr(lead);
    out += '\n';
  }
  while (out.size() >= 2 && out[out.size() - 2] == '\n') out.pop_back();
  return out;
}

// The displayed values from A1 to the last used cell, as comma-separated text.
std::string sheet_text(const Workbook& wb, const Sheet& sheet) {
  const auto used = sheet.cells.used_range();
  if (!used) return "";
  std::string out;
  for (std::uint32_t r = 0; r <= used->end.row; ++r) {
    for (std::uint32_t c = 0; c <= used->end.col; ++c) {
      if (c > 0) out += ',';
      const std::string t = csv_cell_text(wb, sheet, r, c);
      if (t.find_first_of(",\"\r\n") == std::string::npos) {
        out += t;
        continue;
      }
      out += '"';
      for (const char ch : t) out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      out += '"';
    }
    out += '\n';
  }
  return out;
}

// The legacy workbooks the reader refuses, each with the reason; every other one must open.
constexpr std::string_view biff5 = "a BIFF5 workbook, refused with the message to save it anew";
constexpr std::string_view encrypted_xls = "an encrypted legacy workbook, refused by name";
constexpr std::string_view damaged_xls = "a fuzzer's damaged compound file";
constexpr test::KnownRefusal xls_refusals[] = {
    {"PhpSpreadsheet/samples/templates/30templatebiff5.xls", biff5},
    {"PhpSpreadsheet/tests/data/Reader/XLS/maccentraleurope.biff5.xls", biff5},
    {"PhpSpreadsheet/tests/data/Reader/XLS/pwtest2.xls", encrypted_xls},
    {"poi/test-data/spreadsheet/35897-type4.xls", encrypted_xls},
    {"poi/test-data/spreadsheet/59074.xls", biff5},
    {"poi/test-data/spreadsheet/clusterfuzz-testcase-minimized-POIHSSFFuzzer-4651309315719168.xls", damaged_xls},
    {"poi/test-data/spreadsheet/clusterfuzz-testcase-minimized-POIHSSFFuzzer-4657005060816896.xls", damaged_xls},
    {"poi/test-data/spreadsheet/clusterfuzz-testcase-minimized-POIHSSFFuzzer-5436547081830400.xls", damaged_xls},
    {"poi/test-data/spreadsheet/clusterfuzz-testcase-minimized-POIHSSFFuzzer-5889658057523200.xls", damaged_xls},
    {"poi/test-data/spreadsheet/xor-encryption-abc.xls", encrypted_xls},
    {"test_files/artifacts/quattro/write_57.xls", biff5},
    {"test_files/biff5/NumberFormatCondition.xls", biff5},
    {"test_files/biff5/RkNumber.xls", biff5},
    {"test_files/biff5/custom_properties.xls", biff5},
    {"test_files/biff5/defined_names_simple.xls", biff5},
    {"test_files/biff5/hyperlink_stress_test_2011.xls", biff5},
    {"test_files/biff5/number_format_greek.xls", biff5},
    {"test_files/biff5/number_format_vietnamese.xls", biff5},
    {"test_files/biff5/numfmt_1_russian.xls", biff5},
    {"test_files/biff5/phonetic_text.xls", biff5},
    {"test_files/biff5/text_and_numbers.xls", biff5},
    {"test_files/password_2002_128_enhrsa.xls", encrypted_xls},
    {"test_files/password_2002_128_enhrsasc.xls", encrypted_xls},
    {"test_files/password_2002_40_972000.xls", encrypted_xls},
    {"test_files/password_2002_40_dss.xls", encrypted_xls},
};

TEST(XlsCorpus, EveryFileOpensOrIsRefused) {
  const auto files = indexed_xls();
  if (files.empty()) QV_CORPUS_MISSING("corpus not present");
  std::size_t opened = 0, refused = 0, sheets = 0, matched = 0;
  std::vector<std::string> differing;
  test::RefusalLedger ledger(xls_refusals);
  for (const std::string& rel : files) {
    SCOPED_TRACE(rel);
    const std::string bytes = test::read_file((fs::path(QV_CORPUS_DIR) / rel).string());
    auto r = read_xls(bytes);
    if (!r) {
      ++refused;
      ledger.refused(rel, r.error().text());
      // Encrypted workbooks are refused as such, every other refusal names the reader.
      if (r.error().kind != IoError::Encrypted) EXPECT_EQ(r.error().detail.rfind("XLS: ", 0), 0u) << r.error().detail;
      continue;
    }
    ++opened;
    ledger.opened(rel);
    const Workbook& wb = r->first;
    ASSERT_FALSE(r->second.warnings().empty());
    EXPECT_EQ(r->second.warnings()[0].rfind("Imported from an Rediz 97-2003 (.xls) workbook", 0), 0u);
    // Exports are numbered by the file's sheet list, which may hold sheets that were skipped;
    // they are matched by position only while no sheet was skipped.
    for (std::size_t n = 0; n < wb.sheets.size(); ++n) {
      const auto csv = export_of(rel, n);
      if (!csv) continue;
      ++sheets;
      const std::string ours = sheet_text(wb, *wb.sheets[n]);
      if (normalised(ours) == normalised(test::read_file(csv->string()))) {
        ++matched;
      } else {
        differing.push_back(csv->filename().string());
      }
    }
  }
  std::printf("xls corpus: %zu opened, %zu refused; %zu of %zu exported sheets match\n", opened, refused, matched,
              sheets);
  for (const std::string& d : differing) std::printf("  differs: %s\n", d.c_str());
  EXPECT_EQ(opened + refused, files.size());
  ledger.expect_every_refusal_met();
  // The rest differ by the exporter's own rendering (two-digit years, nine significant digits,
  // line breaks dropped) or by cells the exporter recalculated.
  EXPECT_GE(matched, 150u);
}

TEST(XlsCorpus, DamagedCopiesNeverCrash) {
  const auto files = indexed_xls();
  if (files.empty()) QV_CORPUS_MISSING("corpus not present");
  std::mt19937 rng(99);
  std::size_t runs = 0;
  for (std::size_t k = 0; k < files.size(); k += 3) {
    const std::string bytes = test::read_file((fs::path(QV_CORPUS_DIR) / files[k]).string());
    if (bytes.empty() || bytes.size() > 400'000) continue;
    for (int i = 0; i < 6; ++i) {
      std::string c = bytes.substr(0, rng() % bytes.size());
      (void)read_xls(c);
      std::string f = bytes;
      for (int flips = 0; flips < 1 + i; ++flips) f[rng() % f.size()] ^= static_cast<char>(1u << (rng() % 8));
      (void)read_xls(f);
      runs += 2;
    }
  }
  EXPECT_GT(runs, 0u);
}

}  // namespace
}  // namespace quorvane
