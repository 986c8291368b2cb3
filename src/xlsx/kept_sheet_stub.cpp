// Placeholders until kept content is written back.
#include "xlsx/kept_sheet.h"

namespace quorvane::write {
// Keeps no content: the members return empty results, except note_drawing, which adds two
// relationships to the sheet.
SheetKept SheetKept::write(SheetOut&) { return {}; }
std::optional<std::string> SheetKept::page_setup_id() const { return std::nullopt; }
std::string SheetKept::elements() const { return {}; }
std::optional<std::string> SheetKept::lone_vml(SheetOut&) { return std::nullopt; }
std::string SheetKept::note_drawing(SheetOut& so, std::uint32_t k) {
  // For k = 1 the targets are ../comments1.xml and ../drawings/vmlDrawing1.vml.
  const std::string n = std::to_string(k);
  so.rels.add("comments", "../comments" + n + ".xml");
  return so.rels.add("vmlDrawing", "../drawings/vmlDrawing" + n + ".vml");
}
}  // namespace quorvane::write
