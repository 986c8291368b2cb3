// The what-if family's handlers, one per row of its table.
#pragma once

#include "engine/bus/command.h"

namespace quorvane::cmd::whatif {

Reply goal_seek(Session& s, const Params& p);
Reply data_table(Session& s, const Params& p);
Reply scenario_manager(Session& s, const Params& p);
Reply scenario_add(Session& s, const Params& p);
Reply scenario_show(Session& s, const Params& p);
Reply scenario_delete(Session& s, const Params& p);
Reply scenario_summary(Session& s, const Params& p);

}  // namespace quorvane::cmd::whatif
