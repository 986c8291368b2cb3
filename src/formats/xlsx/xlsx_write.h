// Writing a model workbook as an XLSX package in one of its four flavours.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/package/media_parts.h"
#include "formats/package/write_out.h"
#include "formats/package/zip.h"
#include "formats/sniff.h"
#include "formats/xlsx/cells/shared_strings.h"
#include "formats/xlsx/richdata/richdata.h"
#include "formats/xlsx/sheets/kept_write.h"
#include "formats/xlsx/slicers/slicer_kept.h"
#include "model/workbook.h"

namespace quorvane {

// The output collector of one save: the parts, and what the worksheets leave for the
// workbook-level parts.
struct BookOut : write::Out {
  Sst sst;
  std::vector<Style> dxfs;
  std::vector<std::string> chartex_names;
  std::vector<std::string> persons;
  PicturesOut pictures;
  bool dynamic_array = false;  // some cell refers to the dynamic-array metadata record
  bool full_calc = false;      // some formula has no cached value
  // Numbers of the side parts, raised by one before use, so the first one handed out is 1.
  std::uint32_t drawings = 0;
  std::uint32_t media = 0;
  write::MediaParts media_parts;  // every image written, by its bytes: one part for equal pictures
  std::uint32_t charts = 0;
  std::uint32_t comments = 0;
  std::uint32_t table_parts = 0;
  std::uint32_t table_ids = 0;
  std::uint32_t query_tables = 0;
  write::KeptOut kept;  // kept package content: claimed names, pending package relationships
  slicer_kept::Plan slicers;                 // the slicers and timelines kept from a file that stay
  std::set<std::string> dropped_names;       // lower-cased: defined names of slicer caches that went
  // Parts compressed as they were written, by name; their entry in `parts` holds no bytes.
  std::map<std::string, ZipDeflate> deflated;
};

// `warnings`, when given, receives one line per part of the workbook that could not be written
// (a PivotTable whose source cannot be read); the package is still complete without it.
Result<std::string, IoError> write_xlsx(const Workbook& book, XlsxKind kind,
                                        std::vector<std::string>* warnings = nullptr);
// The same package handed to `sink` entry by entry, so that it is never whole in memory; gives its
// size. On failure the sink may have received part of it.
Result<std::uint64_t, IoError> write_xlsx(const Workbook& book, XlsxKind kind, ZipSink& sink,
                                          std::vector<std::string>* warnings = nullptr);
inline Result<std::string, IoError> write_xlsx_as(const Workbook& book, XlsxKind kind) { return write_xlsx(book, kind); }

std::string person_guid(std::uint64_t position);

// One worksheet's text and relationships.
std::pair<std::string, write::Rels> write_sheet(const Workbook& book, std::size_t index, bool is_active_tab,
                                                BookOut& out);
// The same text compressed while it is written, so that a large sheet is never whole in memory.
Result<write::Rels, IoError> write_sheet(const Workbook& book, std::size_t index, bool is_active_tab, BookOut& out,
                                         ZipDeflate& into);

// A chart sheet kept from the file as the workbook part lists it: placed after the first `after`
// worksheets.
struct ChartsheetOut {
  std::string name;
  std::size_t after = 0;
  Visibility visibility = Visibility::Visible;
  std::string rid;
  std::size_t source = 0;  // its index in Workbook::chartsheets
};
// Writes the chart sheets' parts and adds their relationships to the workbook's.
std::vector<ChartsheetOut> write_chartsheets(const Workbook& book, BookOut& out, write::Rels& wb_rels);

// The workbook part: the absolute A1 text of print ranges and the part's text (the active tab is
// book_views.h's).
std::string abs_range(const RangeRef& range);
// `extensions` are the entries of the workbook's extension list (those of slicer caches, then
// those kept as read).
std::string workbook_xml(const Workbook& book, const std::vector<std::string>& sheet_rel_ids, const BookOut& out,
                         std::string_view kept_xml = {}, std::string_view pivot_caches_xml = {},
                         std::string_view extensions = {},
                         std::span<const ChartsheetOut> chartsheets = {});

}  // namespace quorvane
