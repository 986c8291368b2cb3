// The session's state: its documents as they open and close, and the edit mode's text.
#include "engine/state/session_state.h"

#include <algorithm>
#include <utility>

namespace quorvane {

std::string_view mode_text(Mode m) {
  switch (m) {
    case Mode::Ready: return "Ready";
    case Mode::Enter: return "Enter";
    case Mode::Edit: return "Edit";
    case Mode::Point: return "Point";
  }
  return "Ready";
}

Result<DocState*, EngineError> SessionState::doc() {
  if (!has_document()) return Err{EngineError::no_workbook()};
  return &documents[active];
}

Result<const DocState*, EngineError> SessionState::doc() const {
  if (!has_document()) return Err{EngineError::no_workbook()};
  return &documents[active];
}

std::size_t SessionState::new_workbook() {
  std::string name;
  for (std::uint64_t n = 1;; ++n) {
    name = "Book" + std::to_string(n);
    bool taken = false;
    for (const DocState& d : documents)
      if (!d.path && d.name == name) taken = true;
    if (!taken) break;
  }
  Workbook wb;
  const std::size_t want = std::min<std::size_t>(prefs.new_sheets, 255);
  while (wb.sheets.size() < want) wb.sheets.push_back(std::make_shared<const Sheet>(wb.next_sheet_name()));
  return add_document(DocState(std::move(wb), std::nullopt, std::move(name)));
}

std::size_t SessionState::add_document(DocState d) {
  documents.push_back(std::move(d));
  active = documents.size() - 1;
  return active;
}

void SessionState::close_document(std::size_t index) {
  if (index >= documents.size()) return;
  documents.erase(documents.begin() + static_cast<std::ptrdiff_t>(index));
  // Positions name documents: left alone, they would mark whichever document moved into the
  // closed one's place, or a later one, as hidden.
  std::erase(hidden_windows, index);
  for (std::size_t& at : hidden_windows)
    if (at > index) --at;
  if (active >= documents.size()) active = documents.empty() ? 0 : documents.size() - 1;
}

}  // namespace quorvane
