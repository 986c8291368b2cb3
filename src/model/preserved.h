// Preserved: what an XLSX package held that the model does not, carried so a round trip loses nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/kept.h"

namespace quorvane {

// Slicers and timelines as a file held them: defined by the file-format layer.
struct KeptSlicers;

// One relationship as the file stated it. `target` is a resolved part name for an internal
// relationship and the target exactly as written for an external one.
struct PreservedRel {
  std::string id;
  std::string rel_type;
  std::string target;
  bool external = false;
  bool operator==(const PreservedRel&) const = default;
};

// One package part copied byte for byte, with its own relationships (ids as read).
struct PreservedPart {
  std::string name;  // as resolved from the relationship that reached it, letter case as written
  std::string content_type;
  std::vector<PreservedRel> rels;
  std::shared_ptr<const std::string> bytes;  // shared, so copies of the workbook never copy them
};

// One kept XML element as text; `name` says where it goes.
struct PreservedXml {
  std::string name;
  std::string xml;
};

// The active sheet the model made of the tab a file showed.
struct ActiveSheetAsRead {
  std::size_t sheet = 0;
  std::size_t count = 0;  // the number of sheets
  std::string name;
  bool operator==(const ActiveSheetAsRead&) const = default;
};

// The workbook's first window as its file set it.
struct KeptWindow {
  std::string attrs;  // the settings the model does not hold (scroll bars, tab bar, place, size), as written
  std::optional<std::uint32_t> first_sheet;  // the first tab the tab bar shows
  // The tab shown where the model cannot show it, while the model's active sheet is still the one
  // it made of it: a chart sheet (by its index among the workbook's chart sheets) or a sheet not
  // shown (none).
  Kept<ActiveSheetAsRead, std::optional<std::size_t>> active_tab;
};

// The kept content of one owner: the workbook or one worksheet. Never edited once read.
struct Preserved {
  std::vector<PreservedRel> package_rels;  // workbook only: added to the package's relationships
  std::vector<PreservedRel> rels;          // added to the owner part's relationships
  std::vector<PreservedPart> parts;        // in the order copied
  // Elements kept as text by name; the one place where an edit of the owner's cells may rewrite
  // them (ignored errors, extension-list entries, validations kept as written).
  std::vector<PreservedXml> xml;
  std::optional<std::string> printer_settings;  // worksheets only: the page setup's relationship id as read
  std::optional<KeptWindow> window;            // workbook only
  std::optional<PreservedPart> vml;        // worksheets only: the VML drawing without note shapes
  std::shared_ptr<const KeptSlicers> slicers;  // the workbook's caches, or a sheet's parts and shapes

  bool empty() const {
    return package_rels.empty() && rels.empty() && parts.empty() && xml.empty() && !vml && !slicers &&
           !printer_settings && !window;
  }
};

}  // namespace quorvane
