// A changed table written over its part as read: what the part says beyond the model (the cell
// styles and differential formats of the table and of its columns, the sort state, the extension
// list) stays where the model does not contradict it.
#include "formats/xlsx/tables/table_merge.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "core/text.h"
#include "formats/package/xml_splice.h"
#include "formats/xlsx/sheets/kept_rule.h"

namespace quorvane::table_merge {
namespace {

using Span = xml::Spans::Span;

// One change to the model's text: the bytes from `begin` to `end` become `with`.
struct Change {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string with;
};

std::string start_tag(const Span& s, const std::string& attrs) {
  std::string text = "<" + std::string(s.qname);
  if (!attrs.empty() && attrs.front() != ' ') text += ' ';
  return text + attrs + (s.empty ? "/>" : ">");
}

// An element as read that can go into the model's part as it stands: written without a prefix,
// so in the main namespace the model's part declares as its default.
bool unprefixed(const Span& s) { return s.prefix().empty(); }

}  // namespace

std::string over(std::string model, std::string_view read, const RangeRef& range, bool sorted) {
  const auto now = xml::Spans::parse(model);
  const auto then = xml::Spans::parse(read);
  if (!now || !then || now->size() == 0 || then->size() == 0) return model;
  std::vector<Change> changes;
  const Span& root = now->at(now->root());
  // The model owns the table's place, rows and kind; the insert row and its shift describe rows as
  // read.
  changes.push_back({root.begin, root.tag_end,
                     start_tag(root, kept::merge_attrs(root.attrs, then->at(then->root()).attrs,
                                                       {"ref", "headerRowCount", "totalsRowCount", "totalsRowShown",
                                                        "tableType", "insertRow", "insertRowShift"}))});
  // A column as read lends its look to the column of the same name; while the table has as many
  // columns as read, to the one in its place when none bears its name (a column renamed).
  const auto now_cols = now->child(now->root(), "tableColumns");
  const auto then_cols = then->child(then->root(), "tableColumns");
  if (now_cols && then_cols) {
    const std::vector<xml::Spans::Id> read_cols = then->kids(*then_cols, "tableColumn");
    const std::vector<xml::Spans::Id> cols = now->kids(*now_cols, "tableColumn");
    for (std::size_t i = 0; i < cols.size(); ++i) {
      const xml::Spans::Id col = cols[i];
      const std::string name = to_lower_full(now->attr(col, "name").value_or(""));
      auto same = std::find_if(read_cols.begin(), read_cols.end(), [&](xml::Spans::Id r) {
        return to_lower_full(then->attr(r, "name").value_or("")) == name;
      });
      if (same == read_cols.end() && read_cols.size() == cols.size()) {
        same = read_cols.begin() + static_cast<std::ptrdiff_t>(i);
        const std::string there = to_lower_full(then->attr(*same, "name").value_or(""));
        // The column in its place was read under a name another column now bears: not this one.
        const bool taken = std::any_of(cols.begin(), cols.end(), [&](xml::Spans::Id c) {
          return to_lower_full(now->attr(c, "name").value_or("")) == there;
        });
        if (taken) same = read_cols.end();
      }
      if (same == read_cols.end()) continue;
      const Span& s = now->at(col);
      changes.push_back({s.begin, s.tag_end,
                         start_tag(s, kept::merge_attrs(s.attrs, then->at(*same).attrs,
                                                        {"id", "name", "totalsRowFunction", "totalsRowLabel",
                                                         "uniqueName", "queryTableFieldId"}))});
    }
  }
  // The sort the rows were last put in, while it names cells of the table and no sort moved them.
  if (!sorted) {
    std::optional<xml::Spans::Id> sort = then->child(then->root(), "sortState");
    bool in_filter = false;
    if (!sort)
      if (const auto filter = then->child(then->root(), "autoFilter")) {
        sort = then->child(*filter, "sortState");
        in_filter = sort.has_value();
      }
    const auto ref = sort ? then->attr(*sort, "ref") : std::nullopt;
    const auto sorted_cells = ref ? RangeRef::parse(*ref) : std::nullopt;
    if (sorted_cells && range.contains(*sorted_cells) && unprefixed(then->at(*sort))) {
      const std::string text(then->source(*sort));
      const auto filter = now->child(now->root(), "autoFilter");
      if (in_filter && filter) {
        const Span& f = now->at(*filter);
        if (f.empty) {
          const std::string qname(f.qname);
          changes.push_back({f.begin, f.end, start_tag(Span{.qname = f.qname}, std::string(f.attrs)) + text + "</" + qname + ">"});
        } else {
          changes.push_back({f.close, f.close, text});
        }
      } else if (!in_filter && now_cols) {
        changes.push_back({now->at(*now_cols).begin, now->at(*now_cols).begin, text});
      }
    }
  }
  // The extension list (a table's alternative text, ...) goes last, as the schema has it.
  if (const auto ext = then->child(then->root(), "extLst"); ext && unprefixed(then->at(*ext)) && !root.empty)
    changes.push_back({root.close, root.close, std::string(then->source(*ext))});
  std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.begin > b.begin; });
  for (const Change& c : changes) model.replace(c.begin, c.end - c.begin, c.with);
  return model;
}

}  // namespace quorvane::table_merge
