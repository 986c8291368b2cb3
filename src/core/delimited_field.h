// One field of delimited text (CSV, tab-separated text, a copied range): quoted only when it must be.
#pragma once

#include <string>
#include <string_view>

namespace quorvane {

// Whether a carriage return alone makes a field quoted. Written files quote it, since their
// readers end a line there; a copied range's text leaves it bare.
enum class LoneCr { Quoted, Bare };

// Appends `text` to `out` as it is, or between double quotes with every inner double quote
// doubled when it holds the delimiter (one byte, or the UTF-8 of one character), a double
// quote, a line feed, or a carriage return unless `cr` says bare.
void append_delimited_field(std::string& out, std::string_view text, std::string_view delimiter,
                            LoneCr cr = LoneCr::Quoted);

}  // namespace quorvane
