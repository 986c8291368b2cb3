// Lists of cells kept as read, with their slots.
#include "formats/xlsx/kept/kept_lists.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/text.h"
#include "formats/package/xml_splice.h"
#include "formats/xlsx/kept/kept_slots.h"

namespace quorvane::kept {
namespace {

constexpr std::string_view ct_single_cells =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.tableSingleCells+xml";

}  // namespace

// The result is a view into `markup`, so it lasts only as long as that text. For `<?xml
// version="1.0"?><x:scenarios current="0">` the first `<` is passed over because `?` follows it,
// the name read is `x:scenarios`, and `scenarios` is returned.
std::string_view list_element(std::string_view markup) {
  std::size_t open = markup.find('<');
  // A part's declaration and comments come before its element.
  while (open != std::string_view::npos && open + 1 < markup.size() && (markup[open + 1] == '?' || markup[open + 1] == '!'))
    open = markup.find('<', open + 1);
  // Text with no element gives an empty name, which `cell_list_field` answers with no field.
  if (open == std::string_view::npos) return {};
  std::size_t end = markup.find_first_of(" \t\r\n/>", open + 1);
  if (end == std::string_view::npos) end = markup.size();
  std::string_view qname = markup.substr(open + 1, end - open - 1);
  if (const std::size_t colon = qname.find(':'); colon != std::string_view::npos) qname.remove_prefix(colon + 1);
  return qname;
}

// The views returned are of literals and outlive the argument. A list without a line here is kept
// by `cell_list_with_slots` without slots.
std::string_view cell_list_field(std::string_view local) {
  if (local == "scenarios") return "KeptContent::scenarios";
  if (local == "dataConsolidate") return "KeptContent::data_consolidate";
  if (local == "cellWatches") return "KeptContent::cell_watches";
  if (local == "singleXmlCells") return "KeptContent::parts";
  if (local == "webPublishItems") return "KeptCells::web_publish_items";
  return {};
}

KeptText cell_list_with_slots(std::string markup) {
  const std::string_view local = list_element(markup);
  const std::string_view field = cell_list_field(local);
  if (field.empty()) return KeptText(std::move(markup));
  KeptText item = with_slots_of(std::move(markup), field);
  if (local != "dataConsolidate" || item.slots().empty()) return item;
  // Where the sources in another workbook lie: their slots are left out.
  const auto spans = xml::Spans::parse(item.markup());
  // Unparsed markup cannot show which sources lie elsewhere, so every slot is given up rather than
  // some wrongly kept.
  if (!spans) return KeptText(std::string(item.markup()));
  std::vector<std::pair<std::size_t, std::size_t>> elsewhere;
  if (const auto list = spans->child(spans->root(), "dataRefs"))
    for (const xml::Spans::Id d : spans->kids(*list, "dataRef"))
      if (spans->attr(d, "id")) elsewhere.emplace_back(spans->at(d).begin, spans->at(d).end);
  if (elsewhere.empty()) return item;
  std::vector<KeptSlot> here;
  // Each range is half open: a `dataRef` over bytes 40 to 90 takes out slots at 40 through 89 and
  // leaves one at 90.
  for (const KeptSlot& slot : item.slots())
    if (std::none_of(elsewhere.begin(), elsewhere.end(),
                     [&](const auto& e) { return slot.at >= e.first && slot.at < e.second; }))
      here.push_back(slot);
  // The markup is copied unchanged, so the positions of the remaining slots still hold.
  return KeptText(std::string(item.markup()), std::move(here));
}

void hold_single_cells(KeptContent& k) {
  // Parts without bytes are passed over, and the content type is matched whatever its ASCII case.
  for (KeptPart& p : k.parts)
    if (p.bytes && iequals_ascii(p.content_type, ct_single_cells)) p.hold(cell_list_with_slots(*p.bytes));
}

}  // namespace quorvane::kept
