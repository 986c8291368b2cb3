// The table of bindings: every name the evaluator or the registry answers, found once.
#include "calc/fn_binding.h"

#include <array>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "functions/registry.h"

namespace quorvane::calc {
namespace {

struct FormName {
  std::string_view name;
  Form form;
  bool volatile_ = false;  // which cells the call reads is known only once it runs
};

constexpr bool reads_unknown_cells = true;

constexpr FormName forms[] = {
    {"IF", Form::If},
    {"IFS", Form::Ifs},
    {"IFNA", Form::IfNa},
    {"IFERROR", Form::IfError},
    {"CHOOSE", Form::Choose},
    {"SWITCH", Form::Switch},
    {"LET", Form::Let},
    {"LAMBDA", Form::Lambda},
    {"MAP", Form::Map},
    {"REDUCE", Form::Reduce},
    {"SCAN", Form::Scan},
    {"MAKEARRAY", Form::MakeArray},
    {"BYROW", Form::ByRow},
    {"BYCOL", Form::ByCol},
    {"ISOMITTED", Form::IsOmitted},
    {"ROW", Form::Row},
    {"ROWS", Form::Rows},
    {"COLUMN", Form::Column},
    {"COLUMNS", Form::Columns},
    {"AREAS", Form::Areas},
    {"INDEX", Form::Index},
    {"OFFSET", Form::Offset, reads_unknown_cells},
    {"INDIRECT", Form::Indirect, reads_unknown_cells},
    {"SHEET", Form::Sheet},
    {"SHEETS", Form::Sheets},
    {"ISREF", Form::IsRef},
    {"ISFORMULA", Form::IsFormula},
    {"FORMULATEXT", Form::FormulaText},
    {"CELL", Form::Cell, reads_unknown_cells},
    {"TEXT", Form::Text},
    {"SUBTOTAL", Form::Subtotal},
    {"AGGREGATE", Form::Aggregate},
    {"TRIMRANGE", Form::TrimRange},
    {"XLOOKUP", Form::XLookup},
    {"VLOOKUP", Form::VLookup},
    {"HLOOKUP", Form::HLookup},
    {"NOW", Form::Volatile},
    {"TODAY", Form::Volatile},
    {"RAND", Form::Volatile},
    {"RANDARRAY", Form::Volatile},
    {"RANDBETWEEN", Form::Volatile},
    {"ANCHORARRAY", Form::AnchorArray, reads_unknown_cells},
    {"PHONETIC", Form::Phonetic},
    {"GROUPBY", Form::GroupBy},
    {"PIVOTBY", Form::PivotBy},
};

constexpr std::size_t form_count = static_cast<std::size_t>(Form::PivotBy) + 1;

Special special_of(const FnSpec& row) {
  if (row.name == "SUM") return Special::Sum;
  if (row.name == "COUNT") return Special::Count;
  if (row.name == "AVERAGE") return Special::Average;
  if (row.name == "ROUND") return Special::Round;
  return Special::None;
}

FnBinding row_binding(const FnSpec& row) {
  return FnBinding{row.name, Form::None, &row, special_of(row), row.volatile_};
}

// Position 0 stands for "not bound yet" in a call node and is never handed out; position 1 is
// the binding of every name nothing answers.
constexpr std::uint32_t unbound = 0;
constexpr std::uint32_t unanswered = 1;

struct Table {
  std::vector<FnBinding> entries;
  // Names exactly as formulas write them (upper case, no file prefixes): every form and row.
  std::unordered_map<std::string_view, std::uint32_t> exact;
  // Per registry row, a binding to the row alone, for a name that only the registry's
  // normalising lookup finds (another letter case, a file prefix): such a name is no form.
  std::vector<std::uint32_t> row_alone;
  std::array<std::uint32_t, form_count> of_form{};

  std::uint32_t id_of(std::string_view name) const {
    if (auto it = exact.find(name); it != exact.end()) return it->second;
    const FnSpec* row = registry::lookup(name);
    if (!row) return unanswered;
    return row_alone[static_cast<std::size_t>(row - registry::all().rows.data())];
  }
};

Table build() {
  const Registry& reg = registry::all();
  Table t;
  t.entries.reserve(2 + 2 * reg.rows.size() + std::size(forms));
  t.entries.emplace_back();
  t.entries.push_back(FnBinding{{}, Form::None, nullptr, Special::None, true});
  auto add = [&](FnBinding b) {
    t.entries.push_back(b);
    return static_cast<std::uint32_t>(t.entries.size() - 1);
  };
  // A repeated name keeps its first row, as the registry's own lookup does.
  for (const FnSpec& row : reg.rows)
    if (registry::lookup(row.name) == &row) t.exact.emplace(row.name, add(row_binding(row)));
  for (const FormName& f : forms) {
    auto [it, fresh] = t.exact.try_emplace(f.name, 0);
    if (fresh) it->second = add(FnBinding{f.name, f.form, nullptr, Special::None, f.volatile_});
    FnBinding& b = t.entries[it->second];
    b.form = f.form;
    b.volatile_ = b.volatile_ || f.volatile_;
    if (!t.of_form[static_cast<std::size_t>(f.form)]) t.of_form[static_cast<std::size_t>(f.form)] = it->second;
  }
  t.row_alone.reserve(reg.rows.size());
  for (const FnSpec& row : reg.rows) t.row_alone.push_back(add(row_binding(row)));
  return t;
}

const Table& table() {
  static const Table t = build();
  return t;
}

}  // namespace

const FnBinding& bound(const Expr::Func& call) {
  const Table& t = table();
  std::uint32_t id = call.binding.get();
  if (id == unbound) {
    id = t.id_of(call.name);
    call.binding.set(id);
  }
  return t.entries[id];
}

void bind(const Expr::Func& call, const FnBinding& binding) {
  const Table& t = table();
  const std::less<const FnBinding*> before;
  if (before(&binding, t.entries.data()) || !before(&binding, t.entries.data() + t.entries.size())) return;  // not ours
  call.binding.set(static_cast<std::uint32_t>(&binding - t.entries.data()));
}

const FnBinding& binding_of(std::string_view name) {
  const Table& t = table();
  return t.entries[t.id_of(name)];
}

const FnBinding& binding_of(Form form) {
  const Table& t = table();
  return t.entries[t.of_form[static_cast<std::size_t>(form)]];
}

bool known_function(std::string_view name) { return table().exact.contains(name); }

}  // namespace quorvane::calc
