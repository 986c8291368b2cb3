// Relationships that lead to no part: a drawing's link to a place in the workbook ("#Sheet2!A1"),
// and custom XML data the package itself relates. A save keeps both as read.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/corpus.h"
#include "formats/package/package.h"
#include "formats/xlsx/sheets/kept_read.h"
#include "formats/xlsx/sheets/kept_write.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A corpus file read and written again as .xlsx; empty when the corpus is not there.
std::string saved_copy(const std::string& relative) {
  const std::string bytes = slurp(std::string(QV_CORPUS_DIR) + "/" + relative);
  if (bytes.empty()) return {};
  auto read = read_xlsx(bytes);
  EXPECT_TRUE(read) << relative;
  if (!read) return {};
  auto written = write_xlsx(read->first, XlsxKind::Workbook);
  EXPECT_TRUE(written) << relative;
  return written ? *written : std::string();
}

std::string part_of(const std::string& package, const std::string& name) {
  auto pkg = Package::open(package);
  if (!pkg) return {};
  auto bytes = pkg->read(name);
  return bytes && *bytes ? **bytes : std::string();
}

TEST(KeptInBookLinks, ALocationTargetStaysAsWrittenAndCopiesNothing) {
  const std::vector<KeptRel> in_book{{"rId1", "http://x/relationships/hyperlink", "#'Another Sheet'!A1", false}};
  EXPECT_TRUE(kept::leads_in_book(in_book[0]));
  EXPECT_TRUE(kept::no_part(in_book[0]));
  EXPECT_EQ(write::rel_target(in_book[0], {}), std::optional<std::string>("#'Another Sheet'!A1"));
  const KeptRel part{"rId2", "http://x/relationships/image", "xl/media/image1.png", false};
  EXPECT_FALSE(kept::no_part(part));
  EXPECT_EQ(write::rel_target(part, {}), std::nullopt);  // its part was not written
  const KeptRel web{"rId3", "http://x/relationships/hyperlink", "#top", true};
  EXPECT_FALSE(kept::leads_in_book(web));  // an external target is an address, whatever it says
  EXPECT_TRUE(kept::no_part(web));
}

TEST(KeptInBookLinks, ADrawingsLinksToPlacesInTheWorkbookSurviveASave) {
  const std::string saved = saved_copy("poi/test-data/openxml4j/50154.xlsx");
  if (saved.empty()) GTEST_SKIP() << "corpus not available";
  const std::string rels = part_of(saved, "xl/drawings/_rels/drawing1.xml.rels");
  for (const std::string target : {"#ThirdSheet!A1", "#'Another Sheet'!A1", "#'Апаче ПОИ'!A1"}) {
    const std::size_t at = rels.find("Target=\"" + target + "\"");
    ASSERT_NE(at, std::string::npos) << target << "\n" << rels;
    // Kept as a place in the workbook, not made an address.
    EXPECT_NE(rels.find("/>", at), std::string::npos);
    EXPECT_LT(rels.find("/>", at), rels.find("TargetMode", at)) << rels;
  }
  // Every link of the drawing still names its relationship.
  const std::string drawing = part_of(saved, "xl/drawings/drawing1.xml");
  std::size_t links = 0, named = 0;
  for (std::size_t at = drawing.find("<a:hlinkClick"); at != std::string::npos; at = drawing.find("<a:hlinkClick", at + 1)) {
    ++links;
    const std::size_t end = drawing.find('>', at);
    if (drawing.substr(at, end - at).find(" r:id=\"") != std::string::npos) ++named;
  }
  EXPECT_EQ(links, 5u);
  EXPECT_EQ(named, 5u);
}

TEST(KeptInBookLinks, CustomXmlThePackageRelatesIsKept) {
  const std::string saved = saved_copy("PhpSpreadsheet/tests/data/Writer/XLSX/grouped_images.xlsx");
  if (saved.empty()) GTEST_SKIP() << "corpus not available";
  // Two items hang from the package, the first from the workbook too: each is written once.
  const std::string root = part_of(saved, "_rels/.rels");
  EXPECT_NE(root.find("Target=\"/customXml/item1.xml\""), std::string::npos) << root;
  EXPECT_NE(root.find("Target=\"/customXml/item2.xml\""), std::string::npos) << root;
  EXPECT_NE(part_of(saved, "xl/_rels/workbook.xml.rels").find("Target=\"/customXml/item1.xml\""), std::string::npos);
  EXPECT_NE(part_of(saved, "customXml/_rels/item2.xml.rels").find("itemProps2.xml"), std::string::npos);
  EXPECT_FALSE(part_of(saved, "customXml/itemProps2.xml").empty());
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
