// The document's core properties, both ways: what the model holds of them (title, subject,
// author, keywords, description), and the part as read beside it, which holds the rest.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/workbook.h"

namespace quorvane::doc_props {

// The core properties part as a save writes it: the part as read while the model's properties
// are as read; else that part with the model's properties written over it (each one the model
// holds set, added or removed, every other element as read); the model's alone without a part
// read, or when the part read cannot be taken apart.
std::string core_xml(const Workbook& book);

// The core properties part made from the model alone.
std::string core_xml(const DocProps& props);

}  // namespace quorvane::doc_props
