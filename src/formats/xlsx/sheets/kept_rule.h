// The writing half of the kept rule (model/kept/kept.h) for markup the model owns in part: the model's
// attributes merged over an element's attributes as read.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quorvane::kept {

// An attribute text as written (each attribute with a leading space, values escaped) less the
// attributes whose local names are listed; malformed attributes are left out too.
std::string attrs_without(std::string_view attrs, std::initializer_list<std::string_view> names);

// The attributes of an element written from the model over its markup as read: the model's own
// (`model`, as above), then those as read that the model's text does not name and that `dropped`
// does not list (the ones a changed field contradicts, such as a paper's dimensions after a new
// paper, and the ones the model owns but left out for their default), in their order as written.
std::string merge_attrs(std::string_view model, std::string_view as_read,
                        std::initializer_list<std::string_view> dropped = {});

}  // namespace quorvane::kept
