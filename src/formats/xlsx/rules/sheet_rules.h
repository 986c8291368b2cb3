// Conditional formats, data validations, the AutoFilter, table parts and comments of a worksheet
// part, both ways.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "formats/xlsx/sheets/sheet_io.h"

namespace quorvane {

namespace cf_kept {
class ExtensionRules;
}

namespace read {

// One top-level element of the worksheet, applied in document order. `text` is the
// conditionalFormatting element as written, when the reader kept it; the extension rules its
// rules link to are taken from `ext`.
void read_conditional_formatting(SheetIn& in, const El& el, std::string_view text, cf_kept::ExtensionRules& ext);
// The extension rules no rule took, set aside for keeping.
void keep_extension_rules(SheetIn& in, cf_kept::ExtensionRules& ext);
// `extension`: the validations of the worksheet's extension list.
void read_data_validations(SheetIn& in, const El& el, bool extension);
void read_auto_filter(SheetIn& in, const El& el);
void read_table_parts(SheetIn& in, const El& el);
// Comments, threaded comments and note visibility, through the worksheet's relationships.
void read_comments(SheetIn& in);

}  // namespace read

namespace write {

// The first-row cells of the written tables that show column names.
std::map<CellRef, std::string> table_header_names(const Sheet& sheet);
void auto_filter_xml(SheetOut& so, std::string& s);
void cond_formats_xml(SheetOut& so, std::string& s);
void validations_xml(SheetOut& so, std::string& s);
// The extension list's entry of the validations over no cell that the file wrote in that form.
void validations_extension_xml(const SheetOut& so, std::string& s);
// The comments part "xl/comments{k}.xml" and, when some comment is threaded, the threaded-comments
// part; returns whether the latter was written. The worksheet's relationships are the caller's.
bool write_comment_parts(SheetOut& so, std::uint32_t k);
// The table parts with their relationships, and the tableParts element.
void table_parts_xml(SheetOut& so, std::string& s);

}  // namespace write

}  // namespace quorvane
