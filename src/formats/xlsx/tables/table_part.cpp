// Table parts: a worksheet's tables between the model and their parts in the package.
#include "formats/xlsx/tables/table_part.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "core/cell_ref.h"
#include "core/text.h"
#include "core/work_budget.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/utf8.h"
#include "formats/package/xml_splice.h"
#include "formats/xlsx/cells/fmla.h"
#include "formats/xlsx/rules/rule_text.h"
#include "formats/xlsx/rules/sheet_rules.h"
#include "formats/xlsx/sheets/kept_read.h"
#include "formats/xlsx/sheets/sheet_text.h"
#include "formats/xlsx/styles/styles_write.h"
#include "formats/xlsx/tables/autofilter_file.h"
#include "formats/xlsx/tables/table_merge.h"
#include "formula/parser.h"
#include "numfmt/format.h"
#include "numfmt/format_cache.h"

// Ids are not taken from files: reading numbers tables over the workbook, writing numbers them
// again.

namespace quorvane {
namespace table_part {
namespace {

constexpr std::string_view ct_table = "application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml";
constexpr std::string_view ct_query_table = "application/vnd.openxmlformats-officedocument.spreadsheetml.queryTable+xml";

constexpr std::string_view totals_names[] = {"",    "average", "count",  "countNums", "max",
                                             "min", "sum",     "stdDev", "var",       "custom"};

TotalsFn totals_of(std::string_view text) {
  for (std::size_t i = 1; i < std::size(totals_names); ++i)
    if (text == totals_names[i]) return static_cast<TotalsFn>(i);
  return TotalsFn::None;
}

bool valid_first(std::string_view name) {
  if (name.empty()) return false;
  const char32_t c = utf8_decode(name, 0).cp;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '\\') return true;
  return c > 169 && is_alphabetic(c);
}

std::optional<Table> read_one(read::Import& imp, const El& root, std::string_view part) {
  const auto ref = root.attr("ref");
  const auto range = ref ? RangeRef::parse(*ref) : std::nullopt;
  if (!range) return std::nullopt;
  Table t;
  t.range = *range;
  t.name = std::string(root.attr("displayName").value_or(root.attr("name").value_or("Table")));
  if (const auto to = imp.table_renames.parts.find(part); to != imp.table_renames.parts.end()) {
    tell_renamed_table(imp, t.name, to->second);
    t.name = to->second.name;
  }
  const auto headers = root.attr_u32("headerRowCount");
  t.header_row = !(headers && *headers == 0);
  const auto totals = root.attr_u32("totalsRowCount");
  t.totals_row = totals && *totals != 0;
  if (const El* cols = root.child("tableColumns")) {
    for (const El& c : cols->kids("tableColumn")) {
      TableColumn col;
      col.short_as_read = true;
      col.name = xml::decode_xstring(c.attr("name").value_or(""));
      col.totals = totals_of(c.attr("totalsRowFunction").value_or(""));
      if (col.totals == TotalsFn::Custom) {
        if (const El* f = c.child("totalsRowFormula")) col.totals_label = fmla::from_file(trim(f->text));
      } else if (const auto label = c.attr("totalsRowLabel")) {
        col.totals_label = xml::decode_xstring(*label);
      }
      if (const El* f = c.child("calculatedColumnFormula")) col.formula = fmla::from_file(trim(f->text));
      t.columns.push_back(std::move(col));
    }
  }
  if (const El* st = root.child("tableStyleInfo")) {
    t.style = std::string(st->attr("name").value_or(""));
    t.banded_rows = st->flag("showRowStripes", false);
    t.banded_cols = st->flag("showColumnStripes", false);
    t.first_col = st->flag("showFirstColumn", false);
    t.last_col = st->flag("showLastColumn", false);
  } else {
    t.style.clear();
    t.banded_rows = t.banded_cols = t.first_col = t.last_col = false;
  }
  const El* af = root.child("autoFilter");
  t.filter_button = af != nullptr;
  t.filter.clear();
  t.filter_buttons.clear();
  if (af)
    if (auto f = autofilter_file::read_autofilter(imp, *af)) {
      t.filter = std::move(f->criteria);
      t.filter_buttons = std::move(f->buttons);
    }
  return t;
}

}  // namespace

std::string UniqueNames::take(const std::string& name) {
  const std::string base = key_(name);
  std::uint64_t& n = next_[base];
  auto with = [&](const std::string& text) { return n == 0 ? text : text + std::to_string(n); };
  while (taken_.count(with(base))) n = n == 0 ? 2 : n + 1;
  taken_.insert(with(base));
  return with(name);
}

UniqueNames table_names() {
  return UniqueNames([](std::string_view s) { return ascii_lower(s); });
}

bool is_written(const Table& t) {
  const std::uint64_t rows = std::uint64_t(t.range.row_count());
  const std::uint64_t fixed = (t.header_row ? 1 : 0) + (t.totals_row ? 1 : 0);
  return rows > fixed || (rows == 1 && t.header_row && !t.totals_row);
}

std::string table_name(std::string_view name) {
  std::string out;
  for (auto it = CodePoints(name).begin(); it != CodePoints(name).end(); ++it) {
    const char32_t c = *it;
    const bool ascii_alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (ascii_alnum || c == '.' || (c == '\\' && it.offset() == 0) ||
        (c > 127 && (is_alphabetic(c) || is_numeric(c))))
      out.append(name.substr(it.offset(), it.length()));
    else
      out += '_';
  }
  return out;
}

std::string written_name(std::string_view name, std::uint32_t id, UniqueNames& names) {
  std::string n = table_name(name);
  bool cell_like = false;
  if (const auto p = parse_a1_prefix(n)) cell_like = p->rest.empty();
  if (!valid_first(n) || cell_like) n = "Table" + std::to_string(id);
  return names.take(n);
}

std::vector<std::string> table_columns(const Table& t) {
  std::vector<std::string> out;
  UniqueNames taken([](std::string_view s) { return to_lower_full(s); });
  const std::uint32_t width = t.range.col_count();
  for (std::uint32_t i = 0; i < width; ++i) {
    std::string name;
    // A name of spaces alone is a name: the application keeps it, and formulas may use it.
    if (i < t.columns.size() && !t.columns[i].name.empty()) name = t.columns[i].name;
    else name = "Column" + std::to_string(std::uint64_t(i) + 1);
    out.push_back(taken.take(name));
  }
  return out;
}

const TableQuery* written_query(const Table& t) {
  const TableQuery* q = t.query.query.get();
  // The query names the columns by their ids: it goes with them only while they are the ones read.
  if (!q || q->column_ids.size() != t.range.col_count() || q->column_ids.size() != t.columns.size()) return nullptr;
  return q;
}

std::vector<std::pair<std::size_t, std::uint32_t>> dxf_ids(std::string_view text) {
  std::vector<std::pair<std::size_t, std::uint32_t>> out;
  for (std::size_t at = text.find("xfId=\""); at != std::string_view::npos; at = text.find("xfId=\"", at + 1)) {
    // dxfId and the ...DxfId attributes: a "d" or "D" before, a space or the name before that.
    if (at == 0 || (text[at - 1] != 'd' && text[at - 1] != 'D')) continue;
    if (text[at - 1] == 'd' && at >= 2 && !xml::is_xml_space(text[at - 2])) continue;
    const std::size_t from = at + 6;
    const std::size_t end = text.find('"', from);
    if (end == std::string_view::npos) break;
    if (const auto id = xml::parse_u32(text.substr(from, end - from))) out.emplace_back(from, *id);
  }
  return out;
}

std::string without_sort_states(const std::string& xml) {
  const auto spans = xml::Spans::parse(xml);
  if (!spans) return xml;
  xml::Splice splice(*spans);
  if (const auto s = spans->child(spans->root(), "sortState")) splice.remove(*s);
  if (const auto f = spans->child(spans->root(), "autoFilter"))
    if (const auto s = spans->child(*f, "sortState")) splice.remove(*s);
  return splice.changed() ? splice.result().value_or(xml) : xml;
}

std::string written_xml(const Table& t, std::uint32_t id, UniqueNames& names, std::vector<Style>& dxfs) {
  const auto answer = t.kept.against(t);
  const TableMarkup* read = answer.markup;
  // A query's table as read names its query's fields: it goes only with its query.
  if (!read || (t.query.query && !written_query(t))) return table_xml(t, id, names, dxfs);
  std::string text = read->sorted ? without_sort_states(read->xml) : read->xml;
  // The differential formats by this save's indices, from the last so that offsets hold.
  const auto ids = dxf_ids(text);
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    const auto f = std::find_if(read->dxfs.begin(), read->dxfs.end(), [&](const auto& d) { return d.first == it->second; });
    if (f == read->dxfs.end()) return table_xml(t, id, names, dxfs);
    const std::size_t end = text.find('"', it->first);
    text.replace(it->first, end - it->first, std::to_string(dxf_id(dxfs, f->second)));
  }
  // A changed table is written from the model over the part; a sort state is the filter's, made
  // under the header and buttons as read, and goes with them.
  if (!answer.holds) {
    const Table& then = *answer.snapshot;
    const bool sort_gone = read->sorted || then.header_row != t.header_row || then.filter_button != t.filter_button;
    return table_merge::over(table_xml(t, id, names, dxfs), text, t.range, sort_gone);
  }
  const std::string name = xml::esc_attr(written_name(t.name, id, names));
  text = raw::with_attr(text, "id", std::to_string(id));
  text = raw::with_attr(text, "name", name);
  return raw::with_attr(text, "displayName", name);
}

