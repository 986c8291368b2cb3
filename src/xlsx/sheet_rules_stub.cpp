// Placeholders until the rule and table codecs land.
#include "xlsx/sheet_rules.h"

namespace quorvane {
namespace read {
// The readers ignore the elements handed to them, and the writers append nothing to the sheet's
// XML.
void read_conditional_formatting(SheetIn&, const El&) {}
void read_data_validations(SheetIn&, const El&) {}
void read_auto_filter(SheetIn&, const El&) {}
void read_table_parts(SheetIn&, const El&) {}
void read_ext_conditional_formattings(SheetIn&, const El&) {}
void read_comments(SheetIn&) {}
}  // namespace read
namespace write {
// An empty map, so sheet_data_xml receives no header names.
std::map<CellRef, std::string> table_header_names(const Sheet&) { return {}; }
void auto_filter_xml(SheetOut&, std::string&) {}
void cond_formats_xml(SheetOut&, std::string&) {}
void validations_xml(SheetOut&, std::string&) {}
// False makes write_sheet leave out the threaded-comment relationship; its legacyDrawing element
// is written either way.
bool write_comment_parts(SheetOut&, std::uint32_t) { return false; }
void table_parts_xml(SheetOut&, std::string&) {}
}  // namespace write
}  // namespace quorvane
