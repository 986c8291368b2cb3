// Merging a model's attributes over an element's attributes as read.
#include "formats/xlsx/sheets/kept_rule.h"

#include <algorithm>
#include <vector>

#include "formats/package/xml_reader.h"

namespace quorvane::kept {

namespace {

// The attributes of `attrs` whose local names `keep` accepts, as written.
template <class Keep>
std::string filtered(std::string_view attrs, Keep keep) {
  std::string out;
  xml::AttrScan scan(attrs);
  xml::RawAttr a;
  for (auto step = scan.next(a); step != xml::AttrScan::Step::Done; step = scan.next(a)) {
    if (step != xml::AttrScan::Step::Attr || !keep(a.qname)) continue;
    out += ' ';
    // A value written between single quotes may hold a double one.
    const char quote = a.value.find('"') == std::string_view::npos ? '"' : '\'';
    out += a.qname;
    out += '=';
    out += quote;
    out += a.value;
    out += quote;
  }
  return out;
}

bool listed(std::initializer_list<std::string_view> names, std::string_view qname) {
  return std::find(names.begin(), names.end(), xml::local_name(qname)) != names.end();
}

}  // namespace

std::string attrs_without(std::string_view attrs, std::initializer_list<std::string_view> names) {
  return filtered(attrs, [&](std::string_view qname) { return !listed(names, qname); });
}

std::string merge_attrs(std::string_view model, std::string_view as_read, std::initializer_list<std::string_view> dropped) {
  std::vector<std::string_view> named;  // qualified names the model writes
  xml::AttrScan scan(model);
  xml::RawAttr a;
  for (auto step = scan.next(a); step != xml::AttrScan::Step::Done; step = scan.next(a))
    if (step == xml::AttrScan::Step::Attr) named.push_back(a.qname);
  std::string out(model);
  out += filtered(as_read, [&](std::string_view qname) {
    return !listed(dropped, qname) && std::find(named.begin(), named.end(), qname) == named.end();
  });
  return out;
}

}  // namespace quorvane::kept
