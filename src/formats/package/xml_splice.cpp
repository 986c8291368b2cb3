// Editing a part's text where it lies: the element spans of a document and the splices made on them.
#include "formats/package/xml_splice.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <tuple>

#include "formats/package/xml.h"

namespace quorvane::xml {
namespace {

// Reads a document into a flat table of element spans, byte ranges over the original text, and
// builds an edited text by splicing at those ranges. Spans::parse numbers elements in document
// order, and those ids tie the lookups, the parallel walk in elements_of and the edits together.
// Spans hold views, so the parsed text has to outlive them. Splice only queues changes against
// offsets in the unedited text; result sorts them and copies the untouched stretches between them,
// so queued edits never shift one another.
std::string_view local_of(std::string_view qname) {
  const std::size_t colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// The raw value of the attribute written with exactly this qualified name.
std::optional<std::string_view> raw_attr(std::string_view attrs, std::string_view qname) {
  // The scan reports malformed attributes as steps of their own, and those leave `a` holding the
  // previous attribute, so the step is tested before the name is.
  AttrScan scan(attrs);
  RawAttr a;
  for (auto step = scan.next(a); step != AttrScan::Step::Done; step = scan.next(a))
    if (step == AttrScan::Step::Attr && a.qname == qname) return a.value;
  return std::nullopt;
}

}  // namespace

std::string_view Spans::Span::local() const { return local_of(qname); }

std::string_view Spans::Span::prefix() const {
  const std::size_t colon = qname.find(':');
  return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}

std::optional<Spans> Spans::parse(std::string_view text) {
  Spans out;
  out.text_ = text;
  // An element with content takes two "<" and an empty one takes one, so half the count is a
  // starting guess: `<a><b/></a>` has three, giving room for two.
  out.spans_.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '<')) / 2 + 1);
  Reader r(text);
  std::vector<Id> open;
  bool rooted = false;
  for (;;) {
    const Event e = r.next();
    switch (e.kind) {
      // Reader faults, a repeated attribute among them, refuse the whole document, since spans
      // after a fault could not be relied on as edit positions.
      case Tok::Error: return std::nullopt;
      case Tok::Eof:
        if (!rooted || !open.empty()) return std::nullopt;
        return out;
      case Tok::Start:
      case Tok::Empty: {
        if (open.empty() && rooted) return std::nullopt;  // a second root
        if (open.size() >= max_depth) return std::nullopt;
        rooted = true;
        // The id is the index in spans_, given when the start tag is met. A parent therefore has a
        // lower id than its descendants and kids lists ascend, which declarations_around needs for
        // its binary search.
        const Id id = static_cast<Id>(out.spans_.size());
        Span s;
        s.qname = e.name;
        s.attrs = e.body;
        s.begin = e.offset;
        s.tag_end = e.offset + e.raw.size();
        s.empty = e.kind == Tok::Empty;
        // An empty element has no end tag, so its close and end both fall just after the tag. For
        // a Start they are filled in when the matching End arrives.
        if (s.empty) s.close = s.end = s.tag_end;
        out.spans_.push_back(std::move(s));
        if (!open.empty()) out.spans_[open.back()].kids.push_back(id);
        if (e.kind == Tok::Start) open.push_back(id);
        break;
      }
      case Tok::End: {
        // The reader does not match end tags against start tags, so nesting is checked here, by
        // qualified name: `<x:a></y:a>` is refused although the local names agree.
        if (open.empty() || out.spans_[open.back()].qname != e.name) return std::nullopt;
        Span& s = out.spans_[open.back()];
        s.close = e.offset;
        s.end = e.offset + e.raw.size();
        open.pop_back();
        break;
      }
      default: break;
    }
  }
}

std::optional<Spans::Id> Spans::child(Id parent, std::string_view local) const {
  for (const Id k : spans_[parent].kids)
    if (spans_[k].local() == local) return k;
  return std::nullopt;
}

std::vector<Spans::Id> Spans::kids(Id parent, std::string_view local) const {
  std::vector<Id> out;
  for (const Id k : spans_[parent].kids)
    if (spans_[k].local() == local) out.push_back(k);
  return out;
}

