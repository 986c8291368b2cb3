// A workbook file's kind by its name's extension.
#include "formats/file_kind.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Checks that a path's kind comes from its extension in any case, and that dots in folder names do
// not count: "dir.csv/plain" has no kind, and neither has ".xlsx", a name with nothing before its
// dot.
TEST(FileKind, ByExtension) {
  struct Case {
    const char* path;
    std::optional<FileKind::Value> kind;
  } cases[] = {
      {"A.XLSX", FileKind::Xlsx},       {"data.ZQJSON", FileKind::Json}, {"notes.TXT", FileKind::Tsv},
      {"page.HTM", FileKind::Html},     {"old.xlt", FileKind::Xls},      {"dir.v2/book.xlsb", FileKind::Xlsb},
      {"c:\\x\\b.Ods", FileKind::Ods},  {"archive.zip", std::nullopt},   {"README", std::nullopt},
      {".xlsx", std::nullopt},          {"..", std::nullopt},            {"dir.csv/plain", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto kind = FileKind::from_path(c.path);
    // Stops before the values are compared when only one side has a kind.
    ASSERT_EQ(kind.has_value(), c.kind.has_value());
    if (kind) EXPECT_EQ(static_cast<FileKind::Value>(*kind), *c.kind);
  }
}

}  // namespace
}  // namespace quorvane
