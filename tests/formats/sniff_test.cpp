// Format detection by content and the XLSX flavour by file name.
#include "formats/sniff.h"

#include <gtest/gtest.h>

#include <cstring>

#include "formats/package/zip.h"

namespace quorvane {
namespace {

using namespace std::string_literals;

// Entries are stored in the order given. A refused entry fails the running test but the loop
// carries on, and an archive that cannot be finished comes back as an empty string.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  ZipOut z;
  for (const auto& [name, bytes] : entries) EXPECT_TRUE(z.add(name, bytes));
  auto out = z.finish();
  return out ? *out : std::string();
}

// The main part gets its type from the default for the "bin" extension, not from an entry of its
// own, and is reached through the package relationship. The type is pasted into an XML attribute
// unescaped, so it must hold no quote, ampersand or angle bracket.
std::string package_with_main(const std::string& main_type) {
  return zip_of({
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"bin\" "
       "ContentType=\"" + main_type + "\"/></Types>"},
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
       "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
       "Target=\"xl/workbook.bin\"/></Relationships>"},
      {"xl/workbook.bin", "binary"},
  });
}

// A compound file of 512-byte sectors: sector 0 holds the FAT, sector 1 the directory.
// Each stream name becomes a directory entry below the root, linked as right siblings.
std::string compound_file(const std::vector<std::string>& streams) {
  // The header takes the first 512 bytes, so sector n starts at 512 * (n + 1): the FAT at 512, the
  // directory at 1024. One directory sector holds four 128-byte entries, the root and at most
  // three streams.
  std::string f(512 * 3, '\0');
  const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(f.data(), sig, 8);
  // Both writers copy the host's byte order, which suits the format's little-endian fields on a
  // little-endian machine.
  auto w16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(f.data() + at, &v, 2); };
  auto w32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(f.data() + at, &v, 4); };
  // Sector size is kept as a power of two: 2^9 = 512.
  w16(0x1E, 9);
  w16(0x20, 6);           // 64-byte mini sectors
  w32(0x2C, 1);           // one FAT sector
  w32(0x30, 1);           // directory starts at sector 1
  w32(0x3C, 0xFFFFFFFE);  // no mini FAT
  w32(0x44, 0xFFFFFFFE);  // no DIFAT sectors
  w32(0x4C, 0);           // FAT in sector 0
  // The header has 109 slots for FAT sectors. Those after the first are marked free, the last
  // ending at byte 512.
  for (std::size_t i = 1; i < 109; ++i) w32(0x4C + 4 * i, 0xFFFFFFFF);
  // The whole table is marked free first, since the next two writes replace its first two slots:
  // sector 0 as a FAT sector, sector 1 as the end of the directory's chain.
  for (std::size_t i = 0; i < 128; ++i) w32(512 + 4 * i, 0xFFFFFFFF);
  w32(512, 0xFFFFFFFD);
  w32(512 + 4, 0xFFFFFFFE);
  auto entry = [&](std::size_t k, const std::string& name, std::uint8_t type, std::uint32_t right, std::uint32_t child) {
    const std::size_t at = 1024 + 128 * k;
    for (std::size_t i = 0; i < name.size(); ++i) w16(at + 2 * i, static_cast<unsigned char>(name[i]));
    // The length counts bytes including the closing zero, which the zero-filled buffer supplies:
    // "Book" gives 2 * 4 + 2 = 10.
    w16(at + 0x40, static_cast<std::uint16_t>(2 * name.size() + 2));
    f[at + 0x42] = static_cast<char>(type);
    w32(at + 0x44, 0xFFFFFFFF);
    w32(at + 0x48, right);
    w32(at + 0x4C, child);
  };
  entry(0, "Root Entry", 5, 0xFFFFFFFF, streams.empty() ? 0xFFFFFFFF : 1);
  // With two streams, entry 1 links right to entry 2 and entry 2 links to none. Start sector and
  // size stay zero, so only the names tell one file from another.
  for (std::size_t k = 0; k < streams.size(); ++k)
    entry(k + 1, streams[k], 2, k + 1 < streams.size() ? static_cast<std::uint32_t>(k + 2) : 0xFFFFFFFF, 0xFFFFFFFF);
  return f;
}

