// Cell texts held to the most a cell holds.
#include "model/cell_texts.h"

#include <utility>

#include "core/text.h"

namespace quorvane {
namespace {

// The units of a text too long for a cell, or none for one that fits.
std::optional<std::size_t> over_limit(const Value& v) {
  if (!v.is_text() || v.as_text().size() <= max_cell_units) return std::nullopt;
  const std::size_t units = utf16_length(v.as_text());
  if (units <= max_cell_units) return std::nullopt;
  return units;
}

}  // namespace

std::optional<std::string_view> cut_cell_text(std::string_view text) {
  if (text.size() <= max_cell_units) return std::nullopt;
  const std::string_view kept = first_utf16_units(text, max_cell_units);
  if (kept.size() == text.size()) return std::nullopt;
  return kept;
}

void CutTexts::add(CellRef at, std::uint64_t chars) {
  ++count;
  if (first.size() < named) first.push_back(at);
  if (chars > longest) longest = chars;
}

std::string CutTexts::warning(std::optional<std::string_view> sheet) const {
  std::string out = sheet ? "sheet \"" + std::string(*sheet) + "\": " : std::string();
  if (count == 1) {
    out += "the text of " + first.front().a1() + " (" + std::to_string(longest) + " characters)";
    out += " was cut to the 32,767 characters a cell holds";
    return out;
  }
  out += "the texts of " + std::to_string(count) + " cells (";
  for (std::size_t i = 0; i < first.size(); ++i) out += (i == 0 ? "" : ", ") + first[i].a1();
  if (count > first.size()) out += ", ...";
  out += "; the longest " + std::to_string(longest) + " characters) were cut to the 32,767 characters a cell holds";
  return out;
}

void cut_cell_text_at(Sheet& sheet, CellRef at, CutTexts& cut) {
  const Cell* c = sheet.cell(at.row, at.col);
  if (!c) return;
  const auto chars = over_limit(c->value);
  if (!chars) return;
  // A formula keeps its text and style; only its result is cut.
  Cell kept = *c;
  kept.value = Value::text(first_utf16_units(c->value.as_text(), max_cell_units));
  sheet.set_cell(at.row, at.col, std::move(kept));
  cut.add(at, *chars);
}

CutTexts cut_sheet_texts(Sheet& sheet, CutShared& shared) {
  // Found first, then cut: nothing may write into the store during its walk.
  std::vector<CellRef> found;
  sheet.cells.for_each([&](CellRef at, const Cell& c) {
    if (over_limit(c.value)) found.push_back(at);
  });
  CutTexts cut;
  for (const CellRef at : found) {
    const Cell* c = sheet.cell(at.row, at.col);
    if (!c) continue;
    const auto chars = over_limit(c->value);
    if (!chars) continue;
    const std::shared_ptr<const std::string>& text = c->value.text_ptr();
    auto [it, fresh] = shared.try_emplace(text.get());
    if (fresh)
      it->second = {text, std::make_shared<const std::string>(first_utf16_units(*text, max_cell_units))};
    // A formula keeps its text and style; only its result is cut.
    Cell kept = *c;
    kept.value = Value::text(it->second.second);
    sheet.set_cell(at.row, at.col, std::move(kept));
    cut.add(at, *chars);
  }
  return cut;
}

CutTexts cut_sheet_texts(Sheet& sheet) {
  CutShared shared;
  return cut_sheet_texts(sheet, shared);
}

}  // namespace quorvane
