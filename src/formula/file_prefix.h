// The prefixes files give function names: "_xlfn." before the functions of later versions (two
// of them "_xlfn._xlws."), which a reader that knows the function drops; before any other name the
// formula language keeps the prefix as the file wrote it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvane {

// The prefixed file spelling of a function name in any ASCII case ("_xlfn.XLOOKUP",
// "_xlfn._xlws.SORT"), or none when files write the function bare.
std::optional<std::string> file_function_name(std::string_view name);

// The names files write behind "_xlfn.", in upper case; the two written "_xlfn._xlws." are
// listed as "_xlws.FILTER" and "_xlws.SORT".
std::span<const std::string_view> file_prefixed_functions();

// How a function name stored with a file prefix kept ("_XLFN.DISPIMG") is shown: the prefix as
// files write it, in small letters ("_xlfn.DISPIMG"). Any other name is returned as it is.
std::string display_function_name(std::string_view name);

}  // namespace quorvane
