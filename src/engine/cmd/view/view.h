// The view command family: frozen panes, the sheet's show flags, zoom, the formula bar, view
// modes, windows and custom views.
#pragma once

#include <array>
#include <optional>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/bus/command.h"

namespace quorvane::cmd::view {

// The family's rows in registry order.
std::span<const CommandSpec> specs();
// The window and workbook-view rows: view modes, custom views, windows, the ruler and the
// macros list.
std::span<const CommandSpec> window_specs();

}  // namespace quorvane::cmd::view
