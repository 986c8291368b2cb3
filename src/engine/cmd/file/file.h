// The file command family: creating, opening, saving, encoding, closing and switching documents.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/bus/command.h"

namespace quorvane::cmd::file {

// The family's rows in registry order.
std::span<const CommandSpec> specs();

// The last path component ("/" and "\" both separate); empty when there is none.
std::string_view last_component(std::string_view path);
// The last component without its last extension; a component whose only "." leads it, and "..",
// stay whole.
std::string_view file_stem(std::string_view path);
// The text of the warnings a user is shown after an import, or empty when there is none to show:
// the first five joined by blank lines, then a count of the rest.
std::string warnings_notice(std::span<const std::string> warnings);

}  // namespace quorvane::cmd::file
