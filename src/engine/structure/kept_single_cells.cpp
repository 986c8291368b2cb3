// An XML map's single cells kept as read: their own part, held with a slot for each cell
// (`singleXmlCell r`) found once when read. Each cell follows its cell; one whose cell an edit
// deletes goes alone and is named (slot_lists.cpp); the part and its relationship go with the last.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/work_budget.h"
#include "engine/edit/edit.h"
#include "engine/structure/entries.h"
#include "engine/structure/kept_slots.h"
#include "formats/package/package.h"
#include "model/kept_content/content.h"

namespace quorvane::structure::entry {
namespace {

bool single_cells_part(const KeptPart& p) {
  return iequals_ascii(p.content_type, "application/vnd.openxmlformats-officedocument.spreadsheetml.tableSingleCells+xml");
}

}  // namespace

void follow_kept_single_cells(Carry& c) {
  for (std::size_t i = 0; i < c.c.wb.sheets.size(); ++i) {
    const Sheet& now = c.c.wb.sheet(i);
    if (!now.kept || std::none_of(now.kept->parts.begin(), now.kept->parts.end(), single_cells_part)) continue;
    const KeptContent& read = *now.kept;
    std::optional<KeptContent> next;
    for (std::size_t k = 0; k < read.parts.size(); ++k) {
      const KeptPart& part = read.parts[k];
      if (!single_cells_part(part) || part.text.slots().empty() || work::piece(part.text.markup().size())) continue;
      // Each cell that went is named as the list drops it.
      const auto moved = slots_carried(part.text, now.name, c);
      if (moved && moved->markup().data() == part.text.markup().data()) continue;
      if (!next) next = read;
      KeptPart& out = next->parts[k];
      if (moved && !moved->empty()) {
        out.hold(*moved);
        continue;
      }
      // The last of its cells went: nothing of the part is left to write.
      std::erase_if(next->rels, [&](const KeptRel& r) {
        return !r.external && package::normalize(r.target) == package::normalize(part.name);
      });
      out.bytes.reset();
    }
    if (!next) continue;
    std::erase_if(next->parts, [](const KeptPart& p) { return single_cells_part(p) && !p.bytes; });
    if (auto sh = c.c.sheet_mut(i)) (*sh)->kept = std::make_shared<const KeptContent>(std::move(*next));
  }
}

}  // namespace quorvane::structure::entry
