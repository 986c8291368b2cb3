// Finding the slots of markup kept beside the model's features, once a sheet is read.
#include "formats/xlsx/kept/kept_features.h"

#include <memory>
#include <string>
#include <unordered_map>

#include "formats/xlsx/kept/kept_slots.h"

namespace quorvane::kept {
namespace {

void find_in(DrawnAsRead& d) {
  if (!d.xml.empty()) d.xml = with_slots_of(std::string(d.xml.markup()), "DrawnAsRead::xml");
}

}  // namespace

void find_feature_slots(Sheet& sheet) {
  for (Shape& s : sheet.shapes)
    if (s.kept) s.kept = s.kept.rewritten([](ShapeInElement&, DrawnAsRead& d) {
      find_in(d);
      return true;
    });
  // A picture's element (`pic`) links no text to a cell: pictures are left as read.
  for (KeptDrawingObject& k : sheet.kept_drawing) find_in(k.element);
  // A group is shared by its sparklines: each found once, and every member given the same one.
  using Group = std::shared_ptr<const SparklineGroupAsRead>;
  std::unordered_map<const SparklineGroupAsRead*, Group> found;
  for (Sparkline& s : sheet.sparklines)
    if (s.kept) s.kept = s.kept.rewritten([&](SparklineLook&, Group& g) {
      if (!g) return true;
      auto [at, fresh] = found.try_emplace(g.get());
      if (fresh) {
        auto next = std::make_shared<SparklineGroupAsRead>(*g);
        next->xml = with_slots_of(std::string(g->xml.markup()), "SparklineGroupAsRead::xml");
        at->second = std::move(next);
      }
      g = at->second;
      return true;
    });
}

}  // namespace quorvane::kept
