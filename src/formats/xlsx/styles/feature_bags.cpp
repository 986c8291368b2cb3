// Checkbox cell formats: decoding the bag chain of a file and the fixed texts written for them.
#include "formats/xlsx/styles/feature_bags.h"

#include <cstddef>
#include <optional>

#include "core/text.h"
#include "formats/package/ooxml_names.h"

namespace quorvane::feature_bags {
namespace {

// Shared by xf_is_checkbox and checkbox_xf_ext, so the extension written here is one the reader
// recognises.
constexpr std::string_view xf_ext_uri = "{C7286773-470A-42A8-94C5-96B5CB345126}";
// Caps the flags built from one file; a cell format pointing past the cap reads as no checkbox.
constexpr std::size_t max_complements = 100'000;

// The bag named by a bagId text, when it exists and has the given type.
const El* bag_ref(std::string_view text, const std::vector<const El*>& bags, std::string_view type) {
  const auto n = xml::parse_u32(text);
  // An unparsable or out-of-range id gives null, which callers take as a broken link, not an
  // error.
  if (!n || *n >= bags.size()) return nullptr;
  const El* bag = bags[*n];
  return bag->attr("type") == type ? bag : nullptr;
}

const El* keyed_bag_id(const El& bag, std::string_view key) {
  for (const El& c : bag.kids("bagId"))
    if (c.attr("k") == key) return &c;
  return nullptr;
}

}  // namespace

std::vector<bool> checkbox_complements(const El& root) {
  std::vector<const El*> bags;
  // Bag ids are positions among all bags of the root, so bags of other types must be collected
  // too.
  for (const El& b : root.kids("bag")) bags.push_back(&b);
  const El* list = nullptr;
  for (const El* b : bags)
    if (b->attr("type") == "XFComplements") {
      list = b;
      break;
    }
  if (!list) return {};
  const El* mapped = nullptr;
  for (const El& a : list->kids("a"))
    if (a.attr("k") == "MappedFeaturePropertyBags") {
      mapped = &a;
      break;
    }
  if (!mapped) return {};
  std::vector<bool> flags;
  for (const El& id : mapped->kids("bagId")) {
    if (flags.size() >= max_complements) break;
    bool ok = false;
    if (const El* comp = bag_ref(id.text, bags, "XFComplement")) {
      const El* to_controls = keyed_bag_id(*comp, "XFControls");
      if (const El* controls = to_controls ? bag_ref(to_controls->text, bags, "XFControls") : nullptr) {
        const El* to_box = keyed_bag_id(*controls, "CellControl");
        ok = to_box && bag_ref(to_box->text, bags, "Checkbox");
      }
    }
    // A broken chain still pushes false: xf_is_checkbox looks flags up by position, and skipping
    // an entry would shift all later ones.
    flags.push_back(ok);
  }
  return flags;
}

bool xf_is_checkbox(const El& xf, const std::vector<bool>& flags) {
  const El* ext_list = xf.child("extLst");
  if (!ext_list) return false;
  for (const El& ext : ext_list->kids("ext")) {
    const auto uri = ext.attr("uri");
    // The GUID may be written in either letter case.
    if (!uri || !iequals_ascii(*uri, xf_ext_uri)) continue;
    const El* comp = ext.child("xfComplement");
    if (!comp) continue;
    const auto i = comp->attr_u32("i");
    // A missing or out-of-range index does not end the search; a later ext may still match.
    if (i && *i < flags.size() && flags[*i]) return true;
  }
  return false;
}

// Bag order matters, as each bagId is a position: XFComplements lists bag 2, which points to 1,
// which points to the Checkbox at 0. Read back, this gives the single flag true.
std::string checkbox_part() {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<FeaturePropertyBags xmlns=\"";
  s += names::ns_feature_bags;
  s += "\" count=\"4\"><bag type=\"Checkbox\"/><bag type=\"XFControls\"><bagId k=\"CellControl\">0</bagId></bag>"
       "<bag type=\"XFComplement\"><bagId k=\"XFControls\">1</bagId></bag><bag type=\"XFComplements\">"
       "<a k=\"MappedFeaturePropertyBags\"><bagId>2</bagId></a></bag></FeaturePropertyBags>";
  return s;
}

// The index 0 is the first entry of the mapped list in checkbox_part, not bag 0.
std::string checkbox_xf_ext() {
  std::string s = "<extLst><ext uri=\"";
  s += xf_ext_uri;
  s += "\" xmlns:xfpb=\"";
  s += names::ns_feature_bags;
  s += "\"><xfpb:xfComplement i=\"0\"/></ext></extLst>";
  return s;
}

}  // namespace quorvane::feature_bags