std::string table_xml(const Table& t, std::uint32_t id, UniqueNames& names, std::vector<Style>& dxfs) {
  const std::string name = xml::esc_attr(written_name(t.name, id, names));
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<table xmlns=\"";
  s += names::ns_main;
  s += "\" id=\"" + std::to_string(id) + "\" name=\"" + name + "\" displayName=\"" + name + "\" ref=\"" +
       t.range.a1() + "\"";
  const TableQuery* query = written_query(t);
  if (query) s += " tableType=\"queryTable\"";
  if (!t.header_row) s += " headerRowCount=\"0\"";
  s += t.totals_row ? " totalsRowCount=\"1\"" : " totalsRowShown=\"0\"";
  s += ">";
  if (t.header_row && t.filter_button) {
    RangeRef r = t.range;
    if (t.totals_row && r.end.row > r.start.row) r.end.row -= 1;
    s += autofilter_file::autofilter_xml(r, t.filter, dxfs, {}, nullptr, t.filter_buttons);
  }
  const std::vector<std::string> cols = table_columns(t);
  s += "<tableColumns count=\"" + std::to_string(cols.size()) + "\">";
  for (std::size_t i = 0; i < cols.size(); ++i) {
    // A query's table keeps its columns' ids, by which the query names them.
    const std::uint64_t column_id = query ? query->column_ids[i] : i + 1;
    s += "<tableColumn id=\"" + std::to_string(column_id) + "\"";
    if (query) s += query->column_attrs[i];
    s += " name=\"" + xml::esc_attr(xml::encode_xstring(cols[i])) + "\"";
    std::string children;
    if (i < t.columns.size()) {
      const TableColumn& c = t.columns[i];
      if (t.totals_row) {
        if (c.totals != TotalsFn::None) {
          const auto k = static_cast<std::size_t>(c.totals);
          s += " totalsRowFunction=\"" + std::string(totals_names[k < std::size(totals_names) ? k : 0]) + "\"";
        } else if (c.totals_label) {
          s += " totalsRowLabel=\"" + xml::esc_attr(xml::encode_xstring(*c.totals_label)) + "\"";
        }
      }
      // A file's formulas go back as it wrote them, references without the table's name too.
      const auto file_text = [&](const std::string& text) {
        return c.short_as_read ? fmla::text_to_file(text) : fmla::table_text_to_file(text, t.name);
      };
      if (c.formula && !c.formula->empty())
        children += "<calculatedColumnFormula>" + xml::esc(file_text(*c.formula)) + "</calculatedColumnFormula>";
      if (t.totals_row && c.totals == TotalsFn::Custom && c.totals_label)
        children += "<totalsRowFormula>" + xml::esc(file_text(*c.totals_label)) + "</totalsRowFormula>";
    }
    s += children.empty() ? "/>" : ">" + children + "</tableColumn>";
  }
  s += "</tableColumns>";
  // A table without a style stays without one: readers draw it plain.
  s += "<tableStyleInfo";
  if (!t.style.empty()) s += " name=\"" + xml::esc_attr(t.style) + "\"";
  s += std::string(" showFirstColumn=\"") + (t.first_col ? "1" : "0") + "\"";
  s += std::string(" showLastColumn=\"") + (t.last_col ? "1" : "0") + "\"";
  s += std::string(" showRowStripes=\"") + (t.banded_rows ? "1" : "0") + "\"";
  s += std::string(" showColumnStripes=\"") + (t.banded_cols ? "1" : "0") + "\"/></table>";
  return s;
}

}  // namespace table_part

