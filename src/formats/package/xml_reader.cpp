// The pull tokenizer: finds markup with memchr and hands out views into the input.
#include "formats/package/xml_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/text.h"

namespace quorvane::xml {
namespace {

std::size_t find_from(std::string_view s, std::size_t from, char c) {
  if (from >= s.size()) return std::string_view::npos;
  const void* p = std::memchr(s.data() + from, c, s.size() - from);
  return p ? static_cast<std::size_t>(static_cast<const char*>(p) - s.data()) : std::string_view::npos;
}

// The ">" that closes a document type declaration whose name and outside definition begin at
// `from`, or npos when the text ends first. Quoted literals are passed over before the internal
// subset and inside its declarations; in the subset, comments and processing instructions are
// passed over whole, so that a "]>" or a quote inside them ends nothing.
std::size_t doctype_end(std::string_view s, std::size_t from) {
  constexpr std::size_t none = std::string_view::npos;
  const std::size_t n = s.size();
  // The end of a quoted literal starting at i, or none.
  const auto past_quote = [&](std::size_t i) {
    const std::size_t close = find_from(s, i + 1, s[i]);
    return close == none ? none : close + 1;
  };
  std::size_t i = from;
  // Before the subset, and again after it: up to the ">" outside quotes.
  const auto to_close = [&](std::size_t at) {
    while (at < n) {
      const char c = s[at];
      if (c == '"' || c == '\'') {
        at = past_quote(at);
        if (at == none) return none;
      } else if (c == '>' || c == '[') {
        return at;
      } else {
        ++at;
      }
    }
    return none;
  };
  i = to_close(i);
  if (i == none || s[i] == '>') return i;
  // The internal subset: declarations, comments, processing instructions, parameter-entity
  // references and spaces, up to its "]".
  ++i;
  while (i < n && s[i] != ']') {
    if (s.compare(i, 4, "<!--") == 0) {
      const std::size_t end = s.find("-->", i + 4);
      if (end == none) return none;
      i = end + 3;
    } else if (s.compare(i, 2, "<?") == 0) {
      const std::size_t end = s.find("?>", i + 2);
      if (end == none) return none;
      i = end + 2;
    } else if (s.compare(i, 2, "<!") == 0) {
      // A markup declaration: its literals may hold ">" and "]".
      std::size_t j = i + 2;
      while (j < n && s[j] != '>') {
        if (s[j] == '"' || s[j] == '\'') {
          j = past_quote(j);
          if (j == none) return none;
        } else {
          ++j;
        }
      }
      if (j >= n) return none;
      i = j + 1;
    } else {
      ++i;
    }
  }
  if (i >= n) return none;
  // After the subset only spaces belong before the ">"; anything else is passed over to it.
  for (++i; i < n; ++i) {
    if (s[i] == '>') return i;
    if (s[i] == '"' || s[i] == '\'') {
      i = past_quote(i);
      if (i == none) return none;
      --i;
    }
  }
  return none;
}

}  // namespace

Event Reader::fail(std::string what, std::size_t start) {
  // Every fault found here is markup left open at the end of the input, except a "<!" that
  // starts nothing known while enough input follows to tell.
  truncated_ = what != "invalid markup after \"<!\"" || s_.size() - start < 9;
  error_ = std::move(what);
  pos_ = s_.size();
  Event e;
  e.kind = Tok::Error;
  e.offset = start;
  e.raw = s_.substr(start);
  return e;
}

Event Reader::next() {
  const std::size_t n = s_.size();
  truncated_ = false;
  if (pos_ >= n) {
    truncated_ = true;
    return Event{Tok::Eof, n, {}, {}, {}};
  }
  const std::size_t start = pos_;
  const char c = s_[start];
  if (c == '<') return markup();
  if (c == '&') {
    std::size_t j = start + 1;
    while (j < n && s_[j] != ';' && s_[j] != '<' && s_[j] != '&') ++j;
    Event e;
    e.offset = start;
    if (j < n && s_[j] == ';') {
      e.kind = Tok::Ref;
      e.name = s_.substr(start + 1, j - start - 1);
      e.raw = s_.substr(start, j + 1 - start);
      pos_ = j + 1;
    } else {
      // A lone "&" is ordinary text.
      truncated_ = j >= n;
      e.kind = Tok::Text;
      e.raw = e.body = s_.substr(start, 1);
      pos_ = start + 1;
    }
    return e;
  }
  std::size_t end = find_from(s_, start, '<');
  if (end == std::string_view::npos) end = n;
  const std::size_t amp = find_from(s_.substr(0, end), start, '&');
  if (amp != std::string_view::npos) end = amp;
  truncated_ = end == n;
  pos_ = end;
  Event e;
  e.kind = Tok::Text;
  e.offset = start;
  e.raw = e.body = s_.substr(start, end - start);
  return e;
}

Event Reader::markup() {
  const std::size_t n = s_.size();
  const std::size_t start = pos_;
  Event e;
  e.offset = start;
  if (start + 1 >= n) return fail("unexpected end of input in markup", start);
  const char c = s_[start + 1];
  if (c == '/') {
    const std::size_t gt = find_from(s_, start + 2, '>');
    if (gt == std::string_view::npos) return fail("unclosed end tag", start);
    std::string_view name = s_.substr(start + 2, gt - start - 2);
    while (!name.empty() && is_xml_space(name.back())) name.remove_suffix(1);
    e.kind = Tok::End;
    e.name = name;
    e.raw = s_.substr(start, gt + 1 - start);
    pos_ = gt + 1;
    return e;
  }
  if (c == '?') {
    const std::size_t end = s_.find("?>", start + 2);
    if (end == std::string_view::npos) return fail("unclosed processing instruction", start);
    e.body = s_.substr(start + 2, end - start - 2);
    const bool decl = e.body.substr(0, 3) == "xml" && (e.body.size() == 3 || is_xml_space(e.body[3]));
    e.kind = decl ? Tok::Decl : Tok::Pi;
    e.raw = s_.substr(start, end + 2 - start);
    pos_ = end + 2;
    return e;
  }
  if (c == '!') {
    if (s_.compare(start, 4, "<!--") == 0) {
      const std::size_t end = s_.find("-->", start + 4);
      if (end == std::string_view::npos) return fail("unclosed comment", start);
      e.kind = Tok::Comment;
      e.body = s_.substr(start + 4, end - start - 4);
      e.raw = s_.substr(start, end + 3 - start);
      pos_ = end + 3;
      return e;
    }
    if (s_.compare(start, 9, "<![CDATA[") == 0) {
      const std::size_t end = s_.find("]]>", start + 9);
      if (end == std::string_view::npos) return fail("unclosed CDATA section", start);
      e.kind = Tok::CData;
      e.body = s_.substr(start + 9, end - start - 9);
      e.raw = s_.substr(start, end + 3 - start);
      pos_ = end + 3;
      return e;
    }
    if (starts_with_ascii_ci(s_.substr(start + 2), "DOCTYPE")) {
      // Skipped whole, internal subset included; its entities are never expanded.
      const std::size_t j = doctype_end(s_, start + 9);
      if (j == std::string_view::npos) return fail("unclosed document type declaration", start);
      e.kind = Tok::Doctype;
      e.body = s_.substr(start + 9, j - start - 9);
      e.raw = s_.substr(start, j + 1 - start);
      pos_ = j + 1;
      return e;
    }
    return fail("invalid markup after \"<!\"", start);
  }
  // Start or empty-element tag: find the closing ">" outside quoted values. Names and spaces are
  // walked byte by byte (they are short); a quoted value is skipped with memchr (it may be long).
  std::size_t j = start + 1;
  const char* p = s_.data();
  while (j < n) {
    const char d = p[j];
    if (d == '>') break;
    if (d == '"' || d == '\'') {
      const std::size_t close = find_from(s_, j + 1, d);
      if (close == std::string_view::npos) {
        j = n;
        break;
      }
      j = close;
    }
    ++j;
  }
  if (j >= n) return fail("unclosed start tag", start);
  std::size_t name_end = start + 1;
  while (name_end < j && !is_xml_space(s_[name_end]) && s_[name_end] != '/') ++name_end;
  if (name_end == start + 1) {
    pos_ = j + 1;
    error_ = "start tag without a name";
    e.kind = Tok::Error;
    e.raw = s_.substr(start, j + 1 - start);
    return e;
  }
  const bool empty = s_[j - 1] == '/' && j - 1 >= name_end;
  e.kind = empty ? Tok::Empty : Tok::Start;
  e.name = s_.substr(start + 1, name_end - start - 1);
  e.body = s_.substr(name_end, (empty ? j - 1 : j) - name_end);
  e.raw = s_.substr(start, j + 1 - start);
  pos_ = j + 1;
  // An attribute named twice on one element is not XML, and readers that keep one value each
  // could be made to do their work once per copy: the document is refused at once.
  if (auto twice = repeated_attribute(e.body)) {
    error_ = "attribute \"" + std::string(*twice) + "\" repeated in one tag";
    truncated_ = false;
    e.kind = Tok::Error;
    e.offset = start;
  }
  return e;
}

std::optional<std::string_view> repeated_attribute(std::string_view body) {
  // Two attributes need two "=" at least; most tags are settled by this count alone.
  std::size_t equals = 0;
  for (const char c : body) equals += c == '=';
  if (equals < 2) return std::nullopt;
  std::array<std::string_view, 16> few;
  std::size_t count = 0;
  std::vector<std::string_view> many;
  AttrScan scan(body);
  RawAttr a;
  for (auto step = scan.next(a); step != AttrScan::Step::Done; step = scan.next(a)) {
    if (step != AttrScan::Step::Attr) continue;
    if (count < few.size()) {
      for (std::size_t k = 0; k < count; ++k)
        if (few[k] == a.qname) return a.qname;
      few[count++] = a.qname;
      continue;
    }
    if (many.empty()) many.assign(few.begin(), few.end());
    many.push_back(a.qname);
  }
  if (many.empty()) return std::nullopt;
  // Past a handful, sorting finds a repeat in n log n whatever the count.
  std::sort(many.begin(), many.end());
  const auto at = std::adjacent_find(many.begin(), many.end());
  if (at == many.end()) return std::nullopt;
  return *at;
}

AttrScan::Step AttrScan::next(RawAttr& out) {
  const std::size_t n = s_.size();
  while (i_ < n && is_xml_space(s_[i_])) ++i_;
  if (i_ >= n) return Step::Done;
  const std::size_t name_start = i_;
  while (i_ < n && s_[i_] != '=' && !is_xml_space(s_[i_])) ++i_;
  const std::string_view qname = s_.substr(name_start, i_ - name_start);
  std::size_t k = i_;
  while (k < n && is_xml_space(s_[k])) ++k;
  if (k >= n || s_[k] != '=' || qname.empty()) {
    // A bare name (or a stray "="): skip that token alone.
    if (qname.empty()) ++i_;
    return Step::Malformed;
  }
  ++k;
  while (k < n && is_xml_space(s_[k])) ++k;
  if (k >= n || (s_[k] != '"' && s_[k] != '\'')) {
    // Unquoted value: skip it up to the next white space.
    while (k < n && !is_xml_space(s_[k])) ++k;
    i_ = k;
    return Step::Malformed;
  }
  const char quote = s_[k];
  const std::size_t close = s_.find(quote, k + 1);
  if (close == std::string_view::npos) {
    i_ = n;
    return Step::Malformed;
  }
  out.qname = qname;
  out.value = s_.substr(k + 1, close - k - 1);
  i_ = close + 1;
  return Step::Attr;
}

void NsScope::declare(std::size_t depth, std::string_view prefix, std::string_view uri) {
  const auto it = latest_.find(prefix);
  std::optional<std::size_t> shadowed;
  if (it != latest_.end()) shadowed = it->second;
  bindings_.push_back(Binding{depth, std::string(prefix), std::string(uri), shadowed});
  if (it != latest_.end()) {
    it->second = bindings_.size() - 1;
  } else {
    latest_.emplace(std::string(prefix), bindings_.size() - 1);
  }
  ++generation_;
}

void NsScope::close(std::size_t depth) {
  while (!bindings_.empty() && bindings_.back().depth >= depth) {
    Binding& b = bindings_.back();
    const auto it = latest_.find(b.prefix);
    if (b.shadowed) {
      it->second = *b.shadowed;
    } else {
      latest_.erase(it);
    }
    bindings_.pop_back();
    ++generation_;
  }
}

std::optional<std::string_view> NsScope::uri(std::string_view prefix) const {
  const auto it = latest_.find(prefix);
  if (it == latest_.end()) {
    if (prefix == "xml") return xml_uri;
    return std::nullopt;
  }
  const std::string& u = bindings_[it->second].uri;
  if (u.empty()) return std::nullopt;  // xmlns="" undeclares the default namespace
  return std::string_view(u);
}

std::optional<std::string_view> NsScope::declared_prefix(std::string_view qname) {
  if (qname.substr(0, 5) != "xmlns") return std::nullopt;
  if (qname.size() == 5) return std::string_view();
  if (qname[5] != ':') return std::nullopt;
  return qname.substr(6);
}

std::pair<std::string_view, std::string_view> NsScope::split(std::string_view qname) {
  const std::size_t colon = qname.find(':');
  if (colon == std::string_view::npos) return {std::string_view(), qname};
  return {qname.substr(0, colon), qname.substr(colon + 1)};
}

}  // namespace quorvane::xml
