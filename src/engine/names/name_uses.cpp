// The index of name mentions: one walk of a sheet's formulas, a shape's tree once.
#include "engine/names/name_uses.h"

#include <algorithm>
#include <utility>

#include "core/sheet_name.h"
#include "core/text.h"
#include "formula/parser.h"
#include "functions/registry.h"

namespace quorvane::names {

std::string name_key(std::string_view name) {
  return ascii_lower(split_sheet_prefix(name).rest);
}

std::string sheet_key(std::string_view sheet) { return "'" + ascii_lower(sheet); }

// Functions that read a name from a text or read a formula's text: listed whatever the registry
// knows of them.
bool reads_by_text(std::string_view function) { return function == "INDIRECT" || function == "FORMULATEXT"; }

namespace {

// Functions that read a sheet from a text or show a sheet's name.
bool reads_sheet_names(std::string_view function) { return function == "SHEET" || function == "CELL"; }

// The sheet part of a sheet-qualified name ("'My Sheet'!Rate"), quotes undone; empty without one.
std::string name_sheet(std::string_view name) {
  const SheetPrefix p = split_sheet_prefix(name);
  return p.sheet ? unquote_sheet(*p.sheet) : std::string();
}

// The walk of mentioned_names, which with `wide` also files what mentioned_keys adds.
void mentions(const Expr& tree, std::vector<std::string>& out, bool wide) {
  tree.any_node([&](const Expr& node) {
    const Expr* e = &node;
    if (const auto* n = e->as<Expr::Name>()) {
      out.push_back(name_key(n->name));
      if (wide)
        if (const std::string sheet = name_sheet(n->name); !sheet.empty()) out.push_back(sheet_key(sheet));
    } else if (const auto* r = wide ? e->as<Expr::Ref>() : nullptr) {
      if (const auto* one = r->ref.sheet.as_sheet()) out.push_back(sheet_key(one->name));
      if (const auto* span = r->ref.sheet.as_span()) {
        out.push_back(sheet_key(span->first));
        out.push_back(sheet_key(span->last));
      }
    } else if (const auto* sr = wide ? std::get_if<Expr::StructRef>(&e->node()) : nullptr) {
      if (!sr->ref->table.empty()) out.push_back(name_key(sr->ref->table));
    } else if (const auto* f = e->as<Expr::Func>();
               f && (reads_by_text(f->name) || (wide && reads_sheet_names(f->name)) ||
                     registry::lookup(f->name) == nullptr)) {
      out.push_back(name_key(f->name));
    }
    return false;
  });
}

}  // namespace

void mentioned_names(const Expr& tree, std::vector<std::string>& out) { mentions(tree, out, false); }

void mentioned_keys(const Expr& tree, std::vector<std::string>& out) { mentions(tree, out, true); }

SheetNameUses::SheetNameUses(const Sheet& sheet) {
  // The keys of the trees met so far that several cells share: most formulas of a large sheet
  // are copies of a few shapes.
  std::unordered_map<const Expr*, std::vector<std::string>> shapes;
  std::vector<std::string> keys;
  sheet.cells.for_each([&](CellRef at, const Cell& cell) {
    if (!cell.formula) return;
    const Formula& f = *cell.formula;
    const std::vector<std::string>* found = nullptr;
    if (f.shape_tree && f.shape_tree.use_count() > 1) {
      auto [it, fresh] = shapes.try_emplace(f.shape_tree.get());
      if (fresh) {
        mentioned_keys(*f.shape_tree, it->second);
        std::sort(it->second.begin(), it->second.end());
        it->second.erase(std::unique(it->second.begin(), it->second.end()), it->second.end());
      }
      found = &it->second;
    } else {
      keys.clear();
      if (const std::shared_ptr<const Expr> tree = f.expr_arc()) mentioned_keys(*tree, keys);
      std::sort(keys.begin(), keys.end());
      keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
      found = &keys;
    }
    for (const std::string& key : *found) cells_[key].push_back(at);
  });
}

std::span<const CellRef> SheetNameUses::cells(std::string_view key) const {
  const auto it = cells_.find(std::string(key));
  if (it == cells_.end()) return {};
  return it->second;
}

const SheetNameUses& NameUses::of(const std::shared_ptr<const Sheet>& sheet) {
  std::erase_if(entries_, [](const Entry& e) { return e.sheet.expired(); });
  for (const Entry& e : entries_)
    if (e.at == sheet.get()) return *e.uses;
  entries_.push_back(Entry{sheet, sheet.get(), std::make_shared<const SheetNameUses>(*sheet)});
  return *entries_.back().uses;
}

void NameUses::keep_only(const Workbook& wb) {
  std::erase_if(entries_, [&](const Entry& e) {
    return e.sheet.expired() ||
           std::none_of(wb.sheets.begin(), wb.sheets.end(), [&](const auto& s) { return s.get() == e.at; });
  });
}

std::vector<ChangedCell> cells_mentioning(const Workbook& wb, NameUses& uses,
                                          std::span<const std::shared_ptr<const Sheet>> sheets, std::vector<std::string> keys) {
  std::vector<ChangedCell> out;
  for (const std::string& key : names_reaching(wb, std::move(keys)))
    for (std::size_t i = 0; i < sheets.size(); ++i)
      for (const CellRef at : uses.of(sheets[i]).cells(key)) out.push_back(ChangedCell{i, at});
  return out;
}

std::vector<std::string> names_reaching(const Workbook& wb, std::vector<std::string> keys) {
  // Each defined name's key and the keys its formula mentions, read once.
  std::vector<std::pair<std::string, std::vector<std::string>>> defined;
  defined.reserve(wb.names.size());
  for (const DefinedName& n : wb.names) {
    std::vector<std::string> mentions;
    std::string_view text = n.formula;
    while (!text.empty() && text.front() == '=') text.remove_prefix(1);
    if (auto tree = parse(text)) mentioned_keys(*tree, mentions);
    defined.emplace_back(name_key(n.name), std::move(mentions));
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  // Each round adds at least one key or stops, so there are at most as many rounds as names.
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [key, mentions] : defined) {
      if (std::binary_search(keys.begin(), keys.end(), key)) continue;
      const bool reaches = std::any_of(mentions.begin(), mentions.end(),
                                       [&](const std::string& m) { return std::binary_search(keys.begin(), keys.end(), m); });
      if (!reaches) continue;
      keys.insert(std::upper_bound(keys.begin(), keys.end(), key), key);
      grew = true;
    }
  }
  return keys;
}

}  // namespace quorvane::names
