// The command ids nearest to one that names none, offered with the refusal.
#include "engine/bus/nearest_ids.h"

#include <algorithm>
#include <cstddef>
#include <tuple>

#include "core/text.h"

namespace quorvane {

namespace {

// Edits (insert, delete, replace) from a to b, in two rows of the usual table.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> prev(b.size() + 1), cur(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    cur[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j)
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

}  // namespace

std::vector<std::string> nearest_ids(std::string_view wanted, std::span<const std::string_view> ids) {
  // An id past any real one's length is no typing slip; the work stays small whatever is sent.
  if (wanted.empty() || wanted.size() > 64) return {};
  const std::string key = ascii_lower(wanted);
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= key.size();) {
    const std::size_t dot = std::min(key.find('.', at), key.size());
    if (dot - at >= 3) parts.push_back(key.substr(at, dot - at));
    at = dot + 1;
  }
  const std::size_t allowed = std::max<std::size_t>(2, key.size() / 4);
  std::vector<std::tuple<std::size_t, std::string_view>> found;  // (rank, id): 0 for every part held
  for (std::string_view id : ids) {
    const std::string low = ascii_lower(id);
    const bool holds_parts = parts.size() >= 2 && std::all_of(parts.begin(), parts.end(), [&](const std::string& p) {
                               return low.find(p) != std::string::npos;
                             });
    if (holds_parts) {
      found.emplace_back(0, id);
      continue;
    }
    const std::size_t d = edit_distance(key, low);
    if (d <= allowed) found.emplace_back(d, id);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (std::size_t i = 0; i < found.size() && i < 3; ++i) out.emplace_back(std::get<1>(found[i]));
  return out;
}

}  // namespace quorvane
