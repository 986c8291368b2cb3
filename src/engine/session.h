// Session and DocState: the engine's one mutable root, its open documents, and the command bus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/calc_port.h"
#include "engine/command.h"
#include "engine/engine_error.h"
#include "engine/selection.h"
#include "json/json.h"
#include "model/workbook.h"

namespace quorvane {

using WorkbookSnapshot = std::shared_ptr<const Workbook>;

struct Prefs {
  std::string user_name = "Quorvane User";
  std::string font_name = "Calibri";
  std::vector<std::string> custom_words;
  std::uint32_t new_sheets = 1;
  float font_size = 11.0f;
  bool show_status_bar = true;   // kept for the desktop application; no command reads it
  bool show_full_screen = false;  // likewise
  bool formula_bar = true;
};

// A request from a command to a user interface; only execute_headless reads the queue.
struct UiRequest {
  struct Dialog {
    std::string name;
    Json params;
  };
  struct Notice {
    std::string text;
  };
  struct BeginEdit {
    std::optional<std::string> text;
  };
  std::variant<Dialog, Notice, BeginEdit> v;
};

// One undo or redo step: the command's label and the state from before it.
struct HistoryEntry {
  std::string label;
  Selection selection;
  WorkbookSnapshot wb;
  // What the snapshot keeps alive beyond the state after it (engine/history_bytes.h).
  std::uint64_t bytes = 0;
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

struct PainterSource {
  WorkbookSnapshot wb;
  std::size_t sheet = 0;
  RangeRef range;
  bool sticky = false;
};

struct JournalEntry {
  std::string id;
  Json params;
};

enum class Mode : std::uint8_t { Ready, Enter, Edit, Point };
std::string_view mode_text(Mode m);

namespace names {
class NameUses;
}

class DocState {
 public:
  // A new document: the workbook recalculated in full and held as both the current and the
  // last-saved snapshot, the selection at the active sheet's stored active cell.
  DocState(Workbook wb, std::optional<std::string> path, std::string name,
           std::unique_ptr<CalcPort> calc = make_calc());

  std::unique_ptr<CalcPort> calc;
  Selection selection;
  std::vector<HistoryEntry> undo;  // oldest first, at most max_undo
  std::vector<HistoryEntry> redo;
  std::string name;
  std::vector<Selection> sheet_selections;
  std::vector<std::pair<std::string, std::string>> unlocked_ranges;  // (sheet name, range title)
  std::optional<std::string> path;
  WorkbookSnapshot wb;
  WorkbookSnapshot saved;
  std::uint64_t edit_count = 1;
  std::uint64_t uid = 0;
  // Which formulas mention each name, per sheet, worked out when a name changes (made then).
  std::shared_ptr<names::NameUses> name_uses;

  static constexpr std::size_t max_undo = 100;

  bool dirty() const { return wb != saved; }
  // The file name of the path when it has one, else the name.
  std::string display_title() const;
  // Makes another sheet active, keeping each sheet's selection; never makes a clean document dirty.
  void wb_switch_sheet(std::size_t index);
};

class Session {
 public:
  // An empty session over the process-wide command registry.
  Session();
  // A session over another registry, which must outlive it (tests build their own).
  explicit Session(const CommandRegistry& registry);

  // A deque, so that adding a document never moves the others under a handler that holds one.
  std::deque<DocState> documents;
  std::size_t active = 0;
  Prefs prefs;
  std::vector<JournalEntry> journal;
  std::vector<UiRequest> requests;
  std::vector<std::size_t> hidden_windows;  // document positions hidden, in the order hidden
  bool rulers_hidden = false;
  std::string ink_tool;
  std::string pen_color;
  float pen_width = 0;
  std::optional<Clipboard> clipboard;
  std::optional<PainterSource> painter;
  std::optional<std::size_t> recording;  // journal position where recording started
  bool comments_pane = false;
  bool notes_shown = false;
  Mode mode = Mode::Ready;

  // Past journal_limit entries the oldest journal_trim are dropped.
  static constexpr std::size_t journal_limit = 10'000;
  static constexpr std::size_t journal_trim = 5'000;

  // Runs one command: lookup, availability, handler, journal and undo step.
  Result<Json, EngineError> execute(std::string_view id, Json params);
  // The same for callers without a user interface: queued requests are dropped, and a command
  // that asked for the open or save-as dialog fails for want of a path.
  Result<Json, EngineError> execute_headless(std::string_view id, Json params);

  bool has_document() const { return active < documents.size(); }
  Result<DocState*, EngineError> doc();
  Result<const DocState*, EngineError> doc() const;
  std::size_t new_workbook();
  std::size_t add_document(DocState doc);
  // Drops the document; the hidden-window list forgets its position and moves higher ones down.
  void close_document(std::size_t index);
  std::vector<CommandInfo> commands() const;
  const CommandRegistry& registry() const { return *registry_; }

 private:
  const CommandRegistry* registry_;
};

// The journal's copy of a command's parameters: every key named "password" or ending in
// "Password" is left out, at any depth.
Json journal_params(const Json& params);

// The undo label of a command label: trailing ellipses removed.
std::string undo_label(std::string_view label);

}  // namespace quorvane
