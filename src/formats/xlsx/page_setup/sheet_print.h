// A worksheet's protection, protected ranges and page setup (print options, margins, paper and
// scaling, headers and footers, manual page breaks): the element readers and writers.
#pragma once

#include <optional>
#include <string>

#include "formats/xlsx/sheets/sheet_io.h"

namespace quorvane {

namespace read {

void read_sheet_protection(SheetIn& in, const El& el);
void read_protected_ranges(SheetIn& in, const El& el);
void read_print_options(SheetIn& in, const El& el);
void read_page_margins(SheetIn& in, const El& el);
void read_page_setup(SheetIn& in, const El& el);
// A worksheet without a pageSetup element, once all its elements are read.
void read_without_page_setup(SheetIn& in);
void read_header_footer(SheetIn& in, const El& el);
void read_breaks(SheetIn& in, const El& el, bool rows);

}  // namespace read

namespace write {

void sheet_protection_xml(const SheetOut& so, std::string& s);
void protected_ranges_xml(const SheetOut& so, std::string& s);
void print_options_xml(const SheetOut& so, std::string& s);
void page_margins_xml(const SheetOut& so, std::string& s);
void page_setup_xml(const SheetOut& so, const std::optional<std::string>& printer_rel, std::string& s);
void header_footer_xml(const SheetOut& so, std::string& s);
void breaks_xml(const SheetOut& so, std::string& s);

}  // namespace write

}  // namespace quorvane
