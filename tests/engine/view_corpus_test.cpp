// Saved files with frozen panes, page setup and headers keep those settings through a view
// command on another field and a save to XLSX.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/corpus.h"
#include "engine/file/file_io.h"
#include "engine/bus/session.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct ViewFields {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> freeze;
  bool gridlines, headings, zeros, rtl;
  std::uint16_t zoom;
  PrintSettings print;
  bool operator==(const ViewFields&) const = default;
};

ViewFields fields(const Sheet& s) {
  const SheetView& v = s.view;
  return {v.freeze, v.show_gridlines, v.show_headings, v.show_zeros, v.right_to_left, v.zoom, s.print};
}

TEST(ViewCorpus, SettingsSurviveAnotherCommandAndASave) {
  const std::filesystem::path root = QV_CORPUS_DIR;
  const char* files[] = {"IronCalc/xlsx/tests/freeze.xlsx",
                         "libreoffice_test-files/ooxml-strict/calc/templates/page-setup-a4.xlsx",
                         "libreoffice_test-files/ooxml-strict/calc/templates/headerfooter.xlsx"};
  for (const char* name : files) {
    SCOPED_TRACE(name);
    const auto path = root / name;
    if (!std::filesystem::exists(path)) QV_CORPUS_MISSING("corpus not present");
    auto opened = io::open_bytes(path.string(), read_file(path));
    ASSERT_TRUE(opened.has_value()) << opened.error().text();
    Session s;
    s.add_document(DocState(std::move(opened->wb), path.string(), "book"));
    const Workbook& before = *s.documents[0].wb;
    std::vector<ViewFields> want;
    for (const auto& sheet : before.sheets) want.push_back(fields(*sheet));
    bool frozen = false, headed = false, set_up = false;
    for (const ViewFields& f : want) {
      frozen = frozen || f.freeze.has_value();
      headed = headed || f.print.has_header_footer();
      set_up = set_up || !(f.print == PrintSettings::defaults());
    }

    // A command on a field none of the checks look at, on the active sheet.
    ASSERT_TRUE(s.execute_headless("pageLayout.printGridlines", Json::object()));
    want[before.active_sheet].print.gridlines = !want[before.active_sheet].print.gridlines;

    auto bytes = io::save_bytes(*s.documents[0].wb, "out.xlsx");
    ASSERT_TRUE(bytes.has_value()) << bytes.error().text();
    auto again = io::open_bytes("out.xlsx", *bytes);
    ASSERT_TRUE(again.has_value()) << again.error().text();
    ASSERT_EQ(again->wb.sheets.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(fields(again->wb.sheet(i)) == want[i]);
    }
    // The files hold what they are named for.
    const std::string_view n = name;
    if (n.find("freeze") != std::string_view::npos) EXPECT_TRUE(frozen);
    if (n.find("headerfooter") != std::string_view::npos) EXPECT_TRUE(headed);
    if (n.find("page-setup") != std::string_view::npos) EXPECT_TRUE(set_up);
  }
}

}  // namespace
}  // namespace quorvane
