// A query table's query through columns inserted into or deleted from its table.
#include "formats/xlsx/tables/table_query.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/package/xml.h"
#include "formats/package/xml_splice.h"

namespace quorvane::table_query {
namespace {

using Id = xml::Spans::Id;

// The parts of the query part an edit of the table's columns changes.
struct Fields {
  // The ids below are handles into these spans, so the two travel together in one value.
  xml::Spans spans;
  Id refresh = 0;
  std::optional<Id> list;  // queryTableFields
  std::vector<Id> fields;
  std::string prefix;      // "x:" when the fields are written under a prefix

  // A field without the attribute counts as bound; "0" and "false" are the two ways XML writes a
  // false boolean.
  bool unbound(Id f) const { return spans.attr(f, "dataBound") == "0" || spans.attr(f, "dataBound") == "false"; }
  // Fields no query column fills, at the start and at the end of the list.
  std::size_t leading_unbound() const {
    std::size_t n = 0;
    while (n < fields.size() && unbound(fields[n])) ++n;
    return n;
  }
  // When no field is bound, this and leading_unbound both return the full list size, so callers
  // test the left side first and a field is never counted on both.
  std::size_t trailing_unbound() const {
    std::size_t n = 0;
    while (n < fields.size() && unbound(fields[fields.size() - 1 - n])) ++n;
    return n;
  }
  // The field of the table column with that id.
  std::optional<std::size_t> of_column(std::uint32_t id) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (spans.number(fields[i], "tableColumnId") == id) return i;
    return std::nullopt;
  }
};

// None only when the part does not parse or holds no element. A part without a refresh element or
// field list still succeeds, with `list` empty, and callers must check `list` before they use
// `refresh`.
std::optional<Fields> fields_of(const std::string& part) {
  auto spans = xml::Spans::parse(part);
  if (!spans || spans->size() == 0) return std::nullopt;
  Fields f{.spans = std::move(*spans)};
  const auto refresh = f.spans.child(f.spans.root(), "queryTableRefresh");
  if (!refresh) return f;
  f.refresh = *refresh;
  f.list = f.spans.child(*refresh, "queryTableFields");
  if (f.list) {
    f.fields = f.spans.kids(*f.list, "queryTableField");
    f.prefix = std::string(f.spans.at(*f.list).prefix());
    if (!f.prefix.empty()) f.prefix += ':';
  }
  return f;
}

// The unbound-column count of one side moved by `delta`, where the file states one.
void shift_unbound(const Fields& f, xml::Splice& splice, std::string_view attr, std::int64_t delta) {
  if (delta == 0) return;
  const auto now = f.spans.number(f.refresh, attr);
  if (!now) return;
  // The sum is signed and stops at zero, so a file that states 1 and loses 2 columns gets 0
  // instead of a wrapped number.
  const std::int64_t next = std::max<std::int64_t>(0, static_cast<std::int64_t>(*now) + delta);
  splice.set_attr(f.refresh, attr, std::to_string(next));
}

// Sibling order under the refresh element, given to the splice so that a new
// queryTableDeletedFields lands after the fields and before a sortState or extLst.
constexpr std::array<std::string_view, 4> refresh_order = {"queryTableFields", "queryTableDeletedFields", "sortState",
                                                           "extLst"};

}  // namespace

// Works on a copy, so `query` stays as it was. Null means that no consistent query could be made:
// the part does not parse, the ids run out or the splice fails. A `pos` past the last column
// appends.
std::shared_ptr<const TableQuery> inserted(const TableQuery& query, std::size_t pos, std::size_t count) {
  pos = std::min(pos, query.column_ids.size());
  auto out = std::make_shared<TableQuery>(query);
  // New column ids continue from the highest one in use, so ids {1, 5, 3} are followed by 6. The
  // 64-bit counter lets the limit be tested before the narrowing cast.
  std::uint64_t column_id = 0;
  for (const std::uint32_t id : query.column_ids) column_id = std::max<std::uint64_t>(column_id, id);
  auto f = fields_of(query.part);
  if (!f) return nullptr;
  std::vector<std::uint32_t> ids;
  std::vector<std::string> attrs;
  if (!f->list) {
    // A query without refresh fields names no column: the new ones take ids and nothing more.
    for (std::size_t i = 0; i < count; ++i) {
      if (column_id >= UINT32_MAX) return nullptr;
      ids.push_back(static_cast<std::uint32_t>(++column_id));
      attrs.emplace_back();
    }
  } else {
    std::uint64_t field_id = 0;
    for (const Id field : f->fields) field_id = std::max(field_id, f->spans.number(field, "id").value_or(0));
    // Takes the larger of the highest field id plus one and the file's nextId, so neither a stale
    // nor a missing nextId leads to a repeated id. With fields up to 3 and nextId 7, two columns
    // get 7 and 8, and nextId becomes 9.
    field_id = std::max(field_id + 1, f->spans.number(f->refresh, "nextId").value_or(0));
    std::string added;
    for (std::size_t i = 0; i < count; ++i) {
      if (column_id >= UINT32_MAX || field_id >= UINT32_MAX) return nullptr;
      const std::string col = std::to_string(++column_id);
      const std::string fid = std::to_string(field_id++);
      ids.push_back(static_cast<std::uint32_t>(column_id));
      attrs.push_back(" uniqueName=\"" + col + "\" queryTableFieldId=\"" + fid + "\"");
      added += "<" + f->prefix + "queryTableField id=\"" + fid + "\" dataBound=\"0\" tableColumnId=\"" + col + "\"/>";
    }
    xml::Splice splice(f->spans);
    // The new fields stand where their columns do: before the field of the column after them.
    std::optional<std::size_t> at;
    if (pos < query.column_ids.size()) at = f->of_column(query.column_ids[pos]);
    if (!at && pos > 0)
      if (const auto before = f->of_column(query.column_ids[pos - 1])) at = *before + 1;
    // With no field found for either neighbour, the new fields go at the end of the list.
    const std::size_t k = at.value_or(f->fields.size());
    if (f->fields.empty()) {
      splice.replace_inner(*f->list, added);
    } else if (k < f->fields.size()) {
      // The neighbouring field is replaced by itself plus the new text, which makes the insertion
      // a single edit.
      splice.replace(f->fields[k], added + std::string(f->spans.source(f->fields[k])));
    } else {
      splice.replace(f->fields.back(), std::string(f->spans.source(f->fields.back())) + added);
    }
    splice.set_attr(*f->list, "count", std::to_string(f->fields.size() + count));
    splice.set_attr(f->refresh, "nextId", std::to_string(field_id));
    const auto delta = static_cast<std::int64_t>(count);
    // New fields are unbound, so they lengthen a run they touch. With 5 fields, 1 leading and 1
    // trailing unbound, k of 0 or 1 adds to the left count, 4 or 5 to the right, and 2 or 3 to
    // neither.
    if (k <= f->leading_unbound())
      shift_unbound(*f, splice, "unboundColumnsLeft", delta);
    else if (k >= f->fields.size() - f->trailing_unbound())
      shift_unbound(*f, splice, "unboundColumnsRight", delta);
    auto text = splice.result();
    if (!text) return nullptr;
    out->part = std::move(*text);
  }
  // Ids and attributes are parallel lists indexed by column, so both take the new entries at the
  // same place.
  out->column_ids.insert(out->column_ids.begin() + static_cast<std::ptrdiff_t>(pos), ids.begin(), ids.end());
  out->column_attrs.insert(out->column_attrs.begin() + static_cast<std::ptrdiff_t>(pos),
                           std::make_move_iterator(attrs.begin()), std::make_move_iterator(attrs.end()));
  return out;
}

