// Writing a worksheet's protection, protected ranges and page setup: print options, margins,
// paper and scaling, headers and footers, manual page breaks.
#include "formats/xlsx/page_setup/sheet_print.h"

#include "formats/xlsx/layout/sheet_layout.h"

#include "formats/package/xml.h"
#include "formats/xlsx/sheets/kept_rule.h"

namespace quorvane::write {

void sheet_protection_xml(const SheetOut& so, std::string& s) {
  if (!so.sheet.protection) return;
  const SheetProtection& p = *so.sheet.protection;
  std::string own;
  const std::pair<bool, const char*> allowed[] = {
      {p.format_cells, "formatCells"},     {p.format_columns, "formatColumns"}, {p.format_rows, "formatRows"},
      {p.insert_columns, "insertColumns"}, {p.insert_rows, "insertRows"},       {p.delete_columns, "deleteColumns"},
      {p.delete_rows, "deleteRows"},       {p.sort, "sort"},                    {p.autofilter, "autoFilter"},
  };
  for (const auto& [on, name] : allowed)
    if (on) own += std::string(" ") + name + "=\"0\"";
  if (!p.select_locked) own += " selectLockedCells=\"1\"";
  if (!p.select_unlocked) own += " selectUnlockedCells=\"1\"";
  if (p.password) own += password_attrs(*p.password, "");
  s += "<sheetProtection sheet=\"1\"";
  if (const auto read = p.kept.against(p)) {
    // The file's rights the record does not hold (objects, scenarios, insertHyperlinks, ...) stay
    // whatever the record says now, where the file wrote them. The record owns its flags: each is
    // written from it or left out for its default. A verifier the record did not take (a legacy
    // one beside a modern hash) goes back only while the record is as read: beside a password
    // changed since, it would open the sheet to the old one.
    const std::string as_read =
        read.holds ? *read.markup
                   : kept::attrs_without(*read.markup, {"password", "algorithmName", "hashValue", "saltValue", "spinCount"});
    const std::string merged = kept::merge_attrs(
        own, as_read,
        {"sheet", "formatCells", "formatColumns", "formatRows", "insertColumns", "insertRows", "deleteColumns",
         "deleteRows", "sort", "autoFilter", "selectLockedCells", "selectUnlockedCells"});
    // The file's own attributes stand after "sheet", where it wrote them, the record's after them.
    s += merged.substr(own.size());
  } else {
    // One made here protects objects and scenarios too.
    s += " objects=\"1\" scenarios=\"1\"";
  }
  s += own + "/>";
}

void protected_ranges_xml(const SheetOut& so, std::string& s) {
  std::string body;
  for (const EditRange& r : so.sheet.edit_ranges) {
    if (r.ranges.empty()) continue;
    body += "<protectedRange name=\"" + xml::esc_attr(r.title) + "\" sqref=\"" + sqref(r.ranges) + "\"";
    if (r.password) body += password_attrs(*r.password, "");
    if (r.security_descriptor) body += " securityDescriptor=\"" + xml::esc_attr(*r.security_descriptor) + "\"";
    body += "/>";
  }
  if (!body.empty()) s += "<protectedRanges>" + body + "</protectedRanges>";
}

void print_options_xml(const SheetOut& so, std::string& s) {
  const PrintSettings& p = so.sheet.print;
  if (!p.gridlines && !p.headings && !p.center_h && !p.center_v) return;
  s += "<printOptions";
  if (p.center_h) s += " horizontalCentered=\"1\"";
  if (p.center_v) s += " verticalCentered=\"1\"";
  if (p.headings) s += " headings=\"1\"";
  if (p.gridlines) s += " gridLines=\"1\"";
  s += "/>";
}

void page_margins_xml(const SheetOut& so, std::string& s) {
  const auto& m = so.sheet.print.margins;
  // A sheet read without margins stays without them while they are as read.
  if (so.sheet.print.absent_margins.against(m).holds) return;
  static constexpr const char* names[6] = {"left", "right", "top", "bottom", "header", "footer"};
  s += "<pageMargins";
  for (std::size_t i = 0; i < 6; ++i) s += std::string(" ") + names[i] + "=\"" + xml::num(m[i]) + "\"";
  s += "/>";
}

void page_setup_xml(const SheetOut& so, const std::optional<std::string>& printer_rel, std::string& s) {
  const PrintSettings& p = so.sheet.print;
  // A sheet read without the element stays without it, so that readers print it on their own
  // default paper, while it says no more than the element's absence did.
  if (p.absent_page_setup.against(p.page_fields()).holds && !printer_rel) return;
  s += "<pageSetup";
  const auto read = p.kept_page_setup.against(p.paper);
  // A paper the record names by no name of its own stays the file's while the paper is unchanged.
  const PageSetupMarkup* same_paper = read.holding();
  if (same_paper && same_paper->paper_code) s += " paperSize=\"" + std::to_string(*same_paper->paper_code) + "\"";
  else if (const auto id = paper_id(p.paper); id && *id != 1) s += " paperSize=\"" + std::to_string(*id) + "\"";
  if (p.scale != 100 && p.scale >= 10 && p.scale <= 400) s += " scale=\"" + std::to_string(p.scale) + "\"";
  if (p.fit_to)
    s += " fitToWidth=\"" + std::to_string(p.fit_to->first) + "\" fitToHeight=\"" + std::to_string(p.fit_to->second) +
         "\"";
  s += p.orientation == Orientation::Landscape ? " orientation=\"landscape\"" : " orientation=\"portrait\"";
  // The attributes the record does not hold stay, but for the dimensions of a paper given up.
  if (same_paper) s += same_paper->attrs;
  else if (read) s += kept::attrs_without(read.markup->attrs, {"paperHeight", "paperWidth"});
  if (printer_rel) s += " r:id=\"" + *printer_rel + "\"";
  s += "/>";
}

void header_footer_xml(const SheetOut& so, std::string& s) {
  const PrintSettings& p = so.sheet.print;
  const std::pair<const std::string*, const char*> texts[] = {
      {&p.header, "oddHeader"},         {&p.footer, "oddFooter"},         {&p.even_header, "evenHeader"},
      {&p.even_footer, "evenFooter"},   {&p.first_header, "firstHeader"}, {&p.first_footer, "firstFooter"},
  };
  bool any = p.different_first || p.different_odd_even || !p.hf_scale_with_doc || !p.hf_align_with_margins;
  for (const auto& [text, name] : texts) any = any || !text->empty();
  if (!any) return;
  s += "<headerFooter";
  if (p.different_odd_even) s += " differentOddEven=\"1\"";
  if (p.different_first) s += " differentFirst=\"1\"";
  if (!p.hf_scale_with_doc) s += " scaleWithDoc=\"0\"";
  if (!p.hf_align_with_margins) s += " alignWithMargins=\"0\"";
  s += ">";
  for (const auto& [text, name] : texts)
    if (!text->empty()) s += std::string("<") + name + ">" + xml::esc(*text) + "</" + name + ">";
  s += "</headerFooter>";
}

void breaks_xml(const SheetOut& so, std::string& s) {
  auto one = [&](const std::vector<std::uint32_t>& list, const char* name, const char* max) {
    std::string body;
    std::size_t count = 0;
    for (const std::uint32_t id : list) {
      if (id == 0) continue;
      body += "<brk id=\"" + std::to_string(id) + "\" max=\"" + max + "\" man=\"1\"/>";
      ++count;
    }
    if (count == 0) return;
    const std::string n = std::to_string(count);
    s += std::string("<") + name + " count=\"" + n + "\" manualBreakCount=\"" + n + "\">" + body + "</" + name + ">";
  };
  one(so.sheet.print.row_breaks, "rowBreaks", "16383");
  one(so.sheet.print.col_breaks, "colBreaks", "1048575");
}

}  // namespace quorvane::write
