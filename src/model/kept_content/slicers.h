// Slicers and timelines as a file held them: the model keeps them whole, and the XLSX layer reads
// and writes them (formats/xlsx/slicers/), dropping what no longer filters anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

// The slicers and timelines of one owner as read: the workbook holds the caches, a sheet its
// slicer and timeline parts and their shapes.
struct KeptSlicers {
  // What a part or cache is, and so which extension list names it: slicers of PivotTables,
  // slicers of tables, or timelines.
  enum class List : std::uint8_t { Slicers, TableSlicers, Timelines };

  struct Cache {
    List list = List::Slicers;
    std::string name;  // by which slicers name it; the workbook also holds a defined name of it
    std::string xml;   // the part as written
    std::vector<std::uint32_t> pivots;   // the ids of the PivotTables it filters
    std::optional<std::uint32_t> table;  // the id of the table it filters
    std::string column;                  // that table's column
  };
  struct Part {
    List list = List::Slicers;
    std::string xml;  // the part as written
  };
  // A drawing anchor showing one slicer or timeline, made self-contained.
  struct Shape {
    std::string name;
    bool timeline = false;
    std::string xml;
  };

  std::vector<Cache> caches;
  std::vector<Part> parts;
  std::vector<Shape> shapes;
};

}  // namespace quorvane
