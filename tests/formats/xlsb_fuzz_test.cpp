// Damaged copies of every corpus binary workbook: truncated and bit-flipped parts and packages
// are read to the end or refused with one reader error, never a crash or an unbounded read.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "formats/package/package.h"
#include "formats/sniff.h"
#include "formats/xlsb/package_meta.h"
#include "formats/xlsb/parts.h"
#include "formats/xlsb/xlsb.h"
#include "test_files.h"
#include "xlsb_records.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

namespace fs = std::filesystem;

// Two tests read damaged copies of the corpus workbooks and require every refusal to pass one
// check of the error's form. The index names the files, parts_of cuts each into the parts the
// reader takes, and the tests damage those parts in memory. The first test cuts or flips bytes in
// parts and whole packages; the second splits parts into records, changes one and joins them again
// with correct headers, so the damage gets past the framing. Both use fixed seeds and count reads
// and refusals, so a run that refused nothing fails.
std::vector<std::string> indexed_xlsb() {
  std::vector<std::string> files;
  std::ifstream index(fs::path(QV_CORPUS_DIR) / "INDEX.tsv");
  std::string line;
  while (std::getline(index, line)) {
    const auto tab = line.find('\t');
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

// Gives back what it has so far when the package does not open or its relationships cannot be
// read, so an empty book tells the caller that the file was not taken apart.
Parts parts_of(const std::string& bytes) {
  Parts p;
  p.bytes = bytes;
  auto pkg = Package::open(p.bytes);
  if (!pkg) return p;
  // A part that is not in the package becomes an empty string here and in the reads below.
  p.types = pkg->read("[Content_Types].xml")->value_or("");
  auto rels = xlsb::relationships(*pkg, "");
  if (!rels) return p;
  std::string main;
  // With several officeDocument relationships the last one wins.
  for (const auto& r : *rels)
    if (r.kind == "officeDocument") main = r.target;
  p.book = pkg->read(main)->value_or("");
  p.book_rels = pkg->read(package::rels_part_name(main))->value_or("");
  auto book_rels = xlsb::relationships(*pkg, main);
  if (!book_rels) return p;
  for (const auto& r : *book_rels) {
    if (r.kind == "sharedStrings") p.sst = pkg->read(r.target)->value_or("");
    // Sheets come in relationship order, which need not be the order of the workbook's sheet list.
    if (r.kind == "worksheet") p.sheets.push_back(pkg->read(r.target)->value_or(""));
  }
  ReadReport ignored;
  // This budget ends with the function, so decoding the intact strings uses up nothing of what the
  // damaged reads may take.
  xlsb::Budget budget;
  if (!p.sst.empty())
    if (auto s = xlsb::shared_strings(p.sst, budget, ignored)) p.strings = std::move(*s);
  return p;
}

std::string truncated(const std::string& s, std::mt19937& rng) {
  // The length is 0 to size - 1, so at least one byte is lost; the empty check keeps the modulus
  // from being zero.
  return s.empty() ? s : s.substr(0, rng() % s.size());
}

std::string flipped(std::string s, std::mt19937& rng) {
  if (s.empty()) return s;
  // One to eight single-bit flips. Two may hit the same bit and cancel out, so a copy can come
  // back unchanged.
  const unsigned flips = 1 + rng() % 8;
  for (unsigned i = 0; i < flips; ++i) s[rng() % s.size()] ^= static_cast<char>(1u << (rng() % 8));
  return s;
}

// Copies per file: a few in every run; QV_XLSB_FUZZ_COPIES asks for more in a longer local run.
int copies_or(int fallback) {
  const char* v = std::getenv("QV_XLSB_FUZZ_COPIES");
  int n = 0;
  // Text that is no number, or one too large for int, leaves n at 0 and so gives the fallback, as
  // zero and negative values do.
  if (v) std::from_chars(v, v + std::strlen(v), n);
  return n > 0 ? n : fallback;
}

// A refusal is one error of the reader's own kinds.
void expect_clean(const IoError& e) {
  // Other kinds, such as TooLarge, pass without a check of their text.
  if (e.kind == IoError::Kind::Invalid) {
    EXPECT_TRUE(e.detail.starts_with("XLSB: ")) << e.detail;
  }
}

TEST(XlsbFuzz, DamagedCopiesOfEveryCorpusFile) {
  if (!fs::exists(QV_CORPUS_DIR)) QV_CORPUS_MISSING("no corpus");
  // The fixed seed repeats the same damage as long as the corpus and the number of copies stay the
  // same.
  std::mt19937 rng(20261213);
  std::size_t reads = 0, refused = 0;
  auto tally = [&](bool ok) {
    ++reads;
    if (!ok) ++refused;
  };
  const int copies = copies_or(6);
  for (const auto& name : indexed_xlsb()) {
    SCOPED_TRACE(name);
    const Parts p = parts_of(test::read_file((fs::path(QV_CORPUS_DIR) / name).string()));
    // Without this a file that parts_of could not take apart would be tested as empty strings.
    ASSERT_FALSE(p.book.empty());
    // The first half of the copies is truncated and the second half bit-flipped: with 6 copies, k
    // 0 to 5 and 6 to 11.
    for (int k = 0; k < 2 * copies; ++k) {
      auto damage = [&](const std::string& s) { return k < copies ? truncated(s, rng) : flipped(s, rng); };
      ReadReport report;
      Workbook wb = Workbook::without_sheets();
      auto book = xlsb::workbook(damage(p.book), wb, report);
      if (!book) expect_clean(book.error());
      tally(static_cast<bool>(book));
      // One budget spans the strings and sheets of a copy, as in one workbook; a new one per copy
      // keeps earlier copies from using up the limits.
      xlsb::Budget budget;
      if (!p.sst.empty()) {
        auto sst = xlsb::shared_strings(damage(p.sst), budget, report);
        if (!sst) expect_clean(sst.error());
        tally(static_cast<bool>(sst));
      }
      for (const auto& sheet : p.sheets) {
        // Sheets are read against the intact strings, so a string table damaged above does not
        // decide how they fare.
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
      // With 6 copies this takes k = 0, 3, 6 and 9, two truncated packages and two flipped ones.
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

// A part cut into its raw records (type, payload), extension blocks included; stops at the first
// header that does not decode.
std::vector<std::pair<std::uint32_t, std::string>> split(std::string_view part) {
  std::vector<std::pair<std::uint32_t, std::string>> out;
  std::size_t at = 0;
  auto byte = [&](unsigned& b) {
    if (at >= part.size()) return false;
    b = static_cast<unsigned char>(part[at++]);
    return true;
  };
  while (at < part.size()) {
    unsigned b = 0;
    if (!byte(b)) break;
    std::uint32_t type = b;
    // A set high bit means the type goes on in a second byte: 0x9C 0x01 is 0x1C + (1 << 7) = 156.
    if (b & 0x80) {
      if (!byte(b)) break;
      type = (type & 0x7F) | ((b & 0x7F) << 7);
    }
    std::size_t size = 0;
    // The size takes up to four bytes of 7 bits each, lowest first: 0x88 0x02 is 8 + 256 = 264.
    for (int i = 0; i < 4; ++i) {
      // A break would leave just this loop and go on with half a size, so the function returns.
      if (!byte(b)) return out;
      size |= std::size_t{b & 0x7F} << (7 * i);
      if (!(b & 0x80)) break;
    }
    // Comparing with the bytes left cannot overflow, since at never passes the end. A record cut
    // short is dropped.
    if (size > part.size() - at) break;
    out.emplace_back(type, std::string(part.substr(at, size)));
    at += size;
  }
  return out;
}

// Types read by split are below 2^14, so each takes the one or two bytes it was read from.
std::string join(const std::vector<std::pair<std::uint32_t, std::string>>& records) {
  std::string out;
  for (const auto& [type, payload] : records) out += xlsb_test::rec(type, payload);
  return out;
}

// One change to the record structure: a record dropped, repeated, moved, retyped as another
// record the reader knows, or one of its payload bytes changed.
std::string mutated(const std::vector<std::pair<std::uint32_t, std::string>>& records, std::mt19937& rng) {
  static constexpr std::uint32_t known[] = {0,  1,  2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  19,  35,  36, 37,
                                            38, 62, 129, 130, 131, 132, 143, 144, 145, 146, 153, 156, 159, 160, 176};
  auto out = records;
  // An empty part has no record to pick, and the modulus below would be zero.
  if (out.empty()) return {};
  const std::size_t i = rng() % out.size();
  switch (rng() % 5) {
    case 0: out.erase(out.begin() + static_cast<std::ptrdiff_t>(i)); break;
    // The copy lands directly before the original; vector insert allows a reference to its own
    // element.
    case 1: out.insert(out.begin() + static_cast<std::ptrdiff_t>(i), out[i]); break;
    // Both picks may be the same record, which leaves the part as it was.
    case 2: std::swap(out[i], out[rng() % out.size()]); break;
    case 3: out[i].first = known[rng() % std::size(known)]; break;
    default:
      // A record without payload is left alone, so this case can return an unchanged part.
      if (!out[i].second.empty()) out[i].second[rng() % out[i].second.size()] = static_cast<char>(rng());
      break;
  }
  // Joining writes each size anew from the payload, so the records still decode and the change
  // reaches the code behind the headers.
  return join(out);
}

TEST(XlsbFuzz, RecordLevelChangesToEveryCorpusPart) {
  if (!fs::exists(QV_CORPUS_DIR)) QV_CORPUS_MISSING("no corpus");
  std::mt19937 rng(1213);
  std::size_t reads = 0, refused = 0;
  const int copies = copies_or(8);
  for (const auto& name : indexed_xlsb()) {
    SCOPED_TRACE(name);
    const Parts p = parts_of(test::read_file((fs::path(QV_CORPUS_DIR) / name).string()));
    const auto book = split(p.book);
    const auto sst = split(p.sst);
    std::vector<std::vector<std::pair<std::uint32_t, std::string>>> sheets;
    for (const auto& s : p.sheets) sheets.push_back(split(s));
    for (int k = 0; k < copies; ++k) {
      ReadReport report;
      Workbook wb = Workbook::without_sheets();
      auto b = xlsb::workbook(mutated(book, rng), wb, report);
      if (!b) expect_clean(b.error());
      xlsb::Budget budget;
      // A file without shared strings gives an empty part here, and that read is counted too.
      auto s = xlsb::shared_strings(mutated(sst, rng), budget, report);
      if (!s) expect_clean(s.error());
      reads += 2;
      refused += !b + !s;
      for (const auto& sheet : sheets) {
        // Large sheets take fewer copies, so the whole run stays within a second or two.
        if (sheet.size() > 20'000 && k % 4) continue;
        auto w = xlsb::worksheet(mutated(sheet, rng), "S", p.strings, budget, report);
        if (!w) expect_clean(w.error());
        ++reads;
        refused += !w;
      }
    }
  }
  std::fprintf(stderr, "record-level changes: %zu reads, refused %zu\n", reads, refused);
  EXPECT_GT(refused, 0u);
  // Some changes must leave a readable part; if all were refused, the tests would show little
  // beyond the first checks.
  EXPECT_LT(refused, reads);
}

}  // namespace
}  // namespace quorvane