// Matches by local name whatever the prefix, and the first match wins. Namespace declarations are
// passed over first, or `xmlns:val` would answer a request for "val".
std::optional<std::string> Spans::attr(Id id, std::string_view local) const {
  AttrScan scan(spans_[id].attrs);
  RawAttr a;
  for (auto step = scan.next(a); step != AttrScan::Step::Done; step = scan.next(a)) {
    if (step != AttrScan::Step::Attr || a.qname == "xmlns" || a.qname.starts_with("xmlns:")) continue;
    if (local_of(a.qname) != local) continue;
    if (a.value.find('&') == std::string_view::npos) return std::string(a.value);
    // References resolved; one that does not resolve stays as written.
    std::string out;
    for (std::size_t i = 0; i < a.value.size(); ++i) {
      const std::size_t semi = a.value[i] == '&' ? a.value.find(';', i) : std::string_view::npos;
      if (semi == std::string_view::npos || !resolve_ref(a.value.substr(i + 1, semi - i - 1), out)) {
        out += a.value[i];
        continue;
      }
      // Moves to the ";" and the loop steps past it. In `a&amp;b` the reference starts at 1 and
      // its ";" is at 5, so reading goes on at 6 with "b".
      i = semi;
    }
    return out;
  }
  return std::nullopt;
}

std::optional<std::string> Spans::child_val(Id parent, std::string_view local) const {
  const auto c = child(parent, local);
  return c ? attr(*c, "val") : std::nullopt;
}

// Reads the element's inner text again and keeps only what lies at depth 0, so `<a>x<b>y</b>z</a>`
// gives "xz". Empty tags leave the depth alone because no End follows them. A reference that does
// not resolve is kept as written.
std::string Spans::text_of(Id id) const {
  std::string out;
  Reader r(inner(id));
  int depth = 0;
  for (;;) {
    const Event e = r.next();
    if (e.kind == Tok::Eof || e.kind == Tok::Error) break;
    if (e.kind == Tok::Start) ++depth;
    if (e.kind == Tok::End) --depth;
    if (depth != 0) continue;
    if (e.kind == Tok::Text || e.kind == Tok::CData) out += e.body;
    if (e.kind == Tok::Ref && !resolve_ref(e.name, out)) out += e.raw;
  }
  return out;
}

std::string_view Spans::source(Id id) const {
  const Span& s = spans_[id];
  return text_.substr(s.begin, s.end - s.begin);
}

std::string_view Spans::inner(Id id) const {
  const Span& s = spans_[id];
  return s.empty ? std::string_view() : text_.substr(s.tag_end, s.close - s.tag_end);
}

// The value comes back as written between the quotes, with references unresolved, unlike attr.
std::optional<std::string> Spans::root_namespace(std::string_view prefix) const {
  if (spans_.empty()) return std::nullopt;
  const std::string qname = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
  const auto v = raw_attr(spans_.front().attrs, qname);
  return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
}

// Starts at 1 because span 0 is the root. The plain search for "xmlns" spares most tags an
// attribute scan. A declaration repeating the root's own URI counts too.
bool Spans::redeclared_below_root(std::string_view prefix) const {
  const std::string qname = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
  for (std::size_t i = 1; i < spans_.size(); ++i)
    if (spans_[i].attrs.find("xmlns") != std::string_view::npos && raw_attr(spans_[i].attrs, qname)) return true;
  return false;
}

