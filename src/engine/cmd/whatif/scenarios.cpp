// The scenario commands: add, list, show and delete.
#include "engine/cmd/whatif/handlers.h"
#include "engine/typed/params.h"

namespace quorvane::whatif {
namespace {
Reply later(const Params& p) { return Err{EngineError::unavailable(p.command(), "not implemented yet")}; }
}  // namespace

Reply scenario_manager(Session&, const Params& p) { return later(p); }
Reply scenario_add(Session&, const Params& p) { return later(p); }
Reply scenario_show(Session&, const Params& p) { return later(p); }
Reply scenario_delete(Session&, const Params& p) { return later(p); }
Reply scenario_summary(Session&, const Params& p) { return later(p); }

}  // namespace quorvane::whatif
