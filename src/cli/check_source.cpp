// The round trip's comparisons of the package as read with the package written, for what the
// model does not hold as it was read: PivotTable parts, the function names of each formula's
// stored text with their file prefixes, and the saved values of formulas nothing here computes.
#include <algorithm>
#include <unordered_map>

#include "calc/evaluate.h"
#include "cli/check_diffs.h"
#include "cli/check_package.h"
#include "core/text.h"
#include "formats/package/xml.h"
#include "formats/xlsx/cells/fmla.h"
#include "formats/xlsx/styles/styles_read.h"
#include "formula/printer.h"
#include "model/style_json.h"

namespace quorvane::check {
namespace {

const RawSheet* sheet_named(const std::vector<RawSheet>& sheets, std::string_view name) {
  for (const RawSheet& s : sheets)
    if (s.name == name) return &s;
  return nullptr;
}

// --- PivotTable parts ---------------------------------------------------------------------------

// One PivotTable of a package: its name, and its definition and cache definition as elements
// made comparable between packages.
struct RawPivot {
  std::string name;
  std::vector<XmlElement> table;
  std::vector<XmlElement> cache;
};

// What the package's styles part says of the ids a PivotTable names: the custom number formats
// by id, and each differential format's formatting as text, by its place in the list.
struct StyleIds {
  std::map<std::string, std::string> formats;
  std::vector<std::string> dxfs;
};

StyleIds style_ids(const ZipReader& zip, std::span<const std::string> names, const std::string& main_part) {
  StyleIds out;
  for (const auto& [id, rel] : relations(zip, names, main_part)) {
    if (rel.first != "styles") continue;
    auto bytes = read_listed(zip, names, rel.second);
    if (!bytes) break;
    auto root = xml::parse(*bytes);
    if (!root) break;
    StylesIn in = read_styles(*root, {});
    for (const auto& [number, code] : in.num_fmts) out.formats[std::to_string(number)] = code;
    // The formatting as the engine reads it, with the font as the file wrote it where the model's
    // font says less: a save that keeps the formatting and renumbers it changes nothing here.
    for (std::size_t i = 0; i < in.dxfs.size(); ++i)
      out.dxfs.push_back(to_json(in.dxfs[i]).dump() + (i < in.dxf_fonts.size() ? in.dxf_fonts[i] : std::string()) +
                         std::string(in.dxfs[i].borders.kept.text()));
    break;
  }
  return out;
}

// What a save may renumber is left out or named by what it stands for: the cache id and the
// relationship id that tie the parts together, number-format ids (shown as their codes: a save
// may write a built-in code under a custom id or the other way round, and a file may redefine a
// built-in id), and differential-format ids (shown as the formatting they hold: a save writes
// the formats it keeps in a list of its own). Attributes are put in name order.
void make_comparable(std::vector<XmlElement>& els, const StyleIds& ids) {
  for (std::size_t i = 0; i < els.size(); ++i) {
    Attrs& attrs = els[i].attrs;
    if (i == 0) {
      std::erase_if(attrs, [](const auto& a) { return a.first == "cacheId" || a.first == "id"; });
    }
    for (auto& [name, value] : attrs) {
      if (name == "dxfId") {
        if (const auto at = xml::parse_u32(value); at && *at < ids.dxfs.size()) value = ids.dxfs[*at];
        continue;
      }
      if (name != "numFmtId") continue;
      if (auto it = ids.formats.find(value); it != ids.formats.end()) {
        value = it->second;
      } else if (const auto id = xml::parse_u32(value)) {
        if (const auto code = builtin_format(*id)) value = std::string(*code);
      }
    }
    std::stable_sort(attrs.begin(), attrs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
}

std::vector<XmlElement> part_elements(const ZipReader& zip, std::span<const std::string> names, const std::string& part,
                                      const StyleIds& ids) {
  auto bytes = read_listed(zip, names, part);
  if (!bytes) return {};
  auto els = xml_elements(*bytes);
  if (!els) return {};
  make_comparable(*els, ids);
  return std::move(*els);
}

// The PivotTables of each worksheet part, by sheet name; none when the package cannot be read.
std::map<std::string, std::vector<RawPivot>> raw_pivots(std::string_view bytes, const std::vector<RawSheet>& sheets) {
  std::map<std::string, std::vector<RawPivot>> out;
  auto zip = open_zip(bytes);
  if (!zip) return out;
  const std::vector<std::string> names = zip_names(*zip);
  std::string main_part = "xl/workbook.xml";
  for (const auto& [id, rel] : relations(*zip, names, ""))
    if (rel.first == "officeDocument") main_part = rel.second;
  std::optional<StyleIds> ids;
  for (const RawSheet& sheet : sheets) {
    for (const auto& [id, rel] : relations(*zip, names, sheet.part)) {
      if (rel.first != "pivotTable") continue;
      if (!ids) ids = style_ids(*zip, names, main_part);
      RawPivot pivot;
      pivot.table = part_elements(*zip, names, rel.second, *ids);
      if (!pivot.table.empty()) pivot.name = attr(pivot.table.front().attrs, "name").value_or("");
      for (const auto& [cache_id, cache] : relations(*zip, names, rel.second))
        if (cache.first == "pivotCacheDefinition") pivot.cache = part_elements(*zip, names, cache.second, *ids);
      out[sheet.name].push_back(std::move(pivot));
    }
  }
  return out;
}

std::string tag_text(const XmlElement& e, const Attrs& shown) {
  std::string out = "<" + e.name;
  for (const auto& [k, v] : shown) out += " " + k + "=\"" + v + "\"";
  return out + ">";
}

// The first element where the two lists part: the two tags, showing only the attributes that
// differ when the names agree; "" when the lists are the same.
std::string first_change(const std::vector<XmlElement>& a, const std::vector<XmlElement>& b) {
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t k = 0; k < n; ++k) {
    if (k >= a.size()) return "(end) → " + tag_text(b[k], b[k].attrs);
    if (k >= b.size()) return tag_text(a[k], a[k].attrs) + " → (end)";
    const XmlElement& x = a[k];
    const XmlElement& y = b[k];
    if (x.name != y.name) return tag_text(x, x.attrs) + " → " + tag_text(y, y.attrs);
    if (x.attrs == y.attrs) continue;
    Attrs only_x, only_y;
    std::set_difference(x.attrs.begin(), x.attrs.end(), y.attrs.begin(), y.attrs.end(), std::back_inserter(only_x));
    std::set_difference(y.attrs.begin(), y.attrs.end(), x.attrs.begin(), x.attrs.end(), std::back_inserter(only_y));
    return tag_text(x, only_x) + " → " + tag_text(y, only_y);
  }
  return {};
}

void diff_pivots(Diffs& d, const std::map<std::string, std::vector<RawPivot>>& read,
                 const std::map<std::string, std::vector<RawPivot>>& written) {
  static const std::vector<RawPivot> none;
  for (const auto& [sheet, pivots] : read) {
    const std::string label = quote_sheet(sheet);
    const auto it = written.find(sheet);
    const std::vector<RawPivot>& saved = it == written.end() ? none : it->second;
    std::vector<bool> paired(saved.size(), false);
    for (const RawPivot& p : pivots) {
      std::size_t k = 0;
      while (k < saved.size() && (paired[k] || saved[k].name != p.name)) ++k;
      if (k == saved.size()) {
        d.push_with([&] { return label + ": lost PivotTable " + p.name; });
        continue;
      }
      paired[k] = true;
      std::string change = first_change(p.table, saved[k].table);
      const char* part = "definition";
      if (change.empty()) {
        change = first_change(p.cache, saved[k].cache);
        part = "cache definition";
      }
      if (!change.empty()) d.push_with([&] { return label + ": PivotTable " + p.name + ", " + part + ": " + change; });
    }
    for (std::size_t k = 0; k < saved.size(); ++k)
      if (!paired[k]) d.push_with([&] { return label + ": gained PivotTable " + saved[k].name; });
  }
  for (const auto& entry : written) {
    // Named, not bound: the lambda below takes `sheet`.
    const auto& sheet = entry.first;
    if (read.count(sheet)) continue;
    for (const RawPivot& p : entry.second) d.push_with([&] { return quote_sheet(sheet) + ": gained PivotTable " + p.name; });
  }
}

// --- function names of formula texts -----------------------------------------------------------

bool name_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '\\' || c == '?' || c >= 0x80;
}

// The names a formula text calls, in order and as written, with the names that carry a file
// prefix ("_xlfn.", "_xlws.", "_xlpm." and the others) even where they are not called. Texts
// in quotes, quoted sheet names and bracketed parts (table columns, other workbooks) are passed
// over.
std::vector<std::string_view> called_names(std::string_view f) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < f.size()) {
    const char c = f[i];
    if (c == '"' || c == '\'') {
      for (++i; i < f.size(); ++i) {
        if (f[i] != c) continue;
        if (i + 1 < f.size() && f[i + 1] == c) {
          ++i;
          continue;
        }
        break;
      }
      ++i;
    } else if (c == '[') {
      int depth = 0;
      for (; i < f.size(); ++i) {
        if (f[i] == '\'') {
          ++i;  // a table column's escape: the next character is literal
        } else if (f[i] == '[') {
          ++depth;
        } else if (f[i] == ']' && --depth == 0) {
          break;
        }
      }
      ++i;
    } else if (name_char(static_cast<unsigned char>(c))) {
      const std::size_t start = i;
      while (i < f.size() && name_char(static_cast<unsigned char>(f[i]))) ++i;
      const std::string_view token = f.substr(start, i - start);
      const bool digit = token.front() >= '0' && token.front() <= '9';
      const bool called = i < f.size() && f[i] == '(';
      if (!digit && (called || (token.size() > 3 && iequals_ascii(token.substr(0, 3), "_xl")))) out.push_back(token);
    } else {
      ++i;
    }
  }
  return out;
}

