// Pivot tables in XLSX packages: the import of pivot table and cache parts, and the pivot state
// of one save, which writes them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/package/package.h"
#include "formats/package/write_out.h"
#include "formats/package/xml.h"
#include "formats/xlsx/pivots/pivot_cache.h"
#include "model/features/pivot_table.h"
#include "model/workbook.h"

namespace quorvane {

namespace read {
struct Import;
}

// The pivot caches one import has seen, shared by all its sheets.
struct CachesIn {
  struct GroupIn {
    std::optional<std::uint32_t> base;
    std::optional<PivotDateGroup> by;  // none for groupings the model cannot hold
    std::vector<std::string> items;
  };
  struct FieldIn {
    std::optional<GroupIn> group;
    std::string name;
    std::vector<std::string> items;  // labels of the shared items
    std::optional<std::string> formula;
    bool database_field = true;
  };
  struct CacheIn {
    std::string source;
    // The source names a table the import renamed: the parts as read name it by its old name.
    bool renamed_source = false;
    std::vector<FieldIn> fields;
  };

  static constexpr std::size_t max_fields = 16'384;

  // The caches the workbook part's pivotCaches element names, by cache id.
  CachesIn(const El& workbook, std::span<const Rel> workbook_rels);

  std::map<std::uint32_t, std::string> by_id;
  // A refused cache maps to none, so it is refused (and reported) once.
  std::map<std::string, std::optional<CacheIn>> parsed;
  // The cache parts as read, by part name, shared by the tables that share the cache; null when
  // they cannot be kept.
  std::map<std::string, std::shared_ptr<const PivotCacheParts>> as_read;
  std::uint32_t next_id = 1;
};

// The PivotTables of one worksheet part: those the model holds, and the parts of those it cannot
// hold (kept to be written back as they were read).
struct PivotsIn {
  std::vector<PivotTable> tables;
  std::vector<std::shared_ptr<const PivotParts>> kept;
};

// Fails only when a relationships part cannot be read or a part is over the size limit;
// everything else is a warning.
Result<PivotsIn, IoError> read_pivots(read::Import& imp, CachesIn& caches, std::string_view part,
                                     std::string_view sheet_name);

// The caches the workbook part lists that no PivotTable read used (a cube's, whose tables were
// removed), each as read beside the number the workbook gave it; one that cannot be kept as read
// is told.
std::vector<std::pair<std::uint32_t, std::shared_ptr<const PivotParts>>> lone_caches(read::Import& imp,
                                                                                     CachesIn& caches);

// The label of one shared or group item element ("(blank)" for <m/>, General text for numbers).
std::string item_label_el(const El& item, DateSystem sys);

// The pivot parts of one save: filled sheet by sheet, then finished once.
class PivotWriter {
 public:
  struct Pending {
    std::string part;
    pivot::Cache cache;
    std::size_t sheet = 0;
    std::size_t pivot = 0;
    std::uint32_t cache_id = 0;
    // For a table read from a file: its cache definition, written when the table part is, with
    // the id of the records' relationship (none without records).
    std::optional<std::optional<std::string>> later_records_id;
    std::map<std::uint32_t, std::uint32_t> dxfs;  // the parts' differential formats: file index -> this save's
  };
  using NumFmtLookup = std::function<std::optional<std::uint32_t>(std::string_view code)>;

  // Builds the caches of the sheet's PivotTables, stores the cache parts and relates each table
  // to the sheet; a table whose cache cannot be built is left out and named in `left_out`. Tables
  // read from a file that nothing changed, and those the model could not hold, go back as they
  // were read; `dxfs`, the save's differential formats, takes those their parts name (without
  // it, such parts cannot be kept).
  void add_sheet(const Workbook& book, std::size_t sheet, write::Out& out, write::Rels& sheet_rels,
                 std::vector<Style>* dxfs = nullptr);
  // Stores the caches the workbook kept without a PivotTable (`KeptContent::pivot_caches`), after
  // the sheets' own.
  void add_lone_caches(const Workbook& book, write::Out& out);
  // The workbook part's pivotCaches element, relating each cache to the workbook; "" without caches.
  std::string workbook_xml(write::Rels& workbook_rels) const;
  // The number-format codes the value fields use, each once, in first-seen order.
  std::vector<std::string> number_formats(const Workbook& book) const;
  // Stores one pivot table part per queued table.
  void finish(const Workbook& book, write::Out& out, const NumFmtLookup& lookup) &&;

  const std::vector<std::pair<std::uint32_t, std::string>>& caches() const { return caches_; }
  const std::vector<Pending>& pending() const { return pending_; }
  // One line per PivotTable left out of the package, naming it and its sheet, in save order.
  const std::vector<std::string>& left_out() const { return left_out_; }

 private:
  std::vector<std::pair<std::uint32_t, std::string>> caches_;
  // A part saved as it was read, its number-format and differential-format ids changed to this save's.
  struct AsRead {
    std::string part;
    std::string_view content_type;
    std::string text;
    const PivotParts* origin = nullptr;
    std::map<std::uint32_t, std::uint32_t> dxfs;
  };
  // Saves the table as read, under its model name when it has one (a copied sheet's table takes a
  // name of its own), at `location` when given; false when its parts cannot be related as they were.
  bool add_as_read(const PivotParts& parts, std::optional<std::string_view> name, write::Out& out,
                   write::Rels& sheet_rels, std::vector<Style>* dxfs, std::optional<RangeRef> location = std::nullopt);
  // The parts' differential formats taken into the save's list: file index -> this save's.
  static std::map<std::uint32_t, std::uint32_t> dxf_ids(const PivotParts& parts, std::vector<Style>* dxfs);

  std::vector<Pending> pending_;
  std::vector<AsRead> as_read_;
  // The caches written as read, by the parts tables share: one number for every table that
  // shared it in the file.
  std::map<const PivotCacheParts*, std::uint32_t> shared_;
  std::vector<std::string> left_out_;
  std::uint32_t table_count_ = 0;
};

// A digest of the cache parts the table's source data gives; none when it cannot be read.
std::optional<std::uint64_t> pivot_source_digest(const Workbook& book, const PivotTable& table, std::size_t sheet);
// Whether a save writes the table as it was read, with the cache read beside it.
bool pivot_saved_as_read(const Workbook& book, std::size_t sheet, const PivotTable& table);

// The text of one pivotTableDefinition part.
std::string table_xml(const Workbook& book, const PivotTable& table, std::size_t position, const pivot::Cache& cache,
                      std::uint32_t cache_id, const PivotWriter::NumFmtLookup& lookup);

}  // namespace quorvane
