// The view command family: frozen panes, the sheet's show and print flags, zoom, the formula
// bar, page layout, headers and footers, and the workbook's theme.
#pragma once

#include <array>
#include <optional>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/command.h"

namespace quorvane::cmd::view {

// The family's rows in registry order.
std::span<const CommandSpec> specs();
// The window and workbook-view rows: view modes, custom views, windows, the ruler and the
// macros list.
std::span<const CommandSpec> window_specs();

// A built-in theme: its name and its twelve colours (0xRRGGBB) in theme-index order.
struct NamedTheme {
  std::string_view name;
  std::array<std::uint32_t, 12> colors;
};
// The seven built-in themes, "Craft" (the colours of a new workbook) first.
std::span<const NamedTheme> themes();
// Exactly twelve usable colours of a list of texts ("#1F77B4", "1f77b4", "##+1F77B4"); other
// texts are passed over. None when the list holds fewer or more.
std::optional<std::array<std::uint32_t, 12>> twelve_colours(const Json* list);

}  // namespace quorvane::cmd::view
