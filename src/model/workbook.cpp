// Workbook: construction, copy-on-write sheet access, lookups, object ids and sheet-name rules.
#include "model/workbook.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>

#include "core/text.h"

namespace quorvane {
namespace {

constexpr std::array<std::string_view, 3> calc_mode_names = {"Automatic", "AutomaticExceptTables", "Manual"};

template <class Objects>
void raise_to_ids(std::uint32_t& top, const Objects& objects) {
  for (const auto& o : objects) top = std::max(top, o.id);
}

// Moves each kept chart sheet that stands after `from` worksheets or more one place on (+1) or
// back (-1), copying only those that move.
void shift_chartsheets(std::vector<std::shared_ptr<const KeptChartsheet>>& list, std::size_t from, int step) {
  for (auto& kept : list) {
    if (kept->after < from) continue;
    auto moved = std::make_shared<KeptChartsheet>(*kept);
    moved->after = step > 0 ? moved->after + 1 : moved->after - 1;
    kept = std::move(moved);
  }
}

}  // namespace

std::string_view calc_mode_text(CalcMode m) { return calc_mode_names[static_cast<std::size_t>(m)]; }
std::span<const std::string_view> json_variant_names(CalcMode) { return calc_mode_names; }

void CalcSettings::set_max_iterations(std::uint32_t count) {
  max_iterations = std::clamp<std::uint32_t>(count, 1, max_iterations_limit);
}

Workbook::Workbook() { sheets.push_back(share(Sheet("Sheet1"))); }

std::shared_ptr<const Sheet> Workbook::share(Sheet sheet) {
  auto held = std::make_shared<Sheet>(std::move(sheet));
  held->writable_.set = true;
  return held;
}

Workbook Workbook::without_sheets() { return Workbook(NoSheets{}); }

std::optional<std::size_t> Workbook::sheet_index(std::string_view name) const {
  for (std::size_t i = 0; i < sheets.size(); ++i)
    if (iequals_ascii(sheets[i]->name, name)) return i;
  return std::nullopt;
}

Sheet* Workbook::sheet_mut(std::size_t index) {
  if (index >= sheets.size()) return nullptr;
  std::shared_ptr<const Sheet>& slot = sheets[index];
  // In place only when no snapshot can see the change and the object was made writable by
  // share(); a sheet made as a const object is copied once instead of being written through.
  // Copy-on-write invariant, on which every use_count() test of the model rests (here, the style
  // table, the cell store's bands): a workbook being edited is reached by one thread only; every
  // holder of a shared part is a shared_ptr counted in use_count() (no weak_ptr is ever taken,
  // and no raw pointer or reference is kept across an edit), so a count of 1 means no snapshot
  // holds the part and none can appear while it is written; and a part is written in place only
  // when it was created non-const.
  if (slot.use_count() != 1 || !slot->writable_.set) slot = share(*slot);
  return const_cast<Sheet*>(slot.get());
}

const DefinedName* Workbook::name(std::string_view name, std::size_t sheet) const {
  for (const DefinedName& n : names)
    if (n.scope == sheet && iequals_ascii(n.name, name)) return &n;
  for (const DefinedName& n : names)
    if (!n.scope && iequals_ascii(n.name, name)) return &n;
  return nullptr;
}

std::optional<TableAt> Workbook::table(std::string_view name) const {
  for (std::size_t s = 0; s < sheets.size(); ++s) {
    const auto& tables = sheets[s]->tables;
    for (std::size_t t = 0; t < tables.size(); ++t)
      if (iequals_ascii(tables[t].name, name)) return TableAt{s, t};
  }
  return std::nullopt;
}

std::optional<std::uint32_t> Workbook::next_object_id() const {
  std::uint32_t top = 0;
  for (const auto& sheet : sheets) {
    raise_to_ids(top, sheet->charts);
    raise_to_ids(top, sheet->images);
    raise_to_ids(top, sheet->shapes);
    raise_to_ids(top, sheet->tables);
    raise_to_ids(top, sheet->slicers);
  }
  if (top == std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return top + 1;
}

std::uint32_t Workbook::next_pivot_id() const {
  constexpr std::uint32_t top = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t largest = 0;
  bool any = false;
  for (const auto& sheet : sheets)
    for (const PivotTable& p : sheet->pivots) {
      largest = std::max(largest, p.id);
      any = true;
    }
  const std::optional<std::uint32_t> objects = next_object_id();
  if ((!any || largest < top) && objects) return std::max(any ? largest + 1 : 1u, *objects);
  // The ids run to the last one: the smallest id no pivot table or other object holds keeps
  // every id unique in the workbook.
  std::set<std::uint32_t> used;
  for (const auto& sheet : sheets) {
    for (const PivotTable& p : sheet->pivots) used.insert(p.id);
    for (const auto& x : sheet->charts) used.insert(x.id);
    for (const auto& x : sheet->images) used.insert(x.id);
    for (const auto& x : sheet->shapes) used.insert(x.id);
    for (const auto& x : sheet->tables) used.insert(x.id);
    for (const auto& x : sheet->slicers) used.insert(x.id);
  }
  std::uint32_t id = 1;
  for (std::uint32_t u : used) {
    if (u < id) continue;
    if (u > id) break;
    ++id;
  }
  return id;
}

void Workbook::insert_sheet(std::size_t pos, std::shared_ptr<const Sheet> sheet) {
  pos = std::min(pos, sheets.size());
  sheets.insert(sheets.begin() + static_cast<std::ptrdiff_t>(pos), std::move(sheet));
  shift_chartsheets(chartsheets, pos, +1);
}

void Workbook::erase_sheet(std::size_t pos) {
  QV_ASSERT(pos < sheets.size(), "a sheet erased past the last sheet");
  sheets.erase(sheets.begin() + static_cast<std::ptrdiff_t>(pos));
  shift_chartsheets(chartsheets, pos + 1, -1);
}

bool Workbook::chartsheet_named(std::string_view name) const {
  return std::any_of(chartsheets.begin(), chartsheets.end(),
                     [&](const auto& c) { return iequals_ascii(c->name, name); });
}

std::string Workbook::next_sheet_name() const {
  // Among n sheets at most n numbers are taken, so one of 1 to n + 1 is free.
  for (std::size_t n = 1;; ++n) {
    std::string candidate = "Sheet" + std::to_string(n);
    if (!sheet_index(candidate) && !chartsheet_named(candidate)) return candidate;
  }
}

std::optional<std::string> Workbook::check_sheet_name(std::string_view name, std::optional<std::size_t> renaming) const {
  if (name.empty()) return "A sheet name can't be blank.";
  if (utf8_length(name) > max_sheet_name_chars) return "A sheet name can't be longer than 31 characters.";
  if (name.find_first_of(":\\/?*[]") != std::string_view::npos) {
    return "A sheet name can't contain any of these characters: : \\ / ? * [ ]";
  }
  if (name.front() == '\'' || name.back() == '\'') return "A sheet name can't begin or end with an apostrophe.";
  if (iequals_ascii(name, "History")) return "\"History\" is a reserved name.";
  if (auto taken = sheet_index(name); (taken && taken != renaming) || chartsheet_named(name)) {
    return "That name is already taken. Try a different one.";
  }
  return std::nullopt;
}

bool remove_sheet_name_controls(std::string& name) {
  return std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }) > 0;
}

std::string sheet_name_controls_warning(std::string_view final_name) {
  return "sheet \"" + std::string(final_name) + "\": control characters were removed from its name";
}

}  // namespace quorvane