// Removes the columns from the copy's lists, then their fields from the part. Null means the part
// could not be parsed or spliced.
std::shared_ptr<const TableQuery> deleted(const TableQuery& query, std::size_t pos, std::size_t count) {
  pos = std::min(pos, query.column_ids.size());
  // `pos` is already clamped, so the subtraction cannot wrap: 5 columns with `pos` 3 and `count` 9
  // delete 2.
  count = std::min(count, query.column_ids.size() - pos);
  auto out = std::make_shared<TableQuery>(query);
  const auto first = static_cast<std::ptrdiff_t>(pos);
  const auto last = static_cast<std::ptrdiff_t>(pos + count);
  out->column_ids.erase(out->column_ids.begin() + first, out->column_ids.begin() + last);
  out->column_attrs.erase(out->column_attrs.begin() + first, out->column_attrs.begin() + last);
  auto f = fields_of(query.part);
  if (!f) return nullptr;
  if (!f->list) return out;
  xml::Splice splice(f->spans);
  // Both runs are measured on the list as read, and the indices compared with them below are from
  // that same list, so earlier removals do not shift them.
  const std::size_t leading = f->leading_unbound();
  const std::size_t trailing = f->trailing_unbound();
  std::int64_t left = 0;
  std::int64_t right = 0;
  std::size_t gone = 0;
  std::string deleted_fields;
  for (std::size_t i = pos; i < pos + count; ++i) {
    const auto k = f->of_column(query.column_ids[i]);
    if (!k) continue;
    const Id field = f->fields[*k];
    splice.remove(field);
    ++gone;
    // An unbound field only lowers the count of the run it stood in, and one between bound fields
    // changes neither. A bound field is instead recorded by name among the deleted ones.
    if (f->unbound(field)) {
      if (*k < leading) --left;
      else if (*k >= f->fields.size() - trailing) --right;
    } else if (const auto name = f->spans.attr(field, "name")) {
      deleted_fields += "<" + f->prefix + "deletedField name=\"" + xml::esc_attr(*name) + "\"/>";
    }
  }
  if (gone == 0) return out;
  // Counts removed fields, not columns, because a deleted column may have had no field.
  splice.set_attr(*f->list, "count", std::to_string(f->fields.size() - gone));
  shift_unbound(*f, splice, "unboundColumnsLeft", left);
  shift_unbound(*f, splice, "unboundColumnsRight", right);
  if (!deleted_fields.empty()) {
    if (const auto list = f->spans.child(f->refresh, "queryTableDeletedFields")) {
      const std::size_t had = f->spans.kids(*list, "deletedField").size();
      // Each new entry is one empty element with its name escaped, so the number of "<" is the
      // number of entries.
      const std::size_t added = static_cast<std::size_t>(std::count(deleted_fields.begin(), deleted_fields.end(), '<'));
      // Earlier entries stay ahead of the new ones: 2 present and 1 added give a count of 3.
      splice.replace(*list, "<" + std::string(f->spans.at(*list).qname) + " count=\"" + std::to_string(had + added) +
                                "\">" + std::string(f->spans.inner(*list)) + deleted_fields + "</" +
                                std::string(f->spans.at(*list).qname) + ">");
    } else {
      const std::size_t added = static_cast<std::size_t>(std::count(deleted_fields.begin(), deleted_fields.end(), '<'));
      splice.insert(f->refresh, refresh_order, "queryTableDeletedFields",
                    "<" + f->prefix + "queryTableDeletedFields count=\"" + std::to_string(added) + "\">" +
                        deleted_fields + "</" + f->prefix + "queryTableDeletedFields>");
    }
  }
  auto text = splice.result();
  if (!text) return nullptr;
  out->part = std::move(*text);
  return out;
}

}  // namespace quorvane::table_query
