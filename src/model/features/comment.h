// Comment (a note or a threaded comment with replies) and Hyperlink, the two per-cell annotations.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "json/json.h"
#include "model/kept/kept.h"
#include "model/kept_content/content.h"

namespace quorvane {

// What a note said when read: while its author and text stay, a save writes the file's text runs
// (an author line in bold, fonts of its own) instead of plain text.
struct NoteText {
  std::string author;
  std::string text;
  bool operator==(const NoteText&) const = default;
};

// Where a note was when read, shown or hidden: while it stays so, a save draws it with the shape
// its box was drawn with (place, size, look).
struct NotePlace {
  CellRef cell;
  bool visible = false;
  bool operator==(const NotePlace&) const = default;
};

// A note's shape of the drawing as written, with the drawing's relationships it names (a picture
// filling the box), ids as read, and the parts they reach.
struct NoteShape {
  std::string shape;
  std::vector<KeptRel> rels;
  std::vector<KeptPart> parts;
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
  // The note as its file wrote it (model/kept/kept.h): its text element, made self-contained, and its
  // shape in the note drawing.
  Kept<NoteText> kept_text;
  Kept<NotePlace, NoteShape> kept_shape;
  // A thread's ids as read, one per entry read that still stands (its first entry's, then each
  // reply's, in order; empty where the file gave none), beside those entries then (author, text).
  // Other parts name a thread or a reply by them (a document task assigned from it), so each entry
  // keeps its own id while it stands, whatever the thread gains or loses; replies added here come
  // after them and take new ids.
  Kept<std::vector<std::pair<std::string, std::string>>, std::vector<std::string>> kept_ids;

  // The thread as a copy of the one read (a copied sheet, a pasted cell): the ids it was read with
  // stay the original's, and the copy takes new ones, whichever of the two a save writes first.
  void copied() { kept_ids.end(); }

  bool operator==(const Comment&) const = default;
};

struct Hyperlink {
  std::string target;  // an address with "://", "mailto:..." or a place such as "Sheet2!A1"
  std::optional<std::string> tooltip;
  // The text its file gave the link (`display`), beside the target then (model/kept/kept.h): it goes
  // back while the link still leads there.
  Kept<std::string> display;
  // The target is an address outside the workbook whatever it looks like: its file stored it as an
  // external relationship ("hyperlink1", "Ссылка1", a file beside the workbook named without an
  // extension), which a save writes as one again rather than as a place that does not exist. Set
  // only where the target's form does not say so already (a scheme such as "://" or "mailto:", a
  // path with a folder or an extension), so that such links read and write as before; a link made
  // here leaves it false, and its target's form decides.
  bool external = false;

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
