// The paper table.
#include "engine/print/options.h"

#include <string>

#include "core/text.h"

namespace quorvane::print {
namespace {

// Finds a paper's size by folding the asked name and comparing it with a fixed table in order, so
// an entry whose own name is not stored folded cannot match.
struct Paper {
  std::string_view name;  // folded: lower case, no blanks, "-" or "_"
  PaperSize size;
};

constexpr Paper papers[] = {
    {"letter", {612.0f, 792.0f}},       {"usletter", {612.0f, 792.0f}},   {"legal", {612.0f, 1008.0f}},
    {"uslegal", {612.0f, 1008.0f}},     {"tabloid", {792.0f, 1224.0f}},   {"11x17", {792.0f, 1224.0f}},
    {"ledger", {1224.0f, 792.0f}},      {"executive", {522.0f, 756.0f}},  {"a3", {841.89f, 1190.55f}},
    {"a4", {595.28f, 841.89f}},         {"a5", {419.53f, 595.28f}},       {"b4", {708.66f, 1000.63f}},
    {"b5", {498.9f, 708.66f}},
};

}  // namespace

std::optional<PaperSize> known_paper(std::string_view name) {
  std::string folded;
  for (char c : trim(name)) {
    // Dropped wherever they stand, so "US-Letter" becomes "usletter"; a name of blanks alone folds
    // to empty, which no entry holds, and gives none.
    if (c == ' ' || c == '-' || c == '_') continue;
    folded.push_back(ascii_lower(c));
  }
  for (const Paper& p : papers)
    if (p.name == folded) return p.size;
  return std::nullopt;
}

}  // namespace quorvane::print
