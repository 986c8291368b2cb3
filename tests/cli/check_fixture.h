// Small workbook packages and temporary folders for the check tool's tests.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../formats/xlsx_fixture.h"

namespace quorvane::check::testing {

using test::Parts;

inline const char* const content_types =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "</Types>";

// One sheet named "Sheet1" holding the given sheetData text; `workbook_extra` goes inside the
// workbook element after the sheets (defined names, calcPr).
inline std::string workbook_package(const std::string& sheet_data, const std::string& workbook_extra = "") {
  Parts p = test::book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>" + workbook_extra,
                       {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.insert(p.begin(), {"[Content_Types].xml", content_types});
  p.emplace_back("xl/worksheets/sheet1.xml", test::sheet_xml(sheet_data));
  return test::zip_parts(p);
}

// A formula cell with a cached number.
inline std::string fcell(const std::string& ref, const std::string& formula, const std::string& cached) {
  return "<c r=\"" + ref + "\"><f>" + formula + "</f><v>" + cached + "</v></c>";
}

// The two-formula workbook: A1 =1+1 cached 3, B1 =A1*2 cached 6.
inline std::string two_formula_package() {
  return workbook_package("<row r=\"1\">" + fcell("A1", "1+1", "3") + fcell("B1", "A1*2", "6") + "</row>");
}

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qv-check-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data()) ? tmpl : std::string();
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string p = file(name);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

 private:
  std::string path_;
};

}  // namespace quorvane::check::testing
