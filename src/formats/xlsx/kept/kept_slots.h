// The slots of a piece of kept markup, found once when it is read (model/kept/slots.h).
#pragma once

#include <span>
#include <string>

#include "model/kept/slots.h"

namespace quorvane::kept {

// A slot's value as plain text: the character and entity references it was written with resolved.
std::string slot_plain(std::string_view written);

// The markup beside every slot its rules find in it, in document order: unprefixed attributes by
// name, elements by namespace and local name whatever prefix or default declaration named them
// (the piece stands in a part whose default namespace is the main one).
KeptText with_slots(std::string markup, std::span<const SlotRule> rules);

// The same, with the rules a kept field declares ("KeptCells::ignored_errors").
KeptText with_slots_of(std::string markup, std::string_view field);

// Kept markup whose formulas (`xm:f`, `formula`, `formula1`, `formula2`) name a table the import
// renamed, with each such formula written anew under the new name; the markup as it was when none
// does. Read while the import's renames are in force (`ReadTableRenames`).
std::string with_read_table_names(std::string markup);

}  // namespace quorvane::kept
