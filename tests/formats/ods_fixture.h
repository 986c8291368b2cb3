// Small OpenDocument packages for the reader tests: a table body wrapped into content.xml.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formats/ods/ods_read.h"
#include "formats/package/zip.h"
#include "model/workbook.h"

namespace quorvane::test {

inline const std::string ods_mime = "application/vnd.oasis.opendocument.spreadsheet";

// The namespace declarations of a saved document with the usual prefixes, and "t" as a short
// second prefix of the table namespace for tests that build large documents.
inline const std::string ods_ns =
    " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
    " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
    " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
    " xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\"";

inline std::string ods_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  ZipOut z;
  for (const auto& [name, bytes] : entries) EXPECT_TRUE(z.add(name, bytes));
  auto out = z.finish();
  return out ? *out : std::string();
}

// content.xml holding `tables` (table:table elements) inside the spreadsheet body.
inline std::string ods_content(const std::string& tables) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content" + ods_ns +
         "><office:body><office:spreadsheet>" + tables + "</office:spreadsheet></office:body></office:document-content>";
}

// One table named "T" of the given rows (table:table-row elements).
inline std::string ods_table(const std::string& rows, const std::string& name = "T") {
  return "<table:table table:name=\"" + name + "\">" + rows + "</table:table>";
}

inline std::string ods_package(const std::string& content) {
  return ods_zip({{"mimetype", ods_mime}, {"content.xml", content}});
}

// A document of one table named "T" holding one row with `cells`.
inline std::string ods_one_row(const std::string& cells) {
  return ods_package(ods_content(ods_table("<table:table-row>" + cells + "</table:table-row>")));
}

// The error text of an import that must fail ("" when it succeeded).
inline std::string ods_error(const std::string& bytes) {
  auto r = read_ods(bytes);
  EXPECT_FALSE(r) << "the import succeeded";
  return r ? std::string() : r.error().text();
}

}  // namespace quorvane::test
