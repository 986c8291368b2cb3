// Damaged input never crashes: mutated XML and archives only give errors or trees.
#include <gtest/gtest.h>

#include <random>

#include "formats/package/package.h"
#include "formats/package/xml.h"
#include "formats/package/zip.h"
#include "formats/sniff.h"

namespace quorvane {
namespace {

// Makes one to four random edits: replace a byte, erase up to eight, insert one, or cut the string
// off. A cut at 0 leaves nothing, so the loop stops on an empty string before the remainder by its
// size would divide by zero.
std::string mutate(std::string s, std::mt19937& rng) {
  const int edits = 1 + static_cast<int>(rng() % 4);
  for (int k = 0; k < edits && !s.empty(); ++k) {
    const std::size_t at = rng() % s.size();
    switch (rng() % 4) {
      case 0: s[at] = static_cast<char>(rng() & 0xFF); break;
      case 1: s.erase(at, 1 + rng() % 8); break;
      // The literal holds 13 bytes and index 13 is its terminating zero, so the remainder by 14
      // stays in bounds.
      case 2: s.insert(at, 1, "<>&;\"'/!?[]\x00\xFF"[rng() % 14]); break;
      default: s.resize(at); break;
    }
  }
  return s;
}

TEST(HostileInput, MutatedXml) {
  const std::string seed =
      "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><x:a xmlns:x=\"u\" b='1' c=\"&amp;&#10;\">"
      "text &lt; &#x41; <b/><![CDATA[c]]><!-- note --><?pi data?><c d=\"&e;\">t</c></x:a>";
  std::mt19937 rng(12345);
  for (int i = 0; i < 20000; ++i) {
    const std::string input = mutate(seed, rng);
    auto r = xml::parse(input);
    if (!r) {
      // An edit may leave the text well formed, so success passes too; only the kind of an error
      // is fixed.
      EXPECT_EQ(r.error().kind, IoError::Xml);
    }
  }
}

TEST(HostileInput, MutatedArchives) {
  ZipOut z;
  ASSERT_TRUE(z.add("[Content_Types].xml", "<Types><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"));
  ASSERT_TRUE(z.add("_rels/.rels", "<Relationships><Relationship Id=\"rId1\" Type=\"a/officeDocument\" "
                                   "Target=\"xl/workbook.xml\"/></Relationships>"));
  ASSERT_TRUE(z.add("xl/workbook.xml", std::string(3000, 'w')));
  auto zip = z.finish();
  ASSERT_TRUE(zip);
  std::mt19937 rng(777);
  for (int i = 0; i < 5000; ++i) {
    const std::string input = mutate(*zip, rng);
    (void)sniff(input);
    auto pkg = Package::open(input);
    if (!pkg) continue;
    ReadReport report;
    (void)pkg->rels("", report);
    // Damage may leave some entries readable, so the result of each read is ignored.
    for (const auto& name : pkg->entry_names()) (void)pkg->read_limited(name, 1 << 20);
  }
}

}  // namespace
}  // namespace quorvane
