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
#include "model/kept_content/content.h"
#include "model/style.h"

namespace quorvane {

enum class PivotLayout : std::uint8_t { Compact, Outline, Tabular };

std::span<const std::string_view> json_variant_names(PivotLayout);

struct PivotAsRead;

// What a file held of a PivotTable beside the model: its parts, the digest of the cache its
// source gave when read (none when it could not be read), and whether a refresh ran since.
struct PivotMarkup {
  std::shared_ptr<const PivotAsRead> parts;
  std::optional<std::uint64_t> source_digest;
  bool refreshed = false;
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
  // The parts the table was read from, if any, beside the table read from them (model/kept/kept.h): a
  // table still equal to it is saved as read unless a refresh met other source data, so that other
  // readers lay it out as its author saw it; a changed one keeps what of the parts its change does
  // not concern.
  Kept<PivotTable, PivotMarkup> kept;

  static PivotTable defaults() { return PivotTable{}; }
  // The report was written again from the source: the file's cache stands for it only while the
  // source still gives what it gave when read.
  void refreshed() {
    kept = kept.rewritten([](PivotTable&, PivotMarkup& m) {
      m.refreshed = true;
      return true;
    });
  }

  bool operator==(const PivotTable&) const = default;
};

// A pivot cache's parts as the file held them. Tables that shared the cache in the file share one
// of these, so that a save can write the cache once for all of them.
struct PivotCacheParts {
  std::string definition;
  std::optional<std::string> records;
  // The definition's relationships, ids as read: its records, an external workbook named by the
  // source, say.
  std::vector<KeptRel> rels;
};

// A pivot table's parts as the file held them: its definition and its cache, with what they name
// outside themselves by the file's own numbers (formats and differential formats of the styles
// part, relationships of the cache), so that a save can write them back as they were.
struct PivotParts {
  std::string definition;
  std::shared_ptr<const PivotCacheParts> cache;
  // The number formats the parts name by ids the file's styles define (custom ones, and built-in
  // ids the file redefines), with their codes.
  std::vector<std::pair<std::uint32_t, std::string>> num_fmts;
  // The differential formats the definition names (dxfId), by the file's index.
  std::vector<std::pair<std::uint32_t, Style>> dxfs;
};

// A PivotTable's parts as read, and what the model takes of them whatever becomes of the table.
struct PivotAsRead {
  PivotParts parts;
  // Per field on an axis, by its source column name: its item labels in the file's order, which
  // a refresh keeps for a field without a sort of its own.
  std::vector<std::pair<std::string, std::vector<std::string>>> item_order;

  const std::vector<std::string>* order_of(std::string_view field) const;
};

JsonStatus read_json(JsonReader& r, PivotTable& out);
void write_json(JsonWriter& w, const PivotTable& p);
Json to_json(const PivotTable& p);

}  // namespace quorvane
