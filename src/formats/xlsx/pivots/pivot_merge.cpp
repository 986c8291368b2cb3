// Merging a PivotTable's parts as read into the parts made from its changed model, and the
// renumbering of style ids in parts kept as read.
#include "formats/xlsx/pivots/pivot_merge.h"

#include <algorithm>
#include <span>
#include <vector>

#include "core/text.h"
#include "formats/package/xml.h"
#include "formats/xlsx/styles/styles_read.h"

namespace quorvane::pivot_merge {
namespace {

std::string_view local_of(std::string_view qname) {
  const std::size_t colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

bool is_decl(std::string_view qname) { return qname == "xmlns" || qname.starts_with("xmlns:"); }

// One element of a part as written: where it lies in the text, its attribute text, and its
// children down to the depth asked for.
struct Raw {
  std::string_view qname;
  std::string_view body;
  std::size_t begin = 0;    // its "<"
  std::size_t tag_end = 0;  // just past its start tag
  std::size_t close = 0;    // its end tag's "<" (tag_end for an empty element)
  std::size_t end = 0;      // just past the element
  std::vector<Raw> kids;

  std::string_view local() const { return local_of(qname); }
  const Raw* kid(std::string_view name) const {
    for (const Raw& k : kids)
      if (k.local() == name) return &k;
    return nullptr;
  }
};

// Reads the element `start` opens; its children are recorded `depth` levels down and skipped
// below that, so the recursion is as deep as `depth` at most.
bool read_element(xml::Reader& r, const xml::Event& start, int depth, Raw& out) {
  out.qname = start.name;
  out.body = start.body;
  out.begin = start.offset;
  out.tag_end = start.offset + start.raw.size();
  if (start.kind == xml::Tok::Empty) {
    out.close = out.end = out.tag_end;
    return true;
  }
  std::size_t skipping = 0;
  for (;;) {
    const xml::Event e = r.next();
    if (e.kind == xml::Tok::Error || e.kind == xml::Tok::Eof) return false;
    if (skipping > 0) {
      if (e.kind == xml::Tok::Start) ++skipping;
      else if (e.kind == xml::Tok::End) --skipping;
      continue;
    }
    if (e.kind == xml::Tok::Start || e.kind == xml::Tok::Empty) {
      if (depth > 0) {
        Raw kid;
        if (!read_element(r, e, depth - 1, kid)) return false;
        out.kids.push_back(std::move(kid));
      } else if (e.kind == xml::Tok::Start) {
        skipping = 1;
      }
    } else if (e.kind == xml::Tok::End) {
      out.close = e.offset;
      out.end = e.offset + e.raw.size();
      return true;
    }
  }
}

std::optional<Raw> parse_raw(std::string_view text, int depth) {
  xml::Reader r(text);
  for (;;) {
    const xml::Event e = r.next();
    if (e.kind == xml::Tok::Error || e.kind == xml::Tok::Eof) return std::nullopt;
    if (e.kind != xml::Tok::Start && e.kind != xml::Tok::Empty) continue;
    Raw root;
    if (!read_element(r, e, depth, root)) return std::nullopt;
    return root;
  }
}

using AttrList = std::vector<std::pair<std::string_view, std::string_view>>;

AttrList attrs_of(std::string_view body) {
  AttrList out;
  xml::AttrScan scan(body);
  xml::RawAttr a;
  for (auto step = scan.next(a); step != xml::AttrScan::Step::Done; step = scan.next(a))
    if (step == xml::AttrScan::Step::Attr) out.emplace_back(a.qname, a.value);
  return out;
}

const std::pair<std::string_view, std::string_view>* find_attr(const AttrList& list, std::string_view qname) {
  const bool decl = is_decl(qname);
  for (const auto& a : list)
    if (decl ? a.first == qname : (!is_decl(a.first) && local_of(a.first) == local_of(qname))) return &a;
  return nullptr;
}

using Owned = std::span<const std::string_view>;

bool owned_by(Owned owned, std::string_view qname) {
  return std::find(owned.begin(), owned.end(), local_of(qname)) != owned.end();
}

// A start tag from the written element and the one read. What the model owns comes from the
// written one; anything else the read one had keeps its value there, and what the writer puts by
// default where the read one said nothing goes (the file meant the default). Without a read
// element the written tag stands.
std::string merged_tag(const Raw& written, const Raw* read, Owned owned,
                       const std::optional<std::string>& num_fmt = std::nullopt) {
  const AttrList w = attrs_of(written.body);
  const AttrList o = read ? attrs_of(read->body) : AttrList{};
  std::string s = "<" + std::string(written.qname);
  const auto put = [&](std::string_view q, std::string_view v) {
    s += ' ';
    s += q;
    s += "=\"";
    s += v;
    s += '"';
  };
  bool fmt_done = false;
  for (const auto& [q, v] : w) {
    if (num_fmt && local_of(q) == "numFmtId" && !is_decl(q)) {
      put(q, *num_fmt);
      fmt_done = true;
    } else if (!read || is_decl(q) || owned_by(owned, q)) {
      put(q, v);
    } else if (const auto* theirs = find_attr(o, q)) {
      put(theirs->first, theirs->second);
    }
  }
  for (const auto& [q, v] : o) {
    if (find_attr(w, q) || (!is_decl(q) && owned_by(owned, q))) continue;
    if (num_fmt && local_of(q) == "numFmtId") continue;
    put(q, v);
  }
  if (num_fmt && !fmt_done) put("numFmtId", *num_fmt);
  s += written.close == written.tag_end && written.end == written.tag_end ? "/>" : ">";
  return s;
}

// The code of a format id of the file: from the file's styles, which may redefine a built-in id,
// else built in.
std::optional<std::string> code_of(std::uint32_t id, const PivotParts& origin) {
  for (const auto& [file_id, code] : origin.num_fmts)
    if (file_id == id) return code;
  if (const auto code = builtin_format(id)) return std::string(*code);
  return std::nullopt;
}

// The number format a field element of the file names, as this save's id.
std::optional<std::string> save_format(const Raw* read, const PivotParts& origin, const NumFmtLookup& lookup) {
  if (!read || !lookup) return std::nullopt;
  const AttrList o = attrs_of(read->body);
  const auto* id = find_attr(o, "numFmtId");
  if (!id) return std::nullopt;
  const auto n = xml::parse_u32(id->second);
  if (!n) return std::nullopt;
  const auto code = code_of(*n, origin);
  if (!code) return std::nullopt;
  const auto saved = lookup(*code);
  return saved ? std::optional<std::string>(std::to_string(*saved)) : std::nullopt;
}

// For each field written (by name), the position of the field of the same name in the cache
// read, each of those taken once.
std::vector<std::optional<std::size_t>> match_fields(const std::vector<std::string>& written,
                                                     const std::vector<std::string>& read) {
  std::vector<std::optional<std::size_t>> out(written.size());
  std::vector<bool> taken(read.size(), false);
  for (std::size_t k = 0; k < written.size(); ++k) {
    const std::string key = to_lower_full(written[k]);
    for (std::size_t j = 0; j < read.size(); ++j)
      if (!taken[j] && to_lower_full(read[j]) == key) {
        taken[j] = true;
        out[k] = j;
        break;
      }
  }
  return out;
}

std::vector<std::string> cache_field_names(std::string_view cache_text) {
  std::vector<std::string> out;
  auto tree = xml::parse(cache_text);
  if (!tree) return out;
  if (const El* fields = tree->child("cacheFields"))
    for (const El& f : fields->kids("cacheField")) out.emplace_back(f.attr("name").value_or(""));
  return out;
}

std::string dxf_renumbered(std::string text, const std::map<std::uint32_t, std::uint32_t>& dxfs) {
  return renumber(std::move(text), "dxfId", [&](std::uint32_t id) -> std::optional<std::uint32_t> {
    const auto it = dxfs.find(id);
    return it == dxfs.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
  });
}

// The written text with the start tags of the root, its list of fields (`list`, `item`) and one
// more child (`single`) merged, and the read root's extension list added when the written one
// has none.
struct Plan {
  Owned root;
  std::string_view list;
  std::string_view item;
  Owned item_owned;
  std::string_view single;
  Owned single_owned;
};

std::string merge(const std::string& written, std::string_view read_text, const Plan& plan,
                  const std::vector<std::optional<std::size_t>>& matches,
                  const std::function<std::optional<std::string>(const Raw*)>& item_format,
                  const std::map<std::uint32_t, std::uint32_t>& dxfs) {
  const auto w = parse_raw(written, 2);
  const auto o = parse_raw(read_text, 2);
  if (!w || !o || w->close == w->tag_end) return written;
  std::string s = written.substr(0, w->begin);
  s += merged_tag(*w, &*o, plan.root);
  std::size_t pos = w->tag_end;
  const Raw* read_list = o->kid(plan.list);
  for (const Raw& kid : w->kids) {
    s.append(written, pos, kid.begin - pos);
    if (kid.local() == plan.list) {
      s.append(written, kid.begin, kid.tag_end - kid.begin);
      std::size_t at = kid.tag_end;
      std::size_t k = 0;
      for (const Raw& item : kid.kids) {
        s.append(written, at, item.begin - at);
        const Raw* theirs = nullptr;
        if (item.local() == plan.item) {
          const auto j = k < matches.size() ? matches[k] : std::nullopt;
          ++k;
          if (j && read_list) {
            std::size_t seen = 0;
            for (const Raw& r : read_list->kids)
              if (r.local() == plan.item && seen++ == *j) {
                theirs = &r;
                break;
              }
          }
        }
        s += merged_tag(item, theirs, plan.item_owned, item_format(theirs));
        s.append(written, item.tag_end, item.end - item.tag_end);
        at = item.end;
      }
      s.append(written, at, kid.end - at);
    } else if (kid.local() == plan.single) {
      s += merged_tag(kid, o->kid(plan.single), plan.single_owned);
      s.append(written, kid.tag_end, kid.end - kid.tag_end);
    } else {
      s.append(written, kid.begin, kid.end - kid.begin);
    }
    pos = kid.end;
  }
  s.append(written, pos, w->close - pos);
  if (!w->kid("extLst"))
    if (const Raw* ext = o->kid("extLst"))
      s += dxf_renumbered(std::string(read_text.substr(ext->begin, ext->end - ext->begin)), dxfs);
  s.append(written, w->close, std::string::npos);
  return s;
}

}  // namespace

namespace {

std::string_view cache_text(const PivotParts& origin) {
  return origin.cache ? std::string_view(origin.cache->definition) : std::string_view();
}

}  // namespace

std::string renumber(std::string text, std::string_view name,
                     const std::function<std::optional<std::uint32_t>(std::uint32_t)>& map) {
  const std::string key = std::string(name) + "=\"";
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
    if (at > 0 && !xml::is_xml_space(text[at - 1]) && text[at - 1] != ':') continue;
    const std::size_t from = at + key.size();
    const std::size_t end = text.find('"', from);
    if (end == std::string::npos) break;
    const auto id = xml::parse_u32(std::string_view(text).substr(from, end - from));
    if (!id) continue;
    if (const auto to = map(*id)) text.replace(from, end - from, std::to_string(*to));
  }
  return text;
}

std::string with_save_ids(std::string text, const PivotParts& origin, const NumFmtLookup& lookup,
                          const std::map<std::uint32_t, std::uint32_t>& dxfs) {
  text = renumber(std::move(text), "numFmtId", [&](std::uint32_t id) -> std::optional<std::uint32_t> {
    if (!lookup) return std::nullopt;
    for (const auto& [file_id, code] : origin.num_fmts)
      if (file_id == id) return lookup(code).value_or(0);
    return std::nullopt;
  });
  return dxf_renumbered(std::move(text), dxfs);
}

std::string table(const std::string& written, const PivotParts& origin, const pivot::Cache& cache,
                  const NumFmtLookup& lookup, const std::map<std::uint32_t, std::uint32_t>& dxfs) {
  std::vector<std::string> names;
  for (const pivot::CField& f : cache.fields) names.push_back(f.name);
  const auto matches = match_fields(names, cache_field_names(cache_text(origin)));
  static constexpr std::string_view root[] = {"name",           "cacheId",       "compact",    "compactData",
                                              "outline",        "outlineData",   "showHeaders", "rowGrandTotals",
                                              "colGrandTotals", "dataOnRows",    "dataPosition"};
  static constexpr std::string_view field[] = {"axis",         "dataField", "sortType", "defaultSubtotal",
                                               "subtotalTop",  "compact",   "outline",  "multipleItemSelectionAllowed"};
  static constexpr std::string_view style[] = {"name"};
  const Plan plan{root, "pivotFields", "pivotField", field, "pivotTableStyleInfo", style};
  return merge(written, origin.definition, plan, matches,
               [&](const Raw* read) { return save_format(read, origin, lookup); }, dxfs);
}

std::string cache(const std::string& written, const PivotParts& origin, const NumFmtLookup& lookup) {
  const auto matches = match_fields(cache_field_names(written), cache_field_names(cache_text(origin)));
  // The records are this save's: so are the attributes that say when and by whom they were made.
  static constexpr std::string_view root[] = {"id",           "recordCount", "saveData",        "refreshOnLoad",
                                              "refreshedBy",  "refreshedDate", "refreshedVersion"};
  static constexpr std::string_view field[] = {"name", "formula", "databaseField"};
  const Plan plan{root, "cacheFields", "cacheField", field, "", {}};
  return merge(written, cache_text(origin), plan, matches,
               [&](const Raw* read) { return save_format(read, origin, lookup); }, {});
}

}  // namespace quorvane::pivot_merge
