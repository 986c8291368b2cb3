// Worksheet layout and views: the element readers and writers, and the small services other parts
// share (password attributes, sqref lists, string literals, paper sizes). Protection and page
// setup have their own header, xlsx/page_setup/sheet_print.h.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xlsx/sheets/sheet_io.h"
#include "model/password_hash.h"

namespace quorvane {

// The attribute name of a password attribute under a prefix: "" and "password" give
// "password"; "workbook" and "algorithmName" give "workbookAlgorithmName".
std::string password_attr(std::string_view prefix, std::string_view name);
// The password attributes of one element (sheetProtection, protectedRange, workbookProtection).
std::optional<PasswordHash> read_password(const El& el, std::string_view prefix);
// The attribute text of a password hash, each attribute with a leading space.
std::string password_attrs(const PasswordHash& hash, std::string_view prefix);
// The paper-size code table used by pageSetup's paperSize.
std::optional<std::string_view> paper_name(std::uint32_t id);
std::optional<std::uint32_t> paper_id(std::string_view name);

// Ranges as one attribute value: A1 texts joined by a space.
std::string sqref(const std::vector<RangeRef>& ranges);
// A text as a formula string literal: quoted, inner quotes doubled.
std::string quote(std::string_view text);

// Widths and heights between model pixels and file units.
float col_width_px(double file_width);
double col_width_file(double px);
std::string row_height_text(double px);

// Whether a hyperlink target leaves the workbook (a web address, mail, a file), as opposed to a
// place in it (a reference, a defined name or table, "#..."). Relative file paths such as
// "Budget.xlsx" or "../a.pdf" are external too.
bool is_external_target(std::string_view target, const Workbook& book);
// Whether a target's form alone says it leaves the workbook: "://", "mailto:", "file:" (any letter
// case) or two leading backslashes.
bool names_address_scheme(std::string_view target);
// The same, or a target shaped as a file's path (a folder or an extension, no reference): what
// is_external_target calls external unless the workbook names a place so.
bool shaped_as_address(std::string_view target);

namespace read {

// The view settings the model holds, from one sheetView element.
void apply_sheet_view(SheetView& out, const El& view);

void read_sheet_pr(SheetIn& in, const El& el);
void read_sheet_views(SheetIn& in, const El& el);
void read_sheet_format_pr(SheetIn& in, const El& el);
void read_cols(SheetIn& in, const El& el);
void read_merge_cells(SheetIn& in, const El& el);
void read_hyperlinks(SheetIn& in, const El& el);
void read_sparkline_groups(SheetIn& in, const El& el);
// The sparkline groups of the worksheet's extension list as written, each kept with its sparklines.
void read_written_sparkline_groups(SheetIn& in);

}  // namespace read

namespace write {

void sheet_pr_xml(const SheetOut& so, std::string& s);
void dimension_xml(const SheetOut& so, const std::map<CellRef, std::string>& header_names, std::string& s);
void sheet_views_xml(const SheetOut& so, std::string& s);
void sheet_format_pr_xml(const SheetOut& so, std::string& s);
void cols_xml(const SheetOut& so, std::string& s);
void merge_cells_xml(const SheetOut& so, std::string& s);
// Adds the external links' relationships, which come before every other of the worksheet.
void hyperlinks_xml(SheetOut& so, std::string& s);
// The sparklines' entry of the worksheet's extension list.
void sparklines_xml(const SheetOut& so, std::string& s);

}  // namespace write

}  // namespace quorvane
