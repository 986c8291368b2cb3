// Preserved: what an XLSX package held that the model does not, carried so a round trip loses nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// One kept XML element as text; `name` says where it goes. On a sheet "pageSetup" holds the
// printer-settings relationship id instead of element text.
struct PreservedXml {
  std::string name;
  std::string xml;
};

// The kept content of one owner: the workbook or one worksheet. Never edited once read.
struct Preserved {
  std::vector<PreservedRel> package_rels;  // workbook only: added to the package's relationships
  std::vector<PreservedRel> rels;          // added to the owner part's relationships
  std::vector<PreservedPart> parts;        // in the order copied
  std::vector<PreservedXml> xml;
  std::optional<PreservedPart> vml;        // worksheets only: the VML drawing without note shapes
  std::shared_ptr<const KeptSlicers> slicers;  // the workbook's caches, or a sheet's parts and shapes

  bool empty() const {
    return package_rels.empty() && rels.empty() && parts.empty() && xml.empty() && !vml && !slicers;
  }
};

}  // namespace quorvane