// Walks the spans and the tree side by side and pairs children by position, without comparing
// names. A differing child count means the two do not correspond and gives none. In the result,
// indexed by span id, a null entry marks a span the tree has no element for.
std::optional<std::vector<const El*>> elements_of(const Spans& spans, const El& root) {
  std::vector<const El*> out(spans.size(), nullptr);
  std::vector<std::pair<Spans::Id, const El*>> todo{{spans.root(), &root}};
  std::vector<Spans::Id> built;
  while (!todo.empty()) {
    // Copied out of the stack by value, since pop_back ends the life of the entry.
    const auto [id, e] = todo.back();
    todo.pop_back();
    out[id] = e;
    const Spans::Span& span = spans.at(id);
    // Of an extension list the tree holds only the `ext` elements, and it builds inside only the
    // extensions some reader here reads: what it left out has no element.
    const bool ext_list = span.local() == "extLst";
    built.clear();
    for (const Spans::Id k : span.kids)
      if (!ext_list || spans.at(k).local() == "ext") built.push_back(k);
    if (built.size() != e->children.size()) return std::nullopt;
    for (std::size_t i = 0; i < built.size(); ++i) {
      const El* kid = &e->children[i];
      if (ext_list && !is_read_extension(kid->attr("uri").value_or(""))) {
        // An extension that is not read must be childless in the tree. It gets its own entry but
        // is not queued, so the spans below it stay null.
        if (!kid->children.empty()) return std::nullopt;
        out[built[i]] = kid;
        continue;
      }
      todo.emplace_back(built[i], kid);
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> root_declarations(const Spans& spans) {
  std::vector<std::pair<std::string, std::string>> out;
  if (spans.size() == 0) return out;
  AttrScan scan(spans.at(spans.root()).attrs);
  RawAttr a;
  for (auto step = scan.next(a); step != AttrScan::Step::Done; step = scan.next(a)) {
    if (step != AttrScan::Step::Attr) continue;
    if (a.qname == "xmlns") out.emplace_back("", std::string(a.value));
    else if (a.qname.starts_with("xmlns:")) out.emplace_back(std::string(a.qname.substr(6)), std::string(a.value));
  }
  return out;
}

namespace {

// Called from the root inwards, so a prefix already in the list takes the nearer element's URI
// instead of a second entry.
void add_declarations(std::string_view attrs, std::vector<std::pair<std::string, std::string>>& out) {
  AttrScan scan(attrs);
  RawAttr a;
  for (auto step = scan.next(a); step != AttrScan::Step::Done; step = scan.next(a)) {
    if (step != AttrScan::Step::Attr) continue;
    std::string prefix;
    if (a.qname.starts_with("xmlns:")) prefix = std::string(a.qname.substr(6));
    else if (a.qname != "xmlns") continue;
    const auto bound = std::find_if(out.begin(), out.end(), [&](const auto& n) { return n.first == prefix; });
    if (bound != out.end()) bound->second = std::string(a.value);
    else out.emplace_back(std::move(prefix), std::string(a.value));
  }
}

}  // namespace

// Gathers what the ancestors declare; the loop stops on reaching `id`, so its own declarations are
// left out and the root yields an empty list.
std::vector<std::pair<std::string, std::string>> declarations_around(const Spans& spans, Spans::Id id) {
  std::vector<std::pair<std::string, std::string>> out;
  if (id >= spans.size()) return out;
  // Elements are numbered in document order: the ancestor holding `id` is the last child at or
  // before it.
  for (Spans::Id at = spans.root(); at != id;) {
    add_declarations(spans.at(at).attrs, out);
    const auto& kids = spans.at(at).kids;
    // With children 1, 4 and 7 and an `id` of 5, upper_bound finds 7 and the step back gives 4,
    // whose subtree holds 5.
    const auto next = std::upper_bound(kids.begin(), kids.end(), id);
    if (next == kids.begin()) break;
    at = *std::prev(next);
  }
  return out;
}

// A name not in the order gets order.size(), a rank after every listed one.
std::size_t rank_in(std::span<const std::string_view> order, std::string_view local) {
  const auto it = std::find(order.begin(), order.end(), local);
  return static_cast<std::size_t>(it - order.begin());
}

void Splice::replace(Id id, std::string with) {
  const auto& s = spans_.at(id);
  edits_.push_back(Edit{s.begin, s.end, 0, seq_++, std::move(with)});
}

void Splice::replace_inner(Id id, std::string inner) {
  const auto& s = spans_.at(id);
  if (s.empty) {
    // There is no inside range to replace in `<a/>`, so the content is kept with the start tag,
    // which result rewrites as an open tag, the content and an end tag.
    starts_[id].inside.push_back(Edit{0, 0, 0, seq_++, std::move(inner)});
    return;
  }
  edits_.push_back(Edit{s.tag_end, s.close, 0, seq_++, std::move(inner)});
}

// Setting the same qualified name again overwrites the earlier value. The value is later written
// between double quotes as given, so it must arrive already escaped.
void Splice::set_attr(Id id, std::string_view qname, std::string value) {
  auto& attrs = starts_[id].attrs;
  for (auto& [q, v] : attrs)
    if (q == qname) {
      v = std::move(value);
      return;
    }
  attrs.emplace_back(std::string(qname), std::move(value));
}

// Goes before the first child that ranks later, else before the end tag. With order a, b, c and
// children a, c, a new b (rank 1) lands at the start of c (rank 2). Unlisted children rank last,
// so listed names go before them; an unlisted name goes to the end.
void Splice::insert(Id parent, std::span<const std::string_view> order, std::string_view local, std::string xml) {
  const auto& p = spans_.at(parent);
  const std::size_t rank = rank_in(order, local);
  if (p.empty) {
    starts_[parent].inside.push_back(Edit{0, 0, rank, seq_++, std::move(xml)});
    return;
  }
  std::size_t at = p.close;
  for (const Id k : p.kids)
    if (rank < order.size() && rank_in(order, spans_.at(k).local()) > rank) {
      at = spans_.at(k).begin;
      break;
    }
  edits_.push_back(Edit{at, at, rank, seq_++, std::move(xml)});
}

std::optional<std::string> Splice::result() const {
  std::vector<Edit> all = edits_;
  const std::string_view text = spans_.text();
  for (const auto& [id, start] : starts_) {
    const auto& s = spans_.at(id);
    // The start tag again, with the attributes set here in place of those of the same name.
    std::string tag = "<" + std::string(s.qname);
    AttrScan scan(s.attrs);
    RawAttr a;
    std::vector<bool> used(start.attrs.size(), false);
    for (auto step = scan.next(a); step != AttrScan::Step::Done; step = scan.next(a)) {
      if (step != AttrScan::Step::Attr) continue;
      std::string_view value = a.value;
      for (std::size_t i = 0; i < start.attrs.size(); ++i)
        if (start.attrs[i].first == a.qname) {
          value = start.attrs[i].second;
          used[i] = true;
        }
      tag += " " + std::string(a.qname) + "=\"" + std::string(value) + "\"";
    }
    for (std::size_t i = 0; i < start.attrs.size(); ++i)
      if (!used[i]) tag += " " + start.attrs[i].first + "=\"" + start.attrs[i].second + "\"";
    if (s.empty && !start.inside.empty()) {
      std::vector<Edit> inside = start.inside;
      // Several insertions into one empty element share no text offset to sort on, so rank orders
      // them, and then the order of the calls.
      std::stable_sort(inside.begin(), inside.end(),
                       [](const Edit& x, const Edit& y) { return std::tie(x.rank, x.seq) < std::tie(y.rank, y.seq); });
      tag += ">";
      for (const Edit& e : inside) tag += e.with;
      tag += "</" + std::string(s.qname) + ">";
    } else {
      tag += s.empty ? "/>" : ">";
    }
    all.push_back(Edit{s.begin, s.tag_end, 0, 0, std::move(tag)});
  }
  // Insertions at one place come before a change that starts there, in their schema order.
  const auto key = [](const Edit& e) { return std::tuple(e.begin, e.begin == e.end ? 0 : 1, e.rank, e.seq); };
  std::stable_sort(all.begin(), all.end(), [&](const Edit& x, const Edit& y) { return key(x) < key(y); });
  std::string out;
  out.reserve(text.size() + 256);
  std::size_t at = 0;
  for (const Edit& e : all) {
    // Edits may touch but not overlap: after one over 10 to 30, another at 30 is fine, while one
    // at 15 gives none for the whole result. Changing an element that is also replaced whole fails
    // this way.
    if (e.begin < at) return std::nullopt;
    out.append(text.substr(at, e.begin - at));
    out += e.with;
    at = e.end;
  }
  out.append(text.substr(at));
  return out;
}

// The whole value has to be decimal digits that fit 64 bits. "12pt" stops at "p" before the end
// and gives none, as do an empty value, a sign or a leading space.
std::optional<std::uint64_t> Spans::number(Id id, std::string_view local) const {
  const std::optional<std::string> text = attr(id, local);
  if (!text) return std::nullopt;
  std::uint64_t v = 0;
  const char* end = text->data() + text->size();
  const auto [at, ec] = std::from_chars(text->data(), end, v);
  if (ec != std::errc() || at != end) return std::nullopt;
  return v;
}

}  // namespace quorvane::xml
