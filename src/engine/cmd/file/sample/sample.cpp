// The sample framework: the names, the titles, the private session and how a step is run.
#include "engine/cmd/file/sample/sample.h"

#include <utility>

#include "engine/bus/session.h"

namespace quorvane::sample {
namespace {

struct Known {
  std::string_view name;
  std::string_view sheet;
  std::string_view title;
  bool (*script)(Steps&);
};

constexpr Known known[] = {
    {"budget", "Budget", "Household Budget", budget},
    {"sales", "Sales", "Quarterly Sales Dashboard", sales},
    {"grades", "Grades", "Gradebook", grades},
};

// Names match byte for byte: nothing trims or folds them.
const Known* find(std::string_view name) {
  for (const Known& k : known)
    if (k.name == name) return &k;
  return nullptr;
}

}  // namespace

std::string_view title(std::string_view name) {
  const Known* k = find(name);
  return k ? k->title : "Sample";
}

bool Steps::run(std::string_view id, Json params) {
  auto r = s.execute(id, std::move(params));
  if (r) return true;
  if (failures) failures->push_back(std::string(id) + " failed: " + r.error().text());
  return false;
}

std::optional<Workbook> build(std::string_view name, std::vector<std::string>* failures) {
  const Known* k = find(name);
  if (!k) return std::nullopt;
  // A private session with the default preferences, so that the note's author and every other
  // preference is the same whoever builds the sample; it is dropped with its history at the end.
  Session s;
  Workbook wb;  // one empty sheet with the default styles and theme
  if (wb.sheets.empty()) wb.sheets.push_back(Workbook::share(Sheet(std::string(k->sheet))));
  wb.sheet_mut(0)->name = std::string(k->sheet);
  s.add_document(DocState(std::move(wb), std::nullopt, std::string(k->title)));
  Steps steps{s, failures};
  // Every step runs even after a failure, so all failures are known; the result needs all of them.
  if (!k->script(steps) || !s.has_document()) return std::nullopt;
  Workbook out = *s.documents[s.active].wb;
  out.active_sheet = 0;
  if (!out.sheets.empty()) out.sheet_mut(0)->view.active = CellRef{0, 0};
  return out;
}

}  // namespace quorvane::sample
