// Writing kept package content back: part names that cannot clash, the kept parts with their own
// relationships, the owners' relationships to them and the kept elements with renumbered ids.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "formats/package/write_out.h"
#include "model/kept_content/content.h"

namespace quorvane {

struct BookOut;

namespace write {

// The keeping state of one save.
struct KeptOut {
  struct PendingRel {
    std::string type;
    std::string target;
    bool external = false;
  };
  std::vector<PendingRel> package_rels;  // added to "_rels/.rels" at the end of the save
  std::set<std::string> used;            // lower-cased part names claimed so far
  std::uint32_t counter = 0;             // the number of the last new name
  // The shape-id blocks taken in this save: every kept drawing's (its shapes' numbers), found
  // once at the first note drawing, then each block given to a note drawing, so that no two
  // drawings of the workbook share one.
  std::set<std::uint32_t> vml_blocks;
  bool vml_blocks_found = false;
  std::uint32_t note_blocks = 0;  // the last extra shape-id block given to a note drawing

  // The name to write a kept part under; recorded as used.
  std::string claim(std::string_view wanted);
};

// Normalised kept part name -> name written; relationship id as read -> id written.
using Renames = std::map<std::string, std::string>;
using IdMap = std::map<std::string, std::string>;

Renames write_parts(BookOut& out, const std::vector<KeptPart>& parts);
std::string part_rels_xml(const std::vector<KeptRel>& rels, const Renames& renames);
std::optional<std::string> rel_target(const KeptRel& rel, const Renames& renames);
IdMap attach(Rels& owner, const std::vector<KeptRel>& rels, const Renames& renames);
std::optional<std::string> remap(std::string_view xml, const IdMap& ids);

// The workbook part's kept text, ids renumbered: what goes right after </sheets> (the links to
// other workbooks) and the kept entries of its extension list; and the styles part's kept
// entries with the relationships they name.
struct KeptBookText {
  std::string after_sheets;
  std::string extensions;
  std::string styles_extensions;
  Rels styles_rels;
};
// The workbook's kept parts and relationships written; returns its kept text.
KeptBookText write_workbook(const KeptContent* kept, Rels& wb_rels, BookOut& out);
// Adds the pending package relationships, after the ones the writer makes itself.
void write_package_rels(Rels& pkg_rels, BookOut& out);

}  // namespace write
}  // namespace quorvane
