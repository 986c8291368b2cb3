// Comment (a note or a threaded comment with replies) and Hyperlink, the two per-cell annotations.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "json/json.h"
#include "model/preserved.h"

namespace quorvane {

// A note as its file wrote it: while its author and text stay as read, a save writes the file's
// text runs (an author line in bold, fonts of its own) instead of plain text; while it stays in
// its cell, shown or hidden as read, the shape its box was drawn with (place, size, look).
struct CommentAsRead {
  std::string author;
  std::string text;
  std::string xml;    // the note's text element as written, made self-contained; or ""
  std::string shape;  // the note's shape of the drawing, as written; or ""
  CellRef cell;       // the cell the shape is bound to
  bool visible = false;
  // The drawing's relationships the shape names (a picture filling the box), ids as read, and the
  // parts they reach.
  std::vector<PreservedRel> rels;
  std::vector<PreservedPart> parts;
};

// Where a note came from. It is no part of what the comment is.
struct CommentOrigin {
  std::shared_ptr<const CommentAsRead> as_read;
  bool operator==(const CommentOrigin&) const { return true; }
};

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
  CommentOrigin origin;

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