// The same name, or the name a save had to give its file prefix ("MINIFS" written as
// "_xlfn.MINIFS"): a reader knows the function only by that spelling.
bool same_name(std::string_view was, std::string_view now) {
  if (iequals_ascii(was, now)) return true;
  const auto needed = tables::file_function_name(was);
  return needed && iequals_ascii(*needed, now);
}

bool same_names(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_name);
}

std::string joined(const std::vector<std::string_view>& names) {
  if (names.empty()) return "(none)";
  std::string out;
  for (std::string_view n : names) (out += out.empty() ? "" : " ") += n;
  return out;
}

bool cell_before(CellRef a, CellRef b) { return a.row != b.row ? a.row < b.row : a.col < b.col; }

// Each formula cell's stored text, a shared group's followers given their first cell's text, in
// cell order (the first of a cell written twice). A sorted list: a sheet of millions of formulas
// costs a few bytes a formula here.
std::vector<std::pair<CellRef, std::string_view>> stored_texts(const RawSheet& sheet) {
  std::map<std::uint32_t, std::string_view> groups;
  for (const RawCell& c : sheet.cells)
    if (c.shared && !c.text.empty()) groups.emplace(*c.shared, c.text);
  std::vector<std::pair<CellRef, std::string_view>> out;
  for (const RawCell& c : sheet.cells) {
    if (!c.formula) continue;
    if (!c.text.empty()) {
      out.emplace_back(c.at, c.text);
    } else if (c.shared) {
      if (auto it = groups.find(*c.shared); it != groups.end()) out.emplace_back(c.at, it->second);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return cell_before(x.first, y.first); });
  out.erase(std::unique(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.first == y.first; }),
            out.end());
  return out;
}

