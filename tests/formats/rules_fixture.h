// Contexts for the rule, filter, table and comment codec tests.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

#include "formats/package/package.h"
#include "formats/package/xml.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "model/sheet.h"
#include "xlsx_fixture.h"
#include "xml_fixture.h"

namespace quorvane {

// Readable failure output for the feature records.
inline void PrintTo(const AutoFilter& v, std::ostream* os) { *os << to_json(v).dump(); }
// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads belong in the
// namespace of the records, not in quorvane::test.
inline void PrintTo(const Table& v, std::ostream* os) { *os << to_json(v).dump(); }
inline void PrintTo(const CondFormat& v, std::ostream* os) { *os << to_json(v).dump(); }
inline void PrintTo(const Validation& v, std::ostream* os) { *os << to_json(v).dump(); }
inline void PrintTo(const Comment& v, std::ostream* os) { *os << to_json(v).dump(); }

}  // namespace quorvane

namespace quorvane::test {

// An import with no parts of interest, for readers that take only the context's tables.
struct ReadEnv {
  // Must stay declared before imp: members are initialised in declaration order, and imp is built
  // from ctx.
  read::Ctx ctx;
  read::Import imp;
  explicit ReadEnv(const Parts& parts = {{"a.xml", "<a/>"}}) : ctx(std::move(*Package::open(zip_parts(parts)))), imp(ctx) {}
  // The reference points into ctx, so it must not outlive this ReadEnv.
  const std::vector<std::string>& warnings() const { return ctx.report.warnings(); }
};

// Uses EXPECT because GoogleTest's fatal ASSERT macros need a function returning void. A failed
// save is recorded and yields an empty string, so the caller runs on.
inline std::string save_book(const Workbook& wb) {
  auto r = write_xlsx_as(wb, XlsxKind::Workbook);
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return r ? *r : std::string();
}

// Reports trouble through its return text instead of failing the test. A failed read and an absent
// part both give "(missing)", so a caller comparing contents sees the cause in its failure output.
inline std::string part_of(const std::string& bytes, const std::string& name) {
  auto pkg = Package::open(bytes);
  if (!pkg) return "(no package)";
  auto text = pkg->read(name);
  return text && *text ? **text : "(missing)";
}

// On failure it records the error, returns a default workbook and leaves `warnings` untouched. On
// success the vector is overwritten, not appended to.
inline Workbook open_book(const std::string& bytes, std::vector<std::string>* warnings = nullptr) {
  auto r = read_xlsx(bytes);
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  if (!r) return Workbook();
  if (warnings) *warnings = r->second.warnings();
  return std::move(r->first);
}

// Goes through bytes in memory; a failure in either half is recorded by the helper that met it.
inline Workbook round_trip(const Workbook& wb) { return open_book(save_book(wb)); }

// A workbook of one sheet "S" built by `fill`.
template <class F>
Workbook book_with(F&& fill) {
  // Relies on a default Workbook already having a sheet at index 0, which `fill` changes in place.
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  fill(*s);
  return wb;
}

// A one-sheet package whose worksheet holds `sheet_inner` after an empty sheetData, with extra
// parts and worksheet relationships.
inline Parts sheet_package(const std::string& sheet_inner, const std::string& styles_inner = "",
                           const std::vector<std::vector<std::string>>& sheet_rels = {}, Parts extra = {},
                           const std::vector<std::vector<std::string>>& more_wb_rels = {}) {
  // rId1 is the id the sheet element below refers to, so relationships passed in `more_wb_rels`
  // need ids other than rId1 and rId2.
  std::vector<std::vector<std::string>> wb_rels = {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                                   {"rId2", "styles", "styles.xml"}};
  for (const auto& r : more_wb_rels) wb_rels.push_back(r);
  Parts p = book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>", wb_rels);
  // `sheet_inner` is inserted as raw XML, so it must be escaped already; the r prefix is declared
  // for any r:id it uses.
  p.emplace_back("xl/worksheets/sheet1.xml", std::string("<worksheet xmlns=\"") + ns_main + "\" xmlns:r=\"" + rel_ns +
                                                 "\"><sheetData/>" + sheet_inner + "</worksheet>");
  p.emplace_back("xl/styles.xml", std::string("<styleSheet xmlns=\"") + ns_main + "\">" + styles_inner + "</styleSheet>");
  // The relationship part is added only when there are relationships to hold.
  if (!sheet_rels.empty()) p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", rels_xml(sheet_rels));
  for (auto& e : extra) p.push_back(std::move(e));
  return p;
}

}  // namespace quorvane::test
