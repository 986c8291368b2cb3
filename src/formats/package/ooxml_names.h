// Registered namespace URIs, relationship types and content types that real packages carry. Every
// namespace URI and relationship type a reader or writer of the formats module names is named
// here, once.
#pragma once

#include <string_view>

namespace quorvane::names {

// Namespaces.
inline constexpr std::string_view ns_main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// This is the XML namespace of attributes such as r:id. rel_office below has the same text but
// serves as the prefix of relationship types, so the two are kept apart by use.
inline constexpr std::string_view ns_rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The Strict flavour's relationship namespace, and the host its namespaces all live under.
inline constexpr std::string_view ns_rel_strict = "http://purl.oclc.org/ooxml/officeDocument/relationships";
// A prefix rather than a namespace: ns_rel_strict and ns_main_strict both begin with it, while
// ns_dc, under purl.org, does not. The final slash ends the host name, so a prefix test cannot run
// on into a longer host.
inline constexpr std::string_view ns_strict_host = "http://purl.oclc.org/";
// Strict documents use the element names of the transitional form under this other namespace, so a
// comparison with ns_main alone would miss them.
inline constexpr std::string_view ns_main_strict = "http://purl.oclc.org/ooxml/spreadsheetml/main";
// This names the elements inside a .rels part and is no prefix for relationship types.
// Package::rels picks its elements by the name Relationship and does not pass this URI.
inline constexpr std::string_view ns_package_rels = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view ns_content_types = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view ns_markup_compat = "http://schemas.openxmlformats.org/markup-compatibility/2006";
// Document properties: the core part's, with the Dublin Core terms it borrows, and the
// application's.
inline constexpr std::string_view ns_core_properties =
    "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
// Namespace names are compared character by character, so the slash at the end of the Dublin Core
// URIs is part of them; without it the name would be a different namespace.
inline constexpr std::string_view ns_dc = "http://purl.org/dc/elements/1.1/";
inline constexpr std::string_view ns_dcterms = "http://purl.org/dc/terms/";
inline constexpr std::string_view ns_dcmitype = "http://purl.org/dc/dcmitype/";
inline constexpr std::string_view ns_xsi = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::string_view ns_extended_properties =
    "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
inline constexpr std::string_view ns_doc_props_vtypes =
    "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
// Drawings and charts ("a", "xdr", "c"; the extended charts' "cx", with the two later ones
// their alternate content requires, and their style parts' "cs").
inline constexpr std::string_view ns_drawing_main = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view ns_spreadsheet_drawing =
    "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
inline constexpr std::string_view ns_chart = "http://schemas.openxmlformats.org/drawingml/2006/chart";
inline constexpr std::string_view ns_cx = "http://schemas.microsoft.com/office/drawing/2014/chartex";
// The chartex URIs differ in their date segments alone, so those digits are what tells cx, cx1 and
// cx2 apart.
inline constexpr std::string_view ns_cx1 = "http://schemas.microsoft.com/office/drawing/2015/9/8/chartex";
inline constexpr std::string_view ns_cx2 = "http://schemas.microsoft.com/office/drawing/2015/10/21/chartex";
inline constexpr std::string_view ns_chart_style = "http://schemas.microsoft.com/office/drawing/2012/chartStyle";
// Extensions of the spreadsheet namespace ("x14", "x15", "xm"), and the later parts' own.
inline constexpr std::string_view ns_x14 = "http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
// Same ending as ns_x14; the segment 2010/11 against 2009/9 is the whole difference, so a test on
// the last segment cannot separate them.
inline constexpr std::string_view ns_x15 = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";
// The path has excel where x14 and x15 have spreadsheetml. Formulas and cell ranges inside x14
// extensions are written in this namespace.
inline constexpr std::string_view ns_xm = "http://schemas.microsoft.com/office/excel/2006/main";
inline constexpr std::string_view ns_revision = "http://schemas.microsoft.com/office/spreadsheetml/2014/revision";
inline constexpr std::string_view ns_threaded_comments =
    "http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments";
inline constexpr std::string_view ns_richdata = "http://schemas.microsoft.com/office/spreadsheetml/2017/richdata";
inline constexpr std::string_view ns_richvaluerel = "http://schemas.microsoft.com/office/spreadsheetml/2022/richvaluerel";
inline constexpr std::string_view ns_dynamic_array = "http://schemas.microsoft.com/office/spreadsheetml/2017/dynamicarray";
inline constexpr std::string_view ns_feature_bags =
    "http://schemas.microsoft.com/office/spreadsheetml/2022/featurepropertybag";
// The key encryptor of a password-protected package's encryption description.
inline constexpr std::string_view ns_password_key_encryptor = "http://schemas.microsoft.com/office/2006/keyEncryptor/password";
// Legacy drawings (VML: "v", "o", "x").
inline constexpr std::string_view ns_vml = "urn:schemas-microsoft-com:vml";
// The URNs are divided by colons and hold no slash, so code that cuts a name at its last slash, as
// Package::rels does for types, would leave them whole.
inline constexpr std::string_view ns_vml_office = "urn:schemas-microsoft-com:office:office";
inline constexpr std::string_view ns_vml_excel = "urn:schemas-microsoft-com:office:excel";

// Relationship types: the officeDocument namespace is followed by "/" and the short name.
inline constexpr std::string_view rel_office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The vendor's 2006 namespace of relationship types (macros, macro sheets), followed the same way.
inline constexpr std::string_view rel_office_2006 = "http://schemas.microsoft.com/office/2006/relationships";
// The type lies under the package's relationships, not under rel_office, so it cannot be built
// from that prefix. Its last segment gives the Rel::kind core-properties.
inline constexpr std::string_view rel_core_properties =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
// Equal to rel_office_2006 followed by /vbaProject, written out whole; a change to one has to be
// matched in the other.
inline constexpr std::string_view rel_vba_project = "http://schemas.microsoft.com/office/2006/relationships/vbaProject";
inline constexpr std::string_view rel_chartsheet =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet";
inline constexpr std::string_view rel_threaded_comment =
    "http://schemas.microsoft.com/office/2017/10/relationships/threadedComment";
inline constexpr std::string_view rel_person = "http://schemas.microsoft.com/office/2017/10/relationships/person";
// The kind is chartEx with a capital E, while the namespace ns_cx ends in chartex; Rel::kind keeps
// the letter case of the type.
inline constexpr std::string_view rel_chartex = "http://schemas.microsoft.com/office/2014/relationships/chartEx";
inline constexpr std::string_view rel_chart_style = "http://schemas.microsoft.com/office/2011/relationships/chartStyle";
inline constexpr std::string_view rel_chart_colors =
    "http://schemas.microsoft.com/office/2011/relationships/chartColorStyle";
inline constexpr std::string_view rel_slicer = "http://schemas.microsoft.com/office/2007/relationships/slicer";
// The kind slicer is the beginning of slicerCache, so kinds have to be compared whole, not by
// prefix; timeline and rdRichValue have longer relatives in the same way.
inline constexpr std::string_view rel_slicer_cache = "http://schemas.microsoft.com/office/2007/relationships/slicerCache";
inline constexpr std::string_view rel_timeline = "http://schemas.microsoft.com/office/2011/relationships/timeline";
inline constexpr std::string_view rel_timeline_cache =
    "http://schemas.microsoft.com/office/2011/relationships/timelineCache";
inline constexpr std::string_view rel_rich_value = "http://schemas.microsoft.com/office/2017/06/relationships/rdRichValue";
inline constexpr std::string_view rel_rich_value_types =
    "http://schemas.microsoft.com/office/2017/06/relationships/rdRichValueTypes";
inline constexpr std::string_view rel_rich_value_structure =
    "http://schemas.microsoft.com/office/2017/06/relationships/rdRichValueStructure";
inline constexpr std::string_view rel_rich_value_rel =
    "http://schemas.microsoft.com/office/2022/10/relationships/richValueRel";
inline constexpr std::string_view rel_feature_bags =
    "http://schemas.microsoft.com/office/2022/11/relationships/FeaturePropertyBag";

// Content types.
inline constexpr std::string_view ct_rels = "application/vnd.openxmlformats-package.relationships+xml";
// A package can give this type as the Default of the extension xml; ContentTypes::of then returns
// it for an xml part with no Override, so it says nothing about the part's role.
inline constexpr std::string_view ct_xml = "application/xml";
inline constexpr std::string_view ct_workbook =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
inline constexpr std::string_view ct_macro_workbook = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
inline constexpr std::string_view ct_template =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
inline constexpr std::string_view ct_macro_template = "application/vnd.ms-excel.template.macroEnabled.main+xml";
// No +xml ending, unlike the other workbook types here: the part holds binary records, so it
// cannot go to the XML parser.
inline constexpr std::string_view ct_binary_workbook = "application/vnd.ms-excel.sheet.binary.macroEnabled.main";
inline constexpr std::string_view ct_custom_xml_props =
    "application/vnd.openxmlformats-officedocument.customXmlProperties+xml";
inline constexpr std::string_view ct_chart_style = "application/vnd.ms-office.chartstyle+xml";
inline constexpr std::string_view ct_chart_colors = "application/vnd.ms-office.chartcolorstyle+xml";

}  // namespace quorvane::names