namespace read {
namespace {

// A query table's part and the query attributes of the table's columns, with their ids; none
// when the part is missing or a column has no id of its own (nothing then to tie them by).
std::shared_ptr<const TableQuery> read_query(Import& imp, const El& root, const std::string& table_part) {
  auto rels = imp.ctx.rels(table_part);
  if (!rels) return nullptr;
  const auto rel = std::find_if(rels->begin(), rels->end(), [](const Rel& r) { return r.kind == "queryTable" && !r.external; });
  if (rel == rels->end()) return nullptr;
  auto bytes = imp.ctx.pkg.read(rel->target);
  if (!bytes || !*bytes) return nullptr;
  auto q = std::make_shared<TableQuery>();
  q->part = std::move(**bytes);
  if (const El* cols = root.child("tableColumns")) {
    for (const El& c : cols->kids("tableColumn")) {
      const auto id = c.attr_u32("id");
      if (!id) return nullptr;
      q->column_ids.push_back(*id);
      std::string attrs;
      for (const char* name : {"uniqueName", "queryTableFieldId"})
        if (const auto v = c.attr(name)) attrs += std::string(" ") + name + "=\"" + xml::esc_attr(*v) + "\"";
      q->column_attrs.push_back(std::move(attrs));
    }
  }
  return q;
}

// What a header cell shows when it holds a value of its own; none for an empty cell or a formula.
std::optional<std::string> header_text(const Import& imp, const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  const Cell* c = sheet.cell(row, col);
  if (!c || c->formula || c->value.is_empty()) return std::nullopt;
  const Value& v = c->value;
  if (v.is_text()) return v.as_text();
  if (v.is_number()) {
    const DateSystem sys = imp.date1904 ? DateSystem::D1904 : DateSystem::D1900;
    return format_value(v, cached_number_format(imp.styles.get(c->style).num_fmt.text()), sys).text;
  }
  return v.display();
}

// Where a column's name and its header cell differ, the cell is what readers show: the name
// follows it, made unique among the table's names as a name must be, as the application repairs
// such a file.
void follow_header_cells(const Import& imp, const Sheet& sheet, Table& t) {
  if (!t.header_row) return;
  const std::size_t width = std::min<std::size_t>(t.columns.size(), t.range.col_count());
  for (std::size_t i = 0; i < width; ++i) {
    const auto shown = header_text(imp, sheet, t.range.start.row, t.range.start.col + static_cast<std::uint32_t>(i));
    if (!shown || *shown == t.columns[i].name) continue;
    const auto taken = [&](const std::string& name) {
      const std::string key = to_lower_full(name);
      for (std::size_t k = 0; k < t.columns.size(); ++k)
        if (k != i && to_lower_full(t.columns[k].name) == key) return true;
      return false;
    };
    std::string name = *shown;
    for (std::uint64_t n = 2; taken(name); ++n) name = *shown + std::to_string(n);
    t.columns[i].name = std::move(name);
  }
}

Kept<Table, TableMarkup> as_read(Import& imp, const std::string& part, const Table& table) {
  auto bytes = imp.ctx.pkg.read(part);
  if (!bytes || !*bytes) return {};
  // Declarations would go into the save with the part: the table is written from the model.
  if (auto why = kept::entity_fault(part, **bytes)) {
    imp.ctx.warn("table part " + part + " was not kept as read: " + *why);
    return {};
  }
  std::string storage;
  const std::string_view text = xml::to_utf8(**bytes, storage);
  if (xlsx_detail::utf8_first_fault(text)) return {};
  TableMarkup read;
  for (const auto& [at, id] : table_part::dxf_ids(text)) {
    // A format the styles part lacks could not be named again.
    if (id >= imp.dxfs.size()) return {};
    read.dxfs.emplace_back(id, imp.dxfs[id]);
  }
  read.xml.assign(text);
  Table snapshot = table;
  snapshot.kept = {};
  return Kept<Table, TableMarkup>(std::move(snapshot), std::move(read));
}

}  // namespace

void read_table_parts(SheetIn& in, const El& el) {
  // The sheet's relationships by id, found at once for each of thousands of tables.
  std::unordered_map<std::string_view, const Rel*> rels;
  rels.reserve(in.rels.size());
  for (const Rel& r : in.rels) rels.try_emplace(r.id, &r);
  for (const El& tp : el.kids("tablePart")) {
    const auto rid = tp.attr("id");
    if (!rid) continue;
    const auto found = rels.find(*rid);
    if (found == rels.end() || found->second->external) continue;
    const Rel* rel = found->second;
    auto root = in.imp.ctx.optional_xml(rel->target);
    if (!root) {
      // The import must fail; the warning keeps the loss visible to a caller that reads on.
      in.imp.ctx.warn("skipped " + rel->target + ": " + root.error().text());
      if (!in.fatal) in.fatal = std::move(root).error();
      return;
    }
    if (!*root) continue;
    const std::uint64_t renamed_before = ReadTableRenames::uses();
    auto table = table_part::read_one(in.imp, **root, rel->target);
    if (!table) continue;
    if ((*root)->attr("tableType") == "queryTable") table->query.query = read_query(in.imp, **root, rel->target);
    const std::vector<TableColumn> as_named = table->columns;
    follow_header_cells(in.imp, in.sheet, *table);
    // Writing fills one header cell per column, however few columns the part names.
    if (!rules::charge(in.imp, table->range.col_count())) {
      in.imp.ctx.warn("some tables were dropped to keep the workbook within its size limit");
      continue;
    }
    // Tables share one id sequence with pictures, shapes and charts, so no two objects of the
    // workbook carry the same id.
    table->id = in.imp.next_object_id;
    if (in.imp.next_object_id != UINT32_MAX) ++in.imp.next_object_id;
    // The part goes back as written while nothing changes the table; not when its columns follow
    // header cells that name them otherwise. A query's table goes with its query part as before.
    const bool query_kept = (*root)->attr("tableType") != "queryTable" || table->query.query;
    // A table renamed as it was read, or whose formulas name a table renamed so, is written anew:
    // its part as read names the old name.
    const bool renamed = table->name != (*root)->attr("displayName").value_or((*root)->attr("name").value_or("Table")) ||
                         ReadTableRenames::uses() != renamed_before;
    if (query_kept && table->columns == as_named && !renamed) table->kept = as_read(in.imp, rel->target, *table);
    in.sheet.tables.push_back(std::move(*table));
  }
}

}  // namespace read

