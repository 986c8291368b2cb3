// The compound-file container: header checks, chains, the mini stream, the root lookup and the
// summary information.
#include "formats/cfb/compound.h"

#include <gtest/gtest.h>

#include "cfb_fixture.h"
#include "formats/cfb/summary.h"
#include "formats/sniff.h"

namespace quorvane {
namespace {

using test::build_cfb;
using test::CfbEntry;

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
  return s;
}

// The stream's bytes, or the error text, or "<none>".
std::string read(std::string_view file, std::string_view name) {
  auto c = Compound::open(file);
  if (!c) return c.error();
  auto s = c->root_stream(name);
  if (!s) return s.error();
  return *s ? **s : std::string("<none>");
}

TEST(CompoundTest, StreamsBySizeAndPlace) {
  const std::size_t cutoff = 4096;
  struct Case {
    const char* what;
    std::size_t size;
  } cases[] = {{"empty", 0}, {"one byte", 1}, {"cutoff - 1 (mini stream)", cutoff - 1},
               {"cutoff (regular sectors)", cutoff}, {"several sectors", 3 * 512 + 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = pattern(c.size);
    // A small neighbour keeps a mini stream present in every case.
    auto f = build_cfb({{"Other", "xyz"}, {"Workbook", bytes}});
    EXPECT_EQ(read(f.bytes, "Workbook"), bytes);
    EXPECT_EQ(read(f.bytes, "workbook"), bytes);
    EXPECT_EQ(read(f.bytes, "WORKBOOK"), bytes);
  }
  // Version 4: 4096-byte sectors, the header padded to a whole sector.
  for (const std::size_t n : {std::size_t{100}, std::size_t{10000}}) {
    auto f = build_cfb({{"Workbook", pattern(n)}}, {.major = 4});
    EXPECT_EQ(read(f.bytes, "Workbook"), pattern(n));
  }
}

TEST(CompoundTest, EmptyStreamReadsWithoutItsChain) {
  auto f = build_cfb({{"Workbook", ""}, {"Big", pattern(5000)}});
  f.put32(f.entry_at(1) + 116, 0xFFFFFFFF);  // FREESECT as the start
  EXPECT_EQ(read(f.bytes, "Workbook"), "");
}

TEST(CompoundTest, HighHalfOfTheSizeCountsOnlyInVersion4) {
  auto v3 = build_cfb({{"Workbook", pattern(5000)}});
  v3.put32(v3.entry_at(1) + 124, 1);
  EXPECT_EQ(read(v3.bytes, "Workbook"), pattern(5000));
  auto v4 = build_cfb({{"Workbook", pattern(5000)}}, {.major = 4});
  v4.put32(v4.entry_at(1) + 124, 1);
  EXPECT_EQ(read(v4.bytes, "Workbook"), "the workbook stream is larger than 1 GiB");
}

TEST(CompoundTest, NamesAndTreeWalk) {
  // Non-ASCII letters must match exactly; ASCII ones in any case.
  auto f = build_cfb({{"\xC4x", "1"}, {"Workbook", "2"}});  // U+00C4 written as its own code unit
  EXPECT_EQ(read(f.bytes, "Workbook"), "2");
  EXPECT_EQ(read(f.bytes, "\xC3\xA4x"), "<none>");  // a-umlaut is not A-umlaut
  EXPECT_EQ(read(f.bytes, "\xC3\x84X"), "1");
  // A stream inside a storage below the root is not reachable.
  auto nested = build_cfb({{"Sub", "", 1, 0xFFFFFFFF, 0xFFFFFFFF, 2}, {"Workbook", "x"}});
  EXPECT_EQ(read(nested.bytes, "Workbook"), "<none>");
  auto c = Compound::open(nested.bytes);
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->has_root_stream("Workbook"));
  EXPECT_FALSE(c->has_root_stream("Sub"));  // a storage is no stream
  // Left subtrees are searched too.
  auto left = build_cfb({{"A", "1", 2, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {"Workbook", "2", 2, 0xFFFFFFFF, 0xFFFFFFFF}});
  left.put32(left.entry_at(1) + 68, 2);
  EXPECT_EQ(read(left.bytes, "Workbook"), "2");
  // Sibling links that loop.
  auto loop = build_cfb({{"A", "1"}, {"B", "2", 2, 0xFFFFFFFF, 1}});
  EXPECT_EQ(read(loop.bytes, "Workbook"), "damaged compound file: directory tree loops");
}

TEST(CompoundTest, FreeHeaderDifatEntryIsSkipped) {
  // Enough data for two FAT sectors; the header lists them with a free entry between.
  auto f = build_cfb({{"Workbook", pattern(200 * 512)}});
  ASSERT_EQ(f.bytes.substr(76 + 4, 4), std::string("\x01\0\0\0", 4));
  f.put32(76 + 4, 0xFFFFFFFF);
  f.put32(76 + 8, 1);
  EXPECT_EQ(read(f.bytes, "Workbook"), pattern(200 * 512));
}

TEST(CompoundTest, DamagedContainers) {
  const std::string sig("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  auto good = build_cfb({{"Other", "xyz"}, {"Workbook", pattern(3000)}, {"Big", pattern(5000)}});
  std::string header40 = good.bytes.substr(0, 40);
  auto with = [&](auto change) {
    auto f = good;
    change(f);
    return f.bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* stream;
    std::string want;
  } cases[] = {
      {"no signature", "PK\x03\x04 and more bytes than eight", "Workbook", "damaged compound file: missing signature"},
      {"signature only", sig, "Workbook", "damaged compound file: truncated header"},
      {"40-byte header", header40, "Workbook", "damaged compound file: truncated header"},
      {"sector shift 10", with([](test::Cfb& f) { f.put16(30, 10); }), "Workbook",
       "damaged compound file: unsupported sector size"},
      {"mini shift 7", with([](test::Cfb& f) { f.put16(32, 7); }), "Workbook",
       "damaged compound file: unsupported mini sector size"},
      {"root not a root", with([](test::Cfb& f) { f.bytes[f.entry_at(0) + 66] = 1; }), "Workbook",
       "damaged compound file: missing root entry"},
      {"DIFAT sector out of range", with([](test::Cfb& f) { f.put32(68, 5000); }), "Workbook",
       "damaged compound file: DIFAT sector out of range"},
      {"FAT sector out of range", with([](test::Cfb& f) { f.put32(76 + 4, 9000); }), "Workbook",
       "damaged compound file: FAT sector out of range"},
      {"more FAT sectors than sectors", with([](test::Cfb& f) {
         for (std::size_t i = 1; i < 109; ++i) f.put32(76 + 4 * i, 0);
       }), "Workbook", "damaged compound file: more FAT sectors than the file holds"},
      {"DIFAT chain loops", with([](test::Cfb& f) {
         f.put32(68, 0);
         f.put32(f.sector_at(0) + 508, 0);
       }), "Workbook", "damaged compound file: DIFAT chain loops"},
      {"short chain", with([&](test::Cfb& f) { f.put32(f.fat_at(f.starts[3]), 0xFFFFFFFE); }), "Big",
       "damaged compound file: a stream is shorter than its declared size (the file may be truncated)"},
      {"chain loops", with([&](test::Cfb& f) { f.put32(f.fat_at(f.starts[3] + 1), f.starts[3]); }), "Big",
       "damaged compound file: sector chain loops"},
      {"chain hits a free sector", with([&](test::Cfb& f) { f.put32(f.fat_at(f.starts[3]), 0xFFFFFFFF); }), "Big",
       "damaged compound file: broken sector chain"},
      {"chain past the FAT", with([&](test::Cfb& f) { f.put32(f.fat_at(f.starts[3]), 100000); }), "Big",
       "damaged compound file: sector missing from the FAT"},
      {"truncated file", good.bytes.substr(0, good.bytes.size() - 1024), "Big",
       "damaged compound file: sector out of range (the file may be truncated)"},
      {"mini chain loops", with([&](test::Cfb& f) {
         const std::size_t mini_fat = f.sector_at(static_cast<std::uint32_t>(f.bytes[60]));
         f.put32(mini_fat + 4 * (f.starts[2] + 1), f.starts[2]);
       }), "Workbook", "damaged compound file: mini sector chain loops"},
      {"mini chain past the mini FAT", with([&](test::Cfb& f) {
         const std::size_t mini_fat = f.sector_at(static_cast<std::uint32_t>(f.bytes[60]));
         f.put32(mini_fat + 4 * f.starts[2], 127);
       }), "Workbook", "damaged compound file: mini sector out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read(c.bytes, c.stream), c.want);
  }
}

TEST(CompoundTest, LastSectorMayEndWithTheFile) {
  // Some writers stop the file right after the last stream's bytes.
  auto f = build_cfb({{"Big", pattern(5000)}});
  const std::size_t last_start = f.sector_at(f.starts[1] + 9);
  const std::string cut = f.bytes.substr(0, last_start + 5000 - 9 * 512);
  EXPECT_EQ(read(cut, "Big"), pattern(5000));
  EXPECT_EQ(read(cut.substr(0, cut.size() - 1), "Big"),
            "damaged compound file: a stream is shorter than its declared size (the file may be truncated)");
}

TEST(CompoundTest, EncryptionProbe) {
  auto enc = build_cfb({{"EncryptionInfo", "x"}, {"EncryptedPackage", pattern(5000)}});
  EXPECT_TRUE(is_encrypted(enc.bytes));
  EXPECT_FALSE(is_encrypted(build_cfb({{"Workbook", "x"}}).bytes));
  // Only one of the two names is enough, in any letter case.
  EXPECT_TRUE(is_encrypted(build_cfb({{"encryptedpackage", "x"}}).bytes));
  // A directory chain out of the file falls back to the byte search.
  auto broken = enc;
  broken.put32(48, 100000);
  EXPECT_TRUE(is_encrypted(broken.bytes));
  auto broken_plain = build_cfb({{"Workbook", "x"}});
  broken_plain.put32(48, 100000);
  EXPECT_FALSE(is_encrypted(broken_plain.bytes));
  auto names = directory_names(enc.bytes);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{"Root Entry", "EncryptionInfo", "EncryptedPackage"}));
}

TEST(CompoundTest, ProbeStopsAfter1024DirectorySectors) {
  // 1,025 directory sectors of 4 entries; "EncryptionInfo" only in the last one.
  std::vector<CfbEntry> entries;
  for (int i = 0; i < 1025 * 4 - 1; ++i) entries.push_back({"s" + std::to_string(i), "", 2});
  entries.back().name = "EncryptionInfo";
  auto f = build_cfb(entries);
  auto names = directory_names(f.bytes);
  ASSERT_TRUE(names);
  EXPECT_EQ(names->size(), 1024u * 4);
  EXPECT_FALSE(is_encrypted(f.bytes));
}

// The application name and the last-saved time; a stream cut anywhere reads without a fault
// and leaves out what it no longer holds.
TEST(CompoundTest, SummaryInformation) {
  constexpr std::uint64_t may_2020 = (1'589'544'000ULL + 11'644'473'600ULL) * 10'000'000ULL;
  const std::string stream = test::summary_stream("Some Writer", may_2020);
  auto info = summary_info(build_cfb({{"Workbook", "x"}, {"\x05SummaryInformation", stream}}).bytes);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->application, "Some Writer");
  ASSERT_TRUE(info->saved_ms);
  EXPECT_DOUBLE_EQ(*info->saved_ms, 1'589'544'000'000.0);

  auto unnamed = summary_info(build_cfb({{"\x05SummaryInformation", test::summary_stream(std::nullopt, std::nullopt)}}).bytes);
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->application, "");
  EXPECT_FALSE(unnamed->saved_ms);
  EXPECT_FALSE(summary_info(build_cfb({{"Workbook", "x"}}).bytes));
  EXPECT_FALSE(summary_info("not a compound file"));

  for (std::size_t n = 0; n < stream.size(); ++n) {
    auto cut = summary_info(build_cfb({{"\x05SummaryInformation", stream.substr(0, n)}}).bytes);
    if (!cut) continue;  // an empty stream is none
    EXPECT_TRUE(cut->application.empty() || cut->application == "Some Writer") << n;
  }
}

}  // namespace
}  // namespace quorvane
