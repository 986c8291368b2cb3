// Comment (a note or a threaded comment with replies) and Hyperlink, the two per-cell annotations.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"

namespace quorvane {

struct Comment {
  std::string author;
  std::string text;
  std::vector<std::pair<std::string, std::string>> replies;  // (author, text), in order added
  bool threaded = false;
  bool resolved = false;
  bool visible = false;
  // ISO 8601 date-time texts as a file gave them: the first entry's, then the replies'. Kept as
  // text; may be shorter than the thread.
  std::vector<std::string> dates;

  bool operator==(const Comment&) const = default;
};

struct Hyperlink {
  std::string target;  // an address with "://", "mailto:..." or a place such as "Sheet2!A1"
  std::optional<std::string> tooltip;

  bool operator==(const Hyperlink&) const = default;
};

// "dates" is left out when empty and reads as empty when missing.
JsonStatus read_json(JsonReader& r, Comment& out);
void write_json(JsonWriter& w, const Comment& c);
Json to_json(const Comment& c);

JsonStatus read_json(JsonReader& r, Hyperlink& out);
void write_json(JsonWriter& w, const Hyperlink& h);
Json to_json(const Hyperlink& h);

}  // namespace quorvane
