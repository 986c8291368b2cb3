// SessionState: what commands read and change besides the workbooks' contents: the open
// documents, the preferences, the internal clipboard, the format painter's source, and the
// view, ink and pane settings. The command bus (engine/bus/session.h) stands on it; services
// take this and never the bus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/engine_error.h"
#include "engine/state/document.h"

namespace quorvane {

struct Prefs {
  std::string user_name = "Quorvane User";  // the author of new notes and comments
  std::vector<std::string> custom_words;   // added to the dictionary by the spelling commands
  std::uint32_t new_sheets = 1;            // sheets in a new blank workbook (at most 255 are made)
  bool formula_bar = true;                 // the formula bar is shown
};

// The internal clipboard: what a copy or cut took. It keeps no HTML: that form is only answered.
struct Clipboard {
  std::string text;                // the copied plain text
  std::vector<RangeRef> ranges;    // the ranges of a copy of several ranges; else empty
  WorkbookSnapshot snapshot;       // the source workbook as copied (assembled for several ranges)
  std::size_t sheet = 0;           // the source sheet's index in the snapshot
  RangeRef range;                  // the source range in the snapshot
  RangeRef origin;                 // the first range as the caller gave it, before clipping
  std::uint64_t doc_id = 0;        // the source document's id
  bool cut = false;
};

// What the format painter picked up.
struct PainterSource {
  WorkbookSnapshot wb;
  std::size_t sheet = 0;
  RangeRef range;
  bool sticky = false;
};

// The cell-edit mode a caller is told about; without a window nothing leaves Ready.
enum class Mode : std::uint8_t { Ready, Enter, Edit, Point };
std::string_view mode_text(Mode m);

class SessionState {
 public:
  SessionState() = default;
  SessionState(SessionState&&) = default;
  SessionState& operator=(SessionState&&) = default;
  virtual ~SessionState() = default;
  // Adds a warning to those of the command running now; outside a command it goes nowhere.
  virtual void tell(std::string text) {}

  // A deque, so that adding a document never moves the others under a handler that holds one.
  std::deque<DocState> documents;
  std::size_t active = 0;
  Prefs prefs;
  std::vector<std::size_t> hidden_windows;  // document positions hidden, in the order hidden
  bool rulers_hidden = false;
  std::string ink_tool;
  std::string pen_color;
  float pen_width = 0;
  std::optional<Clipboard> clipboard;
  std::optional<PainterSource> painter;
  bool comments_pane = false;
  bool notes_shown = false;
  Mode mode = Mode::Ready;

  bool has_document() const { return active < documents.size(); }
  // The active document; "no workbook open" without one.
  Result<DocState*, EngineError> doc();
  Result<const DocState*, EngineError> doc() const;
  // A new blank document named Book1, Book2, ... (the first name no unsaved document holds),
  // made active; its position.
  std::size_t new_workbook();
  // Appends the document and makes it active; its position.
  std::size_t add_document(DocState doc);
  // Drops the document; the hidden-window list forgets its position and moves higher ones down.
  void close_document(std::size_t index);
};

}  // namespace quorvane
