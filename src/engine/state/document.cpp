// One open document: how it starts, its title, and switching its active sheet.
#include "engine/state/document.h"

#include <atomic>
#include <filesystem>

namespace quorvane {
namespace {

// Ids stay unique over every document of the process, closed ones included: a clipboard or an
// undo snapshot names its document by id and must never find another one under it.
std::atomic<std::uint64_t> next_uid{1};

}  // namespace

DocState::DocState(Workbook book, std::optional<std::string> path_, std::string name_,
                   std::unique_ptr<CalcPort> calc_)
    : calc(std::move(calc_)), name(std::move(name_)), path(std::move(path_)) {
  calc->recalc_all(book);
  CellRef at;
  if (book.active_sheet < book.sheets.size()) at = book.sheet(book.active_sheet).view.active;
  selection = Selection::at(at);
  wb = std::make_shared<const Workbook>(std::move(book));
  saved = wb;
  uid = next_uid.fetch_add(1);
}

std::string DocState::display_title() const {
  if (path) {
    std::filesystem::path p(*path);
    if (p.has_filename()) return p.filename().string();
  }
  return name;
}

void DocState::wb_switch_sheet(std::size_t index) {
  if (index >= wb->sheets.size() || index == wb->active_sheet) return;
  if (sheet_selections.size() < wb->sheets.size()) sheet_selections.resize(wb->sheets.size());
  if (wb->active_sheet < sheet_selections.size()) sheet_selections[wb->active_sheet] = selection;
  const bool clean = !dirty();
  auto copy = std::make_shared<Workbook>(*wb);
  copy->active_sheet = index;
  wb = std::move(copy);
  if (clean) saved = wb;
  selection = sheet_selections[index];
}

}  // namespace quorvane
