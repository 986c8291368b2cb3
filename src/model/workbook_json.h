// The JSON workbook file: the workbook object with its sheets, names and settings.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"
#include "json/json.h"
#include "model/workbook.h"

namespace quorvane {

// {"mode", "iterative", "max_iterations", "max_change", "precision_as_displayed"}.
void write_json(JsonWriter& w, const CalcSettings& c);
JsonStatus read_json(JsonReader& r, CalcSettings& c);
// {"name", "scope", "formula", "comment", "hidden"}; a missing scope is the whole workbook.
void write_json(JsonWriter& w, const DefinedName& n);
JsonStatus read_json(JsonReader& r, DefinedName& n);
// {"title", "subject", "author", "company", "keywords", "description"}.
void write_json(JsonWriter& w, const DocProps& p);
JsonStatus read_json(JsonReader& r, DocProps& p);
// The properties as a value, keys in ascending order (a command's result).
Json to_json(const DocProps& p);

void write_json(JsonWriter& w, const Workbook& wb);
// The active sheet and every name's scope must be the index of a sheet; a file that breaks
// this is refused rather than letting a later lookup index past the sheet list.
JsonStatus read_json(JsonReader& r, Workbook& wb);

// The whole file: pretty layout, no line feed after the closing brace. Never fails, and the file
// always reads back: a cell number that is not finite is saved as #NUM!, a font size that is
// not finite as the default size (the workbook itself is not changed).
std::string write_workbook_json(const Workbook& wb);
// The workbook, or the reader's message ending " at line L column C". The style index is left
// unbuilt (StyleTable::rebuild_index) and the workbook has no kept XLSX content.
Result<Workbook, std::string> read_workbook_json(std::string_view bytes);

}  // namespace quorvane
