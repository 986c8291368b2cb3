// JSON form of notes, threaded comments and hyperlinks.
#include "model/features/comment.h"

#include <cstddef>
#include <tuple>

#include "model/features/feature_json.h"

namespace quorvane {
namespace {

using feature_json::table_of;

auto fields(Comment& c) {
  return std::tuple{json::required("author", c.author),     json::required("text", c.text),
                    json::required("replies", c.replies),   json::required("threaded", c.threaded),
                    json::required("resolved", c.resolved), json::required("visible", c.visible),
                    json::defaulted("dates", c.dates, feature_json::OmitEmpty<>{})};
}

// "external" is left out when false, so that a link made here reads and writes as before.
auto fields(Hyperlink& h) {
  return std::tuple{json::required("target", h.target), json::optional("tooltip", h.tooltip),
                    json::defaulted("external", h.external, feature_json::OmitEmpty<>{})};
}

}  // namespace

bool Comment::delete_reply(std::size_t i) {
  if (i >= replies.size()) return false;
  replies.erase(replies.begin() + static_cast<std::ptrdiff_t>(i));
  const std::size_t entry = i + 1;  // the thread's first entry is entry 0
  if (entry < dates.size()) dates.erase(dates.begin() + static_cast<std::ptrdiff_t>(entry));
  kept_ids = kept_ids.rewritten([&](auto& entries, std::vector<std::string>& ids) {
    // A reply added here has no id as read: the ids of those read stay as they are.
    if (entry < ids.size()) {
      ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(entry));
      if (entry < entries.size()) entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(entry));
    }
    return true;
  });
  return true;
}

JsonStatus read_json(JsonReader& r, Comment& out) {
  return feature_json::read_whole(r, "Comment", out, [](Comment& c) { return fields(c); });
}

void write_json(JsonWriter& w, const Comment& c) { feature_json::write_fields(w, fields(table_of(c))); }

Json to_json(const Comment& c) { return feature_json::value_fields(fields(table_of(c))); }

JsonStatus read_json(JsonReader& r, Hyperlink& out) {
  return feature_json::read_whole(r, "Hyperlink", out, [](Hyperlink& h) { return fields(h); });
}

void write_json(JsonWriter& w, const Hyperlink& h) { feature_json::write_fields(w, fields(table_of(h))); }

Json to_json(const Hyperlink& h) { return feature_json::value_fields(fields(table_of(h))); }

}  // namespace quorvane
