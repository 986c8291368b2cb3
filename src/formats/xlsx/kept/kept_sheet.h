// Writing a worksheet's kept content: its kept parts and relationships, the printer-settings id,
// the kept worksheet elements, and the note drawing merged with a kept VML drawing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/xlsx/sheets/kept_write.h"
#include "formats/xlsx/sheets/sheet_io.h"
#include "model/kept_content/content.h"

namespace quorvane::write {

class SheetKept {
 public:
  // Writes the sheet's kept parts and attaches its kept relationships; called before the page
  // margins are written.
  static SheetKept write(SheetOut& so);
  // The relationship id that pageSetup carries, or none.
  std::optional<std::string> page_setup_id() const;
  // The kept worksheet elements (header and footer drawing, background picture, embedded objects,
  // controls, in schema order), ids renumbered; written right after legacyDrawing.
  std::string elements() const;
  // The sheet's kept elements of that local name (phonetic and calculation settings, custom
  // properties, sort state, smart tags, web publishing items), ids renumbered (kept_settings.cpp).
  std::string as_read(std::string_view element) const;
  // The kept ignored-error marks.
  std::string ignored_errors() const;
  // The kept consolidation sources (dataConsolidate), ids renumbered.
  std::string consolidation() const;
  // The kept custom views (customSheetViews), ids renumbered.
  std::string custom_views() const;
  // The kept entries of the worksheet's extension list, ids renumbered.
  std::string extensions() const;
  // Without comments: the kept VML drawing written alone; its relationship id, or none.
  std::optional<std::string> lone_vml(SheetOut& so);
  // With comments: the note drawing numbered k (merged with a kept drawing), the "comments" and
  // "vmlDrawing" relationships in that order; returns the latter's id.
  std::string note_drawing(SheetOut& so, std::uint32_t k);

  // The note drawing text merged with the kept drawing; the note shapes take their numbers from
  // `blocks`, the first of which is the kept drawing's next free block. `notes` unchanged without
  // a kept drawing.
  std::string notes_vml(std::string_view notes, const std::vector<std::uint32_t>& blocks) const;
  // The first shape-id block free after the kept drawing's shapes, or none when notes cannot be
  // merged into it (no kept drawing, or one without "</xml>").
  std::optional<std::uint32_t> merge_block() const;
  // The relationships part of a written VML drawing.
  static void write_vml_rels(const Renames& renames, const std::vector<KeptRel>& rels, std::string_view vml_name,
                             BookOut& out);

 private:
  Renames renames_;
  IdMap ids_;
  std::shared_ptr<const KeptContent> kept_;
  std::optional<std::string> background_;      // the sheet's kept background, while it holds
  std::optional<std::string> header_footer_;  // the header and footer drawing, while it holds
};

// The note drawing of a sheet's comments: shapes numbered from the first block of `blocks`, 1,023
// to a block, and every block listed in the drawing's idmap. A note drawn as read names the
// drawing's relationships by the ids `fill_ids` gives for its cell.
std::string note_vml(const std::map<CellRef, Comment>& comments, const std::vector<std::uint32_t>& blocks,
                     const std::map<CellRef, IdMap>& fill_ids = {});
// The note's shape as read, when it is written as read: the note is still in its cell, shown or
// hidden as read, and drawn as a note.
const NoteShape* note_as_read(const CellRef& at, const Comment& c);
// The parts the notes drawn as read name (pictures filling them) written, their names added to
// `renames`, and their relationships added to `rels` (the note drawing's, ids as read) once per
// target, each under its id as read unless another took it; returns, per note, its ids as read
// to the ids written.
std::map<CellRef, IdMap> note_fills(SheetOut& so, std::vector<KeptRel>& rels, Renames& renames);
// The shape number of the k-th note (from 0) in those blocks.
std::uint64_t note_shape_number(const std::vector<std::uint32_t>& blocks, std::size_t k);

}  // namespace quorvane::write
