// Formatted runs of string items, kept as the file wrote them: cells hold plain text, so the runs
// travel beside them, tied to the very text object the file's item gave its cells. A cell keeps
// its runs while it holds that text (a copy of the cell too); an edit gives it a new text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/xml.h"
#include "formats/xml_node.h"

namespace quorvane {

// Each formatted text with the XML inside its string item: the runs, their properties, readings.
using TextRuns = std::vector<std::pair<std::shared_ptr<const std::string>, std::string>>;

// The content of a string item (`si`, or a cell's `is`) that has formatted runs, as XML a new `si`
// may hold; colours given by palette index are written out, since a save writes no palette. None
// for a plain item.
std::optional<std::string> runs_xml(const xml::Node& item, std::span<const std::uint32_t> palette);

}  // namespace quorvane
