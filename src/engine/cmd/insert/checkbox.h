// Checkbox cells: TRUE/FALSE cells drawn as checkboxes, and the toggle a click or Space gives.
#pragma once

#include "engine/bus/command.h"

namespace quorvane::cmd::insert {

// Marks the cells of the targets as checkboxes; empty ones become FALSE.
Reply insert_checkbox(Session& s, const Params& p);
// Turns a checkbox cell's value over.
Reply toggle_checkbox(Session& s, const Params& p);

}  // namespace quorvane::cmd::insert