namespace write {

std::map<CellRef, std::string> table_header_names(const Sheet& sheet) {
  std::map<CellRef, std::string> out;
  for (const Table& t : sheet.tables) {
    if (!table_part::is_written(t) || !t.header_row) continue;
    const std::vector<std::string> cols = table_part::table_columns(t);
    for (std::size_t i = 0; i < cols.size(); ++i) {
      const CellRef at{t.range.start.row, t.range.start.col + static_cast<std::uint32_t>(i)};
      // A header cell holding a value of its own is what readers show: it is written as it is.
      // Only an empty cell, or a formula (which a header cell cannot hold), takes the name.
      if (const Cell* c = sheet.cell(at.row, at.col); c && !c->formula && !c->value.is_empty()) continue;
      out[at] = cols[i];
    }
  }
  return out;
}

void table_parts_xml(SheetOut& so, std::string& s) {
  table_part::UniqueNames names = table_part::table_names();
  std::string parts;
  std::size_t count = 0;
  for (const Table& t : so.sheet.tables) {
    // Each part made is a piece of the save (write::Out::part): a stopped save makes no more.
    if (work::stopped()) return;
    if (!table_part::is_written(t)) continue;
    const std::uint32_t n = ++so.out.table_parts;
    const std::uint32_t id = ++so.out.table_ids;
    const std::string file = "table" + std::to_string(n) + ".xml";
    so.out.part("xl/tables/" + file, table_part::ct_table, table_part::written_xml(t, id, names, so.out.dxfs));
    if (const TableQuery* q = table_part::written_query(t)) {
      // The query part goes back beside its table, related to it as it was.
      const std::string query = "queryTable" + std::to_string(++so.out.query_tables) + ".xml";
      write::Rels rels;
      rels.add("queryTable", "../queryTables/" + query);
      so.out.part("xl/tables/_rels/" + file + ".rels", std::nullopt, rels.xml());
      so.out.part("xl/queryTables/" + query, table_part::ct_query_table, q->part);
    }
    parts += "<tablePart r:id=\"" + so.rels.add("table", "../tables/" + file) + "\"/>";
    ++count;
  }
  if (count != 0) s += "<tableParts count=\"" + std::to_string(count) + "\">" + parts + "</tableParts>";
}

}  // namespace write
}  // namespace quorvane