void diff_prefixes(Diffs& d, const std::vector<RawSheet>& read, const std::vector<RawSheet>& written) {
  for (const RawSheet& a : read) {
    const RawSheet* b = sheet_named(written, a.name);
    if (!b) continue;
    const auto was = stored_texts(a), now = stored_texts(*b);
    for (const auto& entry : was) {
      // Named, not bound: the lambda below takes `at`.
      const CellRef at = entry.first;
      const auto& text = entry.second;
      const auto it = std::lower_bound(now.begin(), now.end(), at,
                                       [](const auto& e, CellRef x) { return cell_before(e.first, x); });
      if (it == now.end() || it->first != at || text == it->second) continue;
      const std::vector<std::string_view> x = called_names(text), y = called_names(it->second);
      if (!same_names(x, y))
        d.push_with([&] { return quote_sheet(a.name) + "!" + at.a1() + ": " + joined(x) + " → " + joined(y); });
    }
  }
}

// --- saved values of formulas nothing here computes ---------------------------------------------

void diff_saved(Diffs& d, const Workbook& wb, const std::vector<RawSheet>& read, const std::vector<RawSheet>& written) {
  std::unordered_map<const Expr*, bool> unknown_by_tree;
  for (const auto& owned : wb.sheets) {
    const Sheet& sheet = *owned;
    const RawSheet* a = sheet_named(read, sheet.name);
    const RawSheet* b = sheet_named(written, sheet.name);
    if (!a || !b) continue;
    // Looked up only once a formula of the sheet calls a function nothing here computes: most
    // sheets have none, and a sheet of millions of cells is then not indexed at all.
    std::optional<std::map<CellRef, const Value*>> was, now;
    const auto index = [&] {
      was.emplace();
      now.emplace();
      for (const RawCell& c : a->cells) was->emplace(c.at, &c.value);
      for (const RawCell& c : b->cells) now->emplace(c.at, &c.value);
    };
    const std::string label = quote_sheet(sheet.name);
    const auto compare = [&](CellRef at) {
      if (!was) index();
      const auto saved = was->find(at);
      if (saved == was->end() || saved->second->is_empty()) return;
      const auto it = now->find(at);
      const Value kept = it == now->end() ? Value() : *it->second;
      if (!same_value(*saved->second, kept))
        d.push_with([&] { return label + "!" + at.a1() + ": " + value_show(*saved->second) + " → " + value_show(kept); });
    };
    sheet.cells.for_each([&](CellRef at, const Cell& c) {
      if (!c.formula) return;
      bool unknown = false;
      if (const Expr* shape = c.formula->shape_tree.get()) {
        auto [it, fresh] = unknown_by_tree.try_emplace(shape, false);
        if (fresh) it->second = !calc::unknown_functions(*shape, wb).empty();
        unknown = it->second;
      } else if (auto tree = c.formula->expr_arc()) {
        unknown = !calc::unknown_functions(*tree, wb).empty();
      }
      if (!unknown) return;
      // Every value of an array formula's block is saved with it.
      const RangeRef block = c.formula->array ? *c.formula->array : RangeRef::cell(at);
      if (std::uint64_t(block.row_count()) * block.col_count() > (std::uint64_t{1} << 20)) return compare(at);
      for (std::uint32_t r = block.start.row; r <= block.end.row; ++r)
        for (std::uint32_t col = block.start.col; col <= block.end.col; ++col) compare(CellRef{r, col});
    });
  }
}

}  // namespace

