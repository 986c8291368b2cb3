// Telling what a dropped part takes with it: the kinds of content reached from its relationships.
#include <deque>
#include <set>

#include "formats/package/io_error.h"
#include "formats/xlsx/sheets/kept_read.h"

namespace quorvane::kept {
namespace {

// Parts followed from one set of relationships: a package of more is told by what the first of
// them reach.
constexpr std::size_t max_told_parts = 4'096;

}  // namespace

std::vector<std::string> reached_kinds(Package& pkg, std::span<const KeptRel> rels) {
  std::set<std::string> kinds;
  std::unordered_set<std::string> seen;
  std::deque<std::string> queue;
  const auto add = [&](const KeptRel& r) {
    kinds.insert(dropped_rel_kind(r.rel_type));
    if (no_part(r) || seen.size() >= max_told_parts) return;
    if (seen.insert(package::normalize(r.target)).second) queue.push_back(r.target);
  };
  for (const KeptRel& r : rels) add(r);
  while (!queue.empty()) {
    const std::string part = std::move(queue.front());
    queue.pop_front();
    if (!pkg.has(part)) continue;
    auto own = raw_rels(pkg, part);
    if (!own) continue;
    for (const KeptRel& r : *own) add(r);
  }
  return {kinds.begin(), kinds.end()};
}

void tell_reached(read::Ctx& ctx, std::span<const KeptRel> rels, const std::string& text,
                  std::initializer_list<std::string_view> also) {
  ctx.warn(text);
  for (const std::string_view kind : also)
    if (!kind.empty()) ctx.report.drop(std::string(kind), text);
  for (std::string& kind : reached_kinds(ctx.pkg, rels)) ctx.report.drop(std::move(kind), text);
}

}  // namespace quorvane::kept
