// Packages for the keeping tests: parts with content types, relationships by full type, and the
// parts of a saved package read back by name.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "formats/package/package.h"
#include "xlsx_fixture.h"

namespace quorvane::test::kept {

// Builds .xlsx packages in memory for the keeping tests and reads saved ones back. workbook() lays
// out the package relationships, workbook part, styles and numbered sheets in a Pkg; a test then
// adds parts or content type defaults and calls zip(), which writes the content types from what
// the Pkg holds at that moment. open() goes the other way and turns package bytes into a map from
// part name to text. Text is joined into the XML as given, so a name or target holding & or a
// quote must come already escaped.
inline const std::string office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// The same namespace as office without the closing slash: this one is bound to the r prefix, the
// other is put before a short type name.
inline const std::string ns_r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

struct R {
  std::string id;
  std::string type;  // a short name is appended to the officeDocument namespace
  std::string target;
  bool external = false;
};

// Entries are written in list order and nothing is checked, so a test can leave a target dangling
// or name a kind the reader refuses.
inline std::string rels(const std::vector<R>& list) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  for (const R& r : list) {
    // "styles" becomes office + "styles", while a type holding "://" is taken as a full one; that
    // is how a test gives a Strict type.
    const std::string type = r.type.find("://") == std::string::npos ? office + r.type : r.type;
    s += "<Relationship Id=\"" + r.id + "\" Type=\"" + type + "\" Target=\"" + r.target + "\"";
    if (r.external) s += " TargetMode=\"External\"";
    s += "/>";
  }
  return s + "</Relationships>";
}

// A package under construction: parts in order, with "[Content_Types].xml" made at the end.
struct Pkg {
  Parts parts;
  // Keyed by extension without the dot. A part whose extension is not here and that was added
  // without a type ends up with no content type at all.
  std::map<std::string, std::string> defaults{{"rels", "application/vnd.openxmlformats-package.relationships+xml"},
                                              {"xml", "application/xml"}};
  std::vector<std::pair<std::string, std::string>> overrides;

  // The name has no leading slash; the override adds it, because a PartName counts from the
  // package root.
  Pkg& add(const std::string& name, const std::string& bytes, const std::string& type = {}) {
    parts.emplace_back(name, bytes);
    if (!type.empty()) overrides.emplace_back("/" + name, type);
    return *this;
  }
  std::string zip() const {
    std::string ct = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    for (const auto& [e, t] : defaults) ct += "<Default Extension=\"" + e + "\" ContentType=\"" + t + "\"/>";
    for (const auto& [n, t] : overrides) ct += "<Override PartName=\"" + n + "\" ContentType=\"" + t + "\"/>";
    ct += "</Types>";
    Parts all{{"[Content_Types].xml", ct}};
    all.insert(all.end(), parts.begin(), parts.end());
    return zip_parts(all);
  }
};

inline const std::string ct_sheet = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline const std::string ct_book = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
inline const std::string ct_vml = "application/vnd.openxmlformats-officedocument.vmlDrawing";

// A workbook of the given sheets (name, part text, sheet relationships), with its own extra
// workbook relationships and workbook inner text after </sheets>.
inline Pkg workbook(const std::vector<std::tuple<std::string, std::string, std::vector<R>>>& sheets,
                    const std::vector<R>& wb_extra = {}, const std::string& after_sheets = {},
                    const std::vector<R>& pkg_extra = {}) {
  Pkg p;
  std::vector<R> pkg_rels{{"rId1", "officeDocument", "xl/workbook.xml"}};
  pkg_rels.insert(pkg_rels.end(), pkg_extra.begin(), pkg_extra.end());
  p.add("_rels/.rels", rels(pkg_rels));
  std::string wb = "<workbook xmlns=\"" + std::string(ns_main) + "\" xmlns:r=\"" + ns_r + "\"><sheets>";
  std::vector<R> wb_rels;
  // Sheets count from 1: the first gets sheetId 1, rIdS1 and sheet1.xml. Extra workbook
  // relationships must stay clear of the rIdS ids.
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    wb += "<sheet name=\"" + std::get<0>(sheets[i]) + "\" sheetId=\"" + n + "\" r:id=\"rIdS" + n + "\"/>";
    wb_rels.push_back({"rIdS" + n, "worksheet", "worksheets/sheet" + n + ".xml"});
  }
  wb += "</sheets>" + after_sheets + "</workbook>";
  wb_rels.push_back({"rIdSt", "styles", "styles.xml"});
  wb_rels.insert(wb_rels.end(), wb_extra.begin(), wb_extra.end());
  p.add("xl/workbook.xml", wb, ct_book);
  p.add("xl/_rels/workbook.xml.rels", rels(wb_rels));
  p.add("xl/styles.xml", "<styleSheet xmlns=\"" + std::string(ns_main) + "\"/>",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    p.add("xl/worksheets/sheet" + n + ".xml", std::get<1>(sheets[i]), ct_sheet);
    if (!std::get<2>(sheets[i]).empty()) p.add("xl/worksheets/_rels/sheet" + n + ".xml.rels", rels(std::get<2>(sheets[i])));
  }
  return p;
}

// Every part of a package by name, and its content types.
struct Opened {
  std::map<std::string, std::string> parts;
  std::string content_types;
  bool ok = false;
};

inline Opened open(const std::string& bytes) {
  Opened o;
  auto pkg = Package::open(bytes);
  if (!pkg) return o;
  for (const std::string& name : pkg->entry_names()) {
    auto data = pkg->read(name);
    if (data && *data) o.parts[name] = **data;
  }
  // operator[] adds an empty entry when the package has no such part, so after a successful open
  // the map holds this name in either case.
  o.content_types = o.parts["[Content_Types].xml"];
  o.ok = true;
  return o;
}

}  // namespace quorvane::test::kept
