// PivotTable: the definition of one pivot table report and its layout.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "json/json.h"
#include "model/features/pivot_fields.h"

namespace quorvane {

enum class PivotLayout : std::uint8_t { Compact, Outline, Tabular };

std::span<const std::string_view> json_variant_names(PivotLayout);

struct PivotAsRead;

// The parts a PivotTable was read from, if any. It is no part of what the table is: tables equal
// in all else are equal whatever their origins.
struct PivotOrigin {
  std::shared_ptr<const PivotAsRead> parts;
  bool operator==(const PivotOrigin&) const { return true; }
};

// Default-constructed, a definition holds the values every new pivot table starts from, which
// are also what a JSON object leaves out.
struct PivotTable {
  std::uint32_t id = 0;
  std::string name = "PivotTable1";
  std::string source;  // reference text, table name or defined name
  CellRef anchor;      // top-left cell of the report body
  std::vector<PivotField> rows;
  std::vector<PivotField> columns;
  std::vector<PivotValue> values;
  std::vector<PivotFilter> filters;
  PivotLayout layout = PivotLayout::Compact;
  bool grand_totals_rows = true;
  bool grand_totals_cols = true;
  bool subtotals = true;
  bool subtotals_top = true;
  std::string style = "PivotStyleLight16";
  bool show_headers = true;
  std::optional<RangeRef> last_range;  // where the report was last written
  std::vector<PivotCalcField> calculated_fields;
  PivotOrigin origin;

  static PivotTable defaults() { return PivotTable{}; }

  bool operator==(const PivotTable&) const = default;
};

// A PivotTable's parts as the file held them, with the table as read from them: a table still
// equal to it, over source data that gives the same cache, is saved as it was read, so that
// other readers lay it out as its author saw it.
struct PivotAsRead {
  PivotTable table;  // as read, without an origin
  std::string definition;
  std::string cache_definition;
  std::optional<std::string> cache_records;
  // The number formats the parts name by the file's own ids past the built-in ones, with their codes.
  std::vector<std::pair<std::uint32_t, std::string>> num_fmts;
  // The digest of the cache the source data gave when read; none when it could not be read.
  std::optional<std::uint64_t> source_digest;
};

JsonStatus read_json(JsonReader& r, PivotTable& out);
void write_json(JsonWriter& w, const PivotTable& p);
Json to_json(const PivotTable& p);

}  // namespace quorvane
