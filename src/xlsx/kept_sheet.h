// Writing a worksheet's kept content: its kept parts and relationships, the printer-settings id,
// the kept worksheet elements, and the note drawing merged with a kept VML drawing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "xlsx/sheet_io.h"

namespace quorvane::write {

class SheetKept {
 public:
  // Writes the sheet's kept parts and attaches its kept relationships; called before the page
  // margins are written.
  static SheetKept write(SheetOut& so);
  // The relationship id that pageSetup carries, or none.
  std::optional<std::string> page_setup_id() const;
  // The kept worksheet elements, ids renumbered; written right after legacyDrawing.
  std::string elements() const;
  // Without comments: the kept VML drawing written alone; its relationship id, or none.
  std::optional<std::string> lone_vml(SheetOut& so);
  // With comments: the note drawing numbered k (merged with a kept drawing), the "comments" and
  // "vmlDrawing" relationships in that order; returns the latter's id.
  std::string note_drawing(SheetOut& so, std::uint32_t k);
};

}  // namespace quorvane::write