std::vector<Category> diff_source(const Workbook& wb, std::string_view source, std::string_view written,
                                  const std::vector<RawSheet>* written_sheets, u64 max_report) {
  Diffs pivots{"pivotParts", 0, {}, max_report}, prefixes{"functionPrefixes", 0, {}, max_report},
      saved{"savedValues", 0, {}, max_report};
  // Only a package of worksheet parts has texts to compare; a binary or legacy file has none.
  auto read = raw_sheets(source);
  std::optional<std::vector<RawSheet>> parsed;
  if (read && !written_sheets) {
    if (auto w = raw_sheets(written)) {
      parsed = std::move(*w);
      written_sheets = &*parsed;
    }
  }
  if (read && written_sheets) {
    diff_pivots(pivots, raw_pivots(source, *read), raw_pivots(written, *written_sheets));
    diff_prefixes(prefixes, *read, *written_sheets);
    diff_saved(saved, wb, *read, *written_sheets);
  }
  std::vector<Category> out;
  for (Diffs* d : {&pivots, &prefixes, &saved}) out.push_back(std::move(*d).done());
  return out;
}

std::vector<Category> diff_source(const Workbook& wb, std::string_view source, std::string_view written,
                                  u64 max_report) {
  return diff_source(wb, source, written, nullptr, max_report);
}

}  // namespace quorvane::check