TEST(Sniff, EveryKind) {
  std::string control_204(4096, 'a'), control_205(4096, 'a');
  // The last position is 203 * 20 = 4060, inside the 4096 bytes. Byte 4095 is not a multiple of
  // 20, so setting it below adds a 205th control byte. The two counts lie either side of 5 percent
  // of 4096, which is 204.8.
  for (int i = 0; i < 204; ++i) control_204[i * 20] = '\x01';
  control_205 = control_204;
  control_205[4095] = '\x02';
  std::string utf16_no_bom;
  // The s suffix keeps the literal's own terminator out of the loop.
  for (const char c : "plain text, no mark"s) utf16_no_bom += std::string{c, '\0'};

  // Rows with zero bytes inside need the s suffix, or the string would end at the first zero. The
  // damaged rows keep their signature: the compound file cut to 600 bytes ends inside the FAT,
  // before any directory entry, and is still expected to count as a compound file.
  struct Case {
    const char* what;
    std::string bytes;
    Sniffed want;
  } cases[] = {
      {"empty", "", Sniffed::Unknown},
      {"one letter", "a", Sniffed::Text},
      {"one zero byte", "\0"s, Sniffed::Unknown},
      {"empty archive", "PK\x05\x06"s + std::string(18, '\0'), Sniffed::Xlsx},
      {"damaged archive", "PK\x03\x04garbage", Sniffed::Xlsx},
      {"workbook package", zip_of({{"xl/workbook.xml", "<workbook/>"}}), Sniffed::Xlsx},
      {"opendocument", zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"xl/workbook.xml", "x"}}),
       Sniffed::Ods},
      {"other mimetype", zip_of({{"mimetype", "application/vnd.oasis.opendocument.text"}}), Sniffed::Xlsx},
      {"binary workbook", package_with_main("application/vnd.ms-excel.sheet.binary.macroEnabled.main"), Sniffed::Xlsb},
      {"binary workbook, type in other case", package_with_main("Application/VND.ms-excel.sheet.binary.macroEnabled.main"),
       Sniffed::Xlsb},
      {"ordinary main part", package_with_main("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"),
       Sniffed::Xlsx},
      {"encrypted", compound_file({"EncryptionInfo", "EncryptedPackage"}), Sniffed::Encrypted},
      {"legacy workbook", compound_file({"SummaryInformation", "Book"}), Sniffed::Xls},
      {"legacy workbook stream", compound_file({"Workbook"}), Sniffed::Xls},
      {"other compound", compound_file({"WordDocument"}), Sniffed::OtherCompound},
      {"damaged compound", compound_file({"Workbook"}).substr(0, 600), Sniffed::OtherCompound},
      {"UTF-16 mark with binary", "\xFF\xFE\x00\x01\x02"s, Sniffed::Text},
      {"UTF-8 mark", "\xEF\xBB\xBFx", Sniffed::Text},
      {"UTF-16 without mark", utf16_no_bom, Sniffed::Unknown},
      {"204 control bytes", control_204, Sniffed::Text},
      {"205 control bytes", control_205, Sniffed::Unknown},
      {"csv", "a,b\r\n1,2\r\n", Sniffed::Text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(sniff(c.bytes), c.want);
  }
}

TEST(XlsxKindTest, FromPath) {
  // Case is ignored, a leading dot starts no extension, a trailing slash is passed over, and an
  // unknown or absent extension gives the plain workbook.
  struct Case {
    const char* path;
    XlsxKind want;
  } cases[] = {
      {"C:\\Out\\Report.XLSM", XlsxKind::MacroWorkbook},
      {"report.xltx", XlsxKind::Template},
      {".xlsm", XlsxKind::Workbook},
      {"a.b.xltm", XlsxKind::MacroTemplate},
      {"report", XlsxKind::Workbook},
      {"report.csv", XlsxKind::Workbook},
      {"Book.", XlsxKind::Workbook},
      {"dir.xlsm/", XlsxKind::MacroWorkbook},
      {"dir.xlsm/..", XlsxKind::Workbook},
      {"", XlsxKind::Workbook},
      {"x.\xFF", XlsxKind::Workbook},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(XlsxKind::from_path(c.path), c.want);
  }
  EXPECT_EQ(XlsxKind(XlsxKind::MacroWorkbook).main_content_type(), "application/vnd.ms-excel.sheet.macroEnabled.main+xml");
  EXPECT_EQ(XlsxKind(XlsxKind::MacroTemplate).main_content_type(),
            "application/vnd.ms-excel.template.macroEnabled.main+xml");
  // A default-constructed kind is the plain workbook.
  EXPECT_EQ(XlsxKind().main_content_type(), "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
  EXPECT_EQ(XlsxKind(XlsxKind::Template).main_content_type(),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml");
}

}  // namespace
}  // namespace quorvane
