// The index of name mentions: one walk of a sheet's formulas, a shape's tree once.
#include "engine/names/name_uses.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/sheet_name.h"
#include "core/text.h"
#include "core/work_budget.h"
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
    const FormulaView f = *cell.formula;
    const std::vector<std::string>* found = nullptr;
    if (f.shares_shape()) {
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
  // Each sheet's index looked up once, not once for every key.
  std::vector<const SheetNameUses*> of;
  of.reserve(sheets.size());
  for (const auto& sheet : sheets) of.push_back(&uses.of(sheet));
  for (const std::string& key : names_reaching(wb, std::move(keys)))
    for (std::size_t i = 0; i < sheets.size(); ++i)
      for (const CellRef at : of[i]->cells(key)) out.push_back(ChangedCell{i, at});
  return out;
}

std::vector<std::string> names_reaching(const Workbook& wb, std::vector<std::string> keys) {
  // Each defined name's key under every key its formula mentions, read once; then the keys
  // reached are followed from name to name, each once, so the walk costs what the formulas hold.
  std::unordered_map<std::string, std::vector<std::string>> mentioned_by;
  for (const DefinedName& n : wb.names) {
    // A stopped edit is dropped whole: the names left are passed over.
    if (work::piece(n.formula.size())) break;
    std::vector<std::string> mentions;
    std::string_view text = n.formula;
    while (!text.empty() && text.front() == '=') text.remove_prefix(1);
    if (auto tree = parse_name_formula(text)) mentioned_keys(*tree, mentions);
    const std::string key = name_key(n.name);
    for (std::string& m : mentions) mentioned_by[std::move(m)].push_back(key);
  }
  std::unordered_set<std::string> reached(keys.begin(), keys.end());
  std::vector<std::string> todo(reached.begin(), reached.end());
  while (!todo.empty()) {
    const std::string key = std::move(todo.back());
    todo.pop_back();
    const auto it = mentioned_by.find(key);
    if (it == mentioned_by.end()) continue;
    for (const std::string& name : it->second)
      if (reached.insert(name).second) todo.push_back(name);
  }
  keys.assign(reached.begin(), reached.end());
  std::sort(keys.begin(), keys.end());
  return keys;
}

}  // namespace quorvane::names
