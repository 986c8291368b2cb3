// Damaged copies of every corpus binary workbook: truncated and bit-flipped parts and packages
// are read to the end or refused with one reader error, never a crash or an unbounded read.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "test_files.h"
#include "xlsx/package.h"
#include "xlsx/sniff.h"
#include "xlsx/xlsb/package_meta.h"
#include "xlsx/xlsb/parts.h"
#include "xlsx/xlsb/xlsb.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// Feeds randomly damaged workbook data to the reader, part by part and as whole packages. The
// index supplies the file names, and parts_of unpacks each file once into intact parts, including
// a shared string table parsed from undamaged bytes. The test then damages a fresh copy of a part
// for each call, so damage never builds up between rounds. Success and refusal both count as
// outcomes; expect_clean checks the form of a refusal.
std::vector<std::string> indexed_xlsb() {
  std::vector<std::string> files;
  std::ifstream index(fs::path(QV_CORPUS_DIR) / "INDEX.tsv");
  std::string line;
  while (std::getline(index, line)) {
    const auto tab = line.find('\t');
    // The second column must be exactly xlsb and be followed by another tab. For "a.xlsb", tab,
    // "xlsb", tab, the first tab is at 6 and the name kept is "a.xlsb".
    if (tab != std::string::npos && line.compare(tab + 1, 5, "xlsb\t") == 0) files.push_back(line.substr(0, tab));
  }
  return files;
}

// One file's parts as the reader takes them.
struct Parts {
  std::string bytes;
  std::string types;
  std::string book_rels;
  std::string book;
  std::string sst;
  std::vector<std::string> sheets;
  xlsb::SharedStrings strings;
};

// Stops at the first step that fails and leaves the later fields empty, so callers must check book
// before using the rest.
Parts parts_of(const std::string& bytes) {
  Parts p;
  p.bytes = bytes;
  auto pkg = Package::open(p.bytes);
  if (!pkg) return p;
  p.types = pkg->read("[Content_Types].xml")->value_or("");
  auto rels = xlsb::relationships(*pkg, "");
  if (!rels) return p;
  std::string main;
  for (const auto& r : *rels)
    if (r.kind == "officeDocument") main = r.target;
  p.book = pkg->read(main)->value_or("");
  p.book_rels = pkg->read(package::rels_part_name(main))->value_or("");
  auto book_rels = xlsb::relationships(*pkg, main);
  if (!book_rels) return p;
  for (const auto& r : *book_rels) {
    if (r.kind == "sharedStrings") p.sst = pkg->read(r.target)->value_or("");
    if (r.kind == "worksheet") p.sheets.push_back(pkg->read(r.target)->value_or(""));
  }
  ReadReport ignored;
  xlsb::Budget budget;
  if (!p.sst.empty())
    if (auto s = xlsb::shared_strings(p.sst, budget, ignored)) p.strings = std::move(*s);
  return p;
}

std::string truncated(const std::string& s, std::mt19937& rng) {
  // The remainder is at most size - 1, so at least one byte is always lost: 10 bytes leave 0 to 9.
  return s.empty() ? s : s.substr(0, rng() % s.size());
}

std::string flipped(std::string s, std::mt19937& rng) {
  if (s.empty()) return s;
  const unsigned flips = 1 + rng() % 8;
  // Two flips can hit the same bit and cancel out, so the result may equal the input.
  for (unsigned i = 0; i < flips; ++i) s[rng() % s.size()] ^= static_cast<char>(1u << (rng() % 8));
  return s;
}

// A refusal is one error of the reader's own kinds.
void expect_clean(const IoError& e) {
  if (e.kind == IoError::Kind::Invalid) {
    EXPECT_TRUE(e.detail.starts_with("XLSB: ")) << e.detail;
  }
}

TEST(XlsbFuzz, DamagedCopiesOfEveryCorpusFile) {
  if (!fs::exists(QV_CORPUS_DIR)) GTEST_SKIP() << "no corpus";
  // The fixed seed makes failures repeatable, but all damage draws from this one sequence, so an
  // added draw changes the damage that follows it.
  std::mt19937 rng(20261213);
  std::size_t reads = 0, refused = 0;
  auto tally = [&](bool ok) {
    ++reads;
    if (!ok) ++refused;
  };
  constexpr int copies = 6;
  for (const auto& name : indexed_xlsb()) {
    SCOPED_TRACE(name);
    const Parts p = parts_of(test::read_file((fs::path(QV_CORPUS_DIR) / name).string()));
    ASSERT_FALSE(p.book.empty());
    for (int k = 0; k < 2 * copies; ++k) {
      // Rounds 0 to 5 truncate and rounds 6 to 11 flip bits.
      auto damage = [&](const std::string& s) { return k < copies ? truncated(s, rng) : flipped(s, rng); };
      ReadReport report;
      Workbook wb = Workbook::without_sheets();
      auto book = xlsb::workbook(damage(p.book), wb, report);
      if (!book) expect_clean(book.error());
      tally(static_cast<bool>(book));
      // One budget spans the string table and all sheets of a round.
      xlsb::Budget budget;
      if (!p.sst.empty()) {
        auto sst = xlsb::shared_strings(damage(p.sst), budget, report);
        if (!sst) expect_clean(sst.error());
        tally(static_cast<bool>(sst));
      }
      for (const auto& sheet : p.sheets) {
        // Uses the intact strings, so sheet reading doesn't depend on the damaged table above.
        auto read = xlsb::worksheet(damage(sheet), "S", p.strings, budget, report);
        if (!read) expect_clean(read.error());
        tally(static_cast<bool>(read));
      }
      for (const auto* xml : {&p.types, &p.book_rels}) {
        auto meta = xlsb::metadata(damage(*xml), xml == &p.types ? xlsb::MetadataKind::ContentTypes
                                                                  : xlsb::MetadataKind::Relationships);
        if (!meta) expect_clean(meta.error());
        tally(static_cast<bool>(meta));
      }
      // Whole packages run at k = 0, 3, 6 and 9, two for each kind of damage.
      if (k % 3 == 0) {
        const std::string whole = damage(p.bytes);
        (void)is_xlsb(whole);
        auto r = read_xlsb(whole);
        if (!r) expect_clean(r.error());
        tally(static_cast<bool>(r));
      }
    }
  }
  std::fprintf(stderr, "damaged xlsb reads: %zu, refused %zu\n", reads, refused);
  EXPECT_GT(refused, 0u);
}

}  // namespace
}  // namespace quorvane
