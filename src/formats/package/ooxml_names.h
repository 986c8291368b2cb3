// Registered namespace URIs, relationship types and content types that real packages carry.
#pragma once

#include <string_view>

namespace quorvane::names {

// Namespaces.
inline constexpr std::string_view ns_main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view ns_rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view ns_package_rels = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view ns_content_types = "http://schemas.openxmlformats.org/package/2006/content-types";

// Relationship types: the officeDocument namespace is followed by "/" and the short name.
inline constexpr std::string_view rel_office = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view rel_core_properties =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
inline constexpr std::string_view rel_vba_project = "http://schemas.microsoft.com/office/2006/relationships/vbaProject";
inline constexpr std::string_view rel_threaded_comment =
    "http://schemas.microsoft.com/office/2017/10/relationships/threadedComment";

// Content types.
inline constexpr std::string_view ct_rels = "application/vnd.openxmlformats-package.relationships+xml";
inline constexpr std::string_view ct_xml = "application/xml";
inline constexpr std::string_view ct_workbook =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
inline constexpr std::string_view ct_macro_workbook = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
inline constexpr std::string_view ct_template =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
inline constexpr std::string_view ct_macro_template = "application/vnd.ms-excel.template.macroEnabled.main+xml";
inline constexpr std::string_view ct_binary_workbook = "application/vnd.ms-excel.sheet.binary.macroEnabled.main";

}  // namespace quorvane::names
