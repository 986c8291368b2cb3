// Notes and threaded comments between the model and a worksheet's comment parts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <set>
#include <vector>

#include "formats/package/xml.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace quorvane::comments_part {

using ThreadIds = std::map<CellRef, std::vector<std::string>>;

// "{SSSSSSSS-0000-4000-8001-NNNNNNNNNNNN}" from the sheet's position and a per-sheet serial.
std::string thread_id(std::uint64_t sheet_index, std::uint64_t serial);
// The identifiers of every thread of the sheet in cell order: the comment's, then its replies'.
// With `taken` (the ids of the whole save so far, which this adds to), each entry read from a file
// keeps its id as read while it stands and no thread written before took it: other parts name the
// thread or the reply by it. A thread whose first id went to another (a copy written first) takes
// new ids throughout. A new id is none of `taken` nor of `reserved` (every id kept anywhere in the
// workbook, `kept_thread_ids`), so it never names an entry another part means.
ThreadIds thread_ids(std::uint64_t sheet_index, const Sheet& sheet, std::set<std::string>* taken = nullptr,
                     const std::set<std::string>* reserved = nullptr);
// Every id a new entry must not take: those a thread of the workbook was read with and still
// holds, and those the document tasks kept as read name (`task_named_ids`), whose entries may be
// gone.
std::set<std::string> kept_thread_ids(const Workbook& book);

// One comments part into the sheet's comments; `text` is the part as written (empty when it is
// not at hand), whose notes keep their runs while they stay as read.
void read_notes(const El& root, Sheet& sheet, std::string_view text = {});
// One threaded-comments part; `persons` maps person ids to display names.
void read_threads(const El& root, const std::map<std::string, std::string>& persons, Sheet& sheet);
// Marks the notes that a note drawing shows permanently.
void read_note_visibility(const El& root, Sheet& sheet);
// What a note's shape names beyond itself: the drawing's relationships of those ids and the parts
// they reach; none when they cannot be kept.
struct NoteRels {
  std::vector<KeptRel> rels;
  std::vector<KeptPart> parts;
};
using KeepNoteRels = std::function<std::optional<NoteRels>(const std::vector<std::string>& ids)>;
// Keeps with each note the shape a note drawing, read as text, draws its box with, and what
// `keep` gives for the relationships it names (a picture filling it); a shape naming
// relationships that cannot be kept is not kept.
void read_note_shapes(std::string_view vml, Sheet& sheet, const KeepNoteRels& keep = {});

// Whether a date text may be written as a threaded comment's dT.
bool iso_shaped(std::string_view date);
std::string comments_xml(const Sheet& sheet, const ThreadIds& ids);
// `persons` is the package's person list, which receives new authors.
std::string threaded_xml(const Sheet& sheet, const ThreadIds& ids, std::vector<std::string>& persons);

}  // namespace quorvane::comments_part
