// The edit wrapper with the table header upkeep.
#include "engine/structure/edit_wrapper.h"

#include <string>
#include <vector>

#include "core/work_budget.h"
#include "engine/edit/table_headers.h"
#include "engine/state/session_state.h"
#include "engine/structure/carry.h"

namespace quorvane::structure {

void header_upkeep(edit::Ctx& c) { table_columns_renamed(c, tables::sync_headers(c)); }

Result<void, EngineError> edit_with(SessionState& s, const edit::EditFn& f) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  std::vector<std::string> told;
  auto done = edit::commit_with(**d, [&](edit::Ctx& c) -> Result<void, EngineError> {
    auto r = f(c);
    // A stopped edit is dropped whole (the commit says so): nothing more is made of it.
    const bool go_on = r && !work::stopped();
    if (go_on) header_upkeep(c);
    if (go_on) edit::cut_long_texts(c);
    told = std::move(c.told);
    return r;
  });
  if (done)
    for (std::string& t : told) s.tell(std::move(t));
  return done;
}

}  // namespace quorvane::structure
