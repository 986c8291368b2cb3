// The file formats' floor plan (src/formats/README.md), bottom up: the package layer
// (package/: ZIP, relationships, XML, the names of the format) knows no part; the compound file
// and the decryption stand on it; the part readers and writers of each format stand on those;
// the module's entry points (read_workbook, sniff, file_kind) stand at the top, and nothing else
// does. A folder includes its own files and folders of a lower level; the readers borrow the few
// pieces of one another the README names, each listed here; the readers' probes are declared in
// sniff.h. Inside xlsx/ each topic folder has a level of its own in the same way: the sheet I/O
// floor (sheets/) at the bottom, the topics above it, the workbook reader and writer with the
// orchestrators that call every topic (the files directly in xlsx/) at the top; a folder borrows
// only the few headers listed with their reasons. Includes are read however they are spelled
// (common/include_lines.h).
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/include_lines.h"

namespace quorvane {
namespace QV_UNITY_ID {

namespace fs = std::filesystem;

struct FormatsLevel {
  std::string_view folder;
  int level;
};
constexpr FormatsLevel formats_levels[] = {
    // The floor: the package layer.
    {"package", 1},
    // The compound file, then the decryption of packages kept inside one.
    {"cfb", 2},
    {"crypto", 3},
    // The part readers and writers, one folder per format.
    {"xlsx", 4}, {"xls", 4}, {"xlsb", 4}, {"ods", 4}, {"csv", 4},
};
constexpr int readers_level = 4;
// The files at the top of src/formats (""), above every folder.
constexpr int top_level = 5;
// The top holds the module's entry points only.
constexpr std::string_view entry_points[] = {"read_workbook", "sniff", "file_kind"};

// The folders of xlsx/, bottom up (src/formats/README.md, Floor plan).
constexpr FormatsLevel xlsx_levels[] = {
    // The floor: the state of one import and one save, elements as written and the tree writer,
    // the import's context, the kept rule and the copying of parts kept as read.
    {"sheets", 1},
    // Rows and cells with the shared strings and formulas; the styles and theme; cell pictures.
    {"cells", 2}, {"styles", 2}, {"richdata", 2},
    // A worksheet's layout and views with the services its neighbours share; charts.
    {"layout", 3}, {"charts", 3},
    // Drawings (their chart frames), printing and protection, rules, the workbook part.
    {"drawings", 4}, {"page_setup", 4}, {"rules", 4}, {"workbook", 4},
    // PivotTables (the workbook's range texts), tables (the rules' range lists), comments.
    {"pivots", 5}, {"tables", 5}, {"comments", 5},
    // Slicers and timelines, over the PivotTables and tables they filter.
    {"slicers", 6},
    // What a sheet and the workbook keep as read, with the VML and the slicers it reaches.
    {"kept", 7},
};
// The files directly in xlsx/: the reader and writer of the workbook and the orchestrators of a
// worksheet part, which call every topic.
constexpr int xlsx_top_level = 8;

// A piece one format's folder borrows from another's on the same level (src/formats/README.md).
struct Borrowed {
  std::string_view folder, header;
};
constexpr Borrowed borrowed[] = {
    // The XLSX reader's sheet naming and print-area texts, built-in number formats, phonetic
    // readings and text pool.
    {"xls", "xlsx/workbook/workbook_names.h"},
    {"ods", "xlsx/xlsx_read.h"},
    {"xls", "xlsx/styles/styles_read.h"},
    {"xls", "xlsx/cells/phonetic.h"},
    {"csv", "xlsx/cells/inline_text_pool.h"},
    // The legacy function table, which names the functions the XLSX formulas know.
    {"xlsx", "xls/formula.h"},
};
// A header of a higher xlsx/ folder one below borrows. The state of one import and one save
// (sheets/book_io.h) holds the book-wide tables in the types of the topics that fill them: the
// shared strings and the day count of ISO dates, and the pictures and errors of rich values;
// splitting those types from their topics would part each from the code that alone fills it.
constexpr Borrowed xlsx_borrowed[] = {
    {"sheets", "cells/shared_strings.h"},
    {"sheets", "cells/iso_datetime.h"},
    {"sheets", "richdata/richdata.h"},
};

// Declares each reader's probe (and XlsxKind, which the XLSX writer takes).
constexpr std::string_view probes_header = "sniff.h";

std::optional<int> level_of(std::string_view folder) {
  if (folder.empty()) return top_level;
  for (const FormatsLevel& l : formats_levels)
    if (l.folder == folder) return l.level;
  return std::nullopt;
}

std::string folder_of(std::string_view below_formats) {
  const std::size_t slash = below_formats.find('/');
  return std::string(slash == std::string_view::npos ? std::string_view() : below_formats.substr(0, slash));
}

std::optional<int> xlsx_level_of(std::string_view folder) {
  if (folder.empty()) return xlsx_top_level;
  for (const FormatsLevel& l : xlsx_levels)
    if (l.folder == folder) return l.level;
  return std::nullopt;
}

// Why a file of xlsx/ (its path below xlsx/) may not include a header of xlsx/; none when it may.
std::optional<std::string> xlsx_fault(std::string_view includer, std::string_view target) {
  const std::string folder = folder_of(includer);
  const std::string theirs_folder = folder_of(target);
  if (theirs_folder == folder) return std::nullopt;
  const auto own = xlsx_level_of(folder);
  const auto theirs = xlsx_level_of(theirs_folder);
  if (!own) return "`xlsx/" + folder + "` has no level in xlsx_levels";
  if (!theirs) return "`xlsx/" + theirs_folder + "` has no level in xlsx_levels";
  if (*theirs < *own) return std::nullopt;
  for (const Borrowed& b : xlsx_borrowed)
    if (b.folder == folder && b.header == target) return std::nullopt;
  return "level " + std::to_string(*own) + " `xlsx/" + folder + "` includes level " + std::to_string(*theirs) +
         " `xlsx/" + std::string(target) + "`";
}

// Why a file of src/formats (its path from the checkout's root) may not include the line; none
// when it may.
std::optional<std::string> formats_fault(std::string_view includer, std::string_view line) {
  constexpr std::string_view formats = "src/formats/";
  const auto target = test::included_below(fs::path(QV_SOURCE_DIR), includer, line, formats);
  if (!target) return std::nullopt;
  const std::string folder = folder_of(includer.substr(formats.size()));
  const std::string theirs_folder = folder_of(*target);
  if (theirs_folder == folder) {
    constexpr std::string_view xlsx = "xlsx/";
    if (folder == "xlsx") return xlsx_fault(includer.substr(formats.size() + xlsx.size()), target->substr(xlsx.size()));
    return std::nullopt;
  }
  const auto own = level_of(folder);
  const auto theirs = level_of(theirs_folder);
  if (!own) return "`" + folder + "` has no level in formats_levels";
  if (!theirs) return "`" + theirs_folder + "` has no level in formats_levels";
  if (*theirs < *own) return std::nullopt;
  if (*target == probes_header && *own == readers_level) return std::nullopt;
  for (const Borrowed& b : borrowed)
    if (b.folder == folder && b.header == *target) return std::nullopt;
  return "level " + std::to_string(*own) + " `" + folder + "` includes level " + std::to_string(*theirs) + " `" +
         *target + "`";
}

TEST(FormatsLayers, FaultJudgesOneInclude) {
  struct Case {
    std::string_view includer, line;
    bool fault;
  };
  const Case cases[] = {
      {"src/formats/xlsx/cells/x.cpp", "#include \"formats/package/xml.h\"", false},     // down to the package
      {"src/formats/xlsx/rules/x.cpp", "#include \"formats/xlsx/styles/styles_read.h\"", false},  // its own format
      {"src/formats/package/x.cpp", "#include \"formats/xlsx/cells/fmla.h\"", true},     // the package knows no part
      {"src/formats/package/x.cpp", "#include \"formats/cfb/compound.h\"", true},
      {"src/formats/package/x.cpp", "#include \"formats/read_workbook.h\"", true},
      {"src/formats/package/x.cpp", "#include \"formats/package/zip.h\"", false},
      {"src/formats/package/x.cpp", "#include \"model/workbook.h\"", false},             // another module
      {"src/formats/crypto/x.cpp", "#include \"formats/cfb/compound.h\"", false},
      {"src/formats/cfb/x.cpp", "#include \"formats/crypto/decrypt.h\"", true},
      {"src/formats/xls/x.cpp", "#include \"formats/cfb/compound.h\"", false},
      {"src/formats/ods/x.cpp", "#include \"formats/xlsx/xlsx_read.h\"", false},         // a borrowed piece
      {"src/formats/ods/x.cpp", "#include \"formats/xlsx/cells/fmla.h\"", true},         // not borrowed
      {"src/formats/xlsx/x.cpp", "#include \"formats/ods/ods_read.h\"", true},           // sideways
      {"src/formats/xlsb/x.cpp", "#include \"formats/sniff.h\"", false},                 // a probe's declaration
      {"src/formats/xlsb/x.cpp", "#include \"formats/read_workbook.h\"", true},          // up to an entry point
      {"src/formats/package/x.cpp", "#include \"formats/sniff.h\"", true},
      {"src/formats/read_workbook.cpp", "#include \"formats/xlsx/xlsx_read.h\"", false}, // the top includes all
      {"src/formats/newfolder/x.cpp", "#include \"formats/package/xml.h\"", true},       // a folder without a level
      // However the include is spelled, it names the same file.
      {"src/formats/package/x.cpp", "#include \"../xlsx/cells/fmla.h\"", true},          // a folder above, relatively
      {"src/formats/package/x.cpp", "#include \"../read_workbook.h\"", true},
      {"src/formats/package/x.cpp", "#include <formats/xlsx/cells/fmla.h>", true},
      {"src/formats/package/x.cpp", "#include \"xml.h\"", false},                        // beside it
      {"src/formats/xlsx/cells/x.cpp", "#include \"../../package/xml.h\"", false},
      {"src/formats/xlsx/cells/x.cpp", "#include \"../../read_workbook.h\"", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formats_fault(c.includer, c.line).has_value(), c.fault) << c.includer << ": " << c.line;
}

TEST(FormatsLayers, FaultJudgesOneIncludeInsideXlsx) {
  struct Case {
    std::string_view includer, line;
    bool fault;
  };
  const Case cases[] = {
      {"src/formats/xlsx/rules/x.cpp", "#include \"formats/xlsx/sheets/sheet_io.h\"", false},   // down to the floor
      {"src/formats/xlsx/rules/x.cpp", "#include \"formats/xlsx/rules/rule_text.h\"", false},   // its own folder
      {"src/formats/xlsx/tables/x.cpp", "#include \"formats/xlsx/rules/rule_text.h\"", false},  // a lower topic
      {"src/formats/xlsx/rules/x.cpp", "#include \"formats/xlsx/tables/table_part.h\"", true},  // a higher topic
      {"src/formats/xlsx/rules/x.cpp", "#include \"formats/xlsx/page_setup/sheet_print.h\"", true},  // sideways
      {"src/formats/xlsx/sheets/x.cpp", "#include \"formats/xlsx/layout/sheet_layout.h\"", true},  // the floor up
      {"src/formats/xlsx/sheets/x.cpp", "#include \"formats/xlsx/cells/shared_strings.h\"", false},  // borrowed
      {"src/formats/xlsx/sheets/x.cpp", "#include \"formats/xlsx/cells/fmla.h\"", true},        // not borrowed
      {"src/formats/xlsx/charts/x.cpp", "#include \"formats/xlsx/xlsx_write.h\"", true},        // up to the top
      {"src/formats/xlsx/x.cpp", "#include \"formats/xlsx/kept/kept_sheet.h\"", false},         // the top calls all
      {"src/formats/xlsx/newtopic/x.cpp", "#include \"formats/xlsx/sheets/sheet_io.h\"", true}, // without a level
      {"src/formats/xlsx/charts/x.cpp", "#include \"../sheets/book_io.h\"", false},             // spelled relatively
      {"src/formats/xlsx/sheets/x.cpp", "#include \"../xlsx_read.h\"", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(formats_fault(c.includer, c.line).has_value(), c.fault) << c.includer << ": " << c.line;
}

TEST(FormatsLayers, FoldersIncludeOnlyLowerLevels) {
  const fs::path root(QV_SOURCE_DIR);
  std::size_t judged = 0;
  for (const test::SourceFile& src : test::source_files(root, "src/formats")) {
    std::vector<std::string> why;
    const auto faults = test::lines_where(src, [&](std::string_view t) {
      if (test::included_below(root, src.rel, t, "src/formats/")) ++judged;
      auto fault = formats_fault(src.rel, t);
      if (fault) why.push_back(std::move(*fault));
      return fault.has_value();
    });
    for (std::size_t i = 0; i < faults.size(); ++i) ADD_FAILURE() << faults[i] << " (" << why[i] << ")";
  }
  EXPECT_GT(judged, 300u);
}

// Every folder has its level and every level names a folder that is there; the top holds the
// entry points and nothing else; each borrowed piece is still there.
TEST(FormatsLayers, EveryFolderHasALevelAndTheTopOnlyEntryPoints) {
  const fs::path root(QV_SOURCE_DIR);
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(root / "src/formats")) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory()) {
      folders.insert(name);
      EXPECT_TRUE(level_of(name)) << "src/formats/" << name << "/ has no level in formats_levels";
      continue;
    }
    const std::string stem = entry.path().stem().string();
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    bool entry_point = false;
    for (std::string_view e : entry_points) entry_point = entry_point || stem == e;
    EXPECT_TRUE(entry_point) << "src/formats/" << name << " stands at the top but is no entry point";
  }
  for (const FormatsLevel& l : formats_levels)
    EXPECT_TRUE(folders.contains(std::string(l.folder))) << l.folder << " is gone: take it off formats_levels";
  for (std::string_view e : entry_points) EXPECT_TRUE(fs::exists(root / "src/formats" / (std::string(e) + ".h"))) << e;
  for (const Borrowed& b : borrowed)
    EXPECT_TRUE(fs::exists(root / "src/formats" / b.header)) << b.header << " is gone: take it off borrowed";
}

// Every folder of xlsx/ has its level and every level names a folder that is there; each
// borrowed header is still there.
TEST(FormatsLayers, EveryXlsxFolderHasALevel) {
  const fs::path root = fs::path(QV_SOURCE_DIR) / "src/formats/xlsx";
  std::set<std::string> folders;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (!entry.is_directory()) continue;
    const std::string name = entry.path().filename().string();
    folders.insert(name);
    EXPECT_TRUE(xlsx_level_of(name)) << "src/formats/xlsx/" << name << "/ has no level in xlsx_levels";
  }
  for (const FormatsLevel& l : xlsx_levels)
    EXPECT_TRUE(folders.contains(std::string(l.folder))) << l.folder << " is gone: take it off xlsx_levels";
  for (const Borrowed& b : xlsx_borrowed)
    EXPECT_TRUE(fs::exists(root / b.header)) << b.header << " is gone: take it off xlsx_borrowed";
}

// The format's namespace URIs and relationship types are named once, in package/ooxml_names.h.
TEST(FormatsLayers, NamespacesNamedOnlyInOoxmlNames) {
  const fs::path root(QV_SOURCE_DIR);
  constexpr std::string_view hosts[] = {"http://schemas.", "http://purl.", "urn:schemas-"};
  std::size_t named = 0;
  for (const test::SourceFile& src : test::source_files(root, "src/formats")) {
    const bool home = src.rel == "src/formats/package/ooxml_names.h";
    std::ifstream in(src.path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      // A URI holds "//", so comments are told by their start.
      const std::size_t first = line.find_first_not_of(" \t");
      if (first == std::string::npos || line.compare(first, 2, "//") == 0) continue;
      for (std::string_view h : hosts) {
        if (line.find(h) == std::string::npos) continue;
        if (home) ++named;
        else ADD_FAILURE() << src.rel << ":" << number << ": " << line << " (name it in package/ooxml_names.h)";
      }
    }
  }
  EXPECT_GT(named, 40u);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane
