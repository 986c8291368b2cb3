// Writing a model workbook as an XLSX package in one of its four flavours.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/package/write_out.h"
#include "formats/package/zip.h"
#include "formats/sniff.h"
#include "formats/xlsx/sheets/book_io.h"
#include "model/workbook.h"

namespace quorvane {

// `warnings`, when given, receives one line per part of the workbook that could not be written
// (a PivotTable whose source cannot be read); the package is still complete without it.
Result<std::string, IoError> write_xlsx(const Workbook& book, XlsxKind kind,
                                        std::vector<std::string>* warnings = nullptr);
// The same package handed to `sink` entry by entry, so that it is never whole in memory; gives its
// size. On failure the sink may have received part of it.
Result<std::uint64_t, IoError> write_xlsx(const Workbook& book, XlsxKind kind, ZipSink& sink,
                                          std::vector<std::string>* warnings = nullptr);
inline Result<std::string, IoError> write_xlsx_as(const Workbook& book, XlsxKind kind) { return write_xlsx(book, kind); }

// One worksheet's text and relationships.
std::pair<std::string, write::Rels> write_sheet(const Workbook& book, std::size_t index, bool is_active_tab,
                                                BookOut& out);
// The same text compressed while it is written, so that a large sheet is never whole in memory.
Result<write::Rels, IoError> write_sheet(const Workbook& book, std::size_t index, bool is_active_tab, BookOut& out,
                                         ZipDeflate& into);

}  // namespace quorvane
