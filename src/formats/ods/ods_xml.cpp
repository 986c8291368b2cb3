// TagReader: namespace declarations, cached prefix lookups and attribute-value normalisation.
#include "formats/ods/ods_xml.h"

#include "formats/package/utf8.h"
#include "formats/package/xml.h"

namespace quorvane::ods {
namespace {

// A full cache stops taking entries but changes no result: the 65th distinct prefix is looked up
// in the scope every time.
constexpr std::size_t max_cached_prefixes = 64;

// XML attribute-value normalisation: references resolved, TAB, CR and LF as spaces (CR LF as
// one). The error is the reader's description of what is wrong with the value.
Result<void, IoError> normalise(std::string_view v, std::size_t offset, std::string& out) {
  out.clear();
  std::size_t i = 0;
  const std::size_t n = v.size();
  std::size_t run = 0;
  // Plain bytes are copied in runs: `run` marks the first byte not yet copied. Each special
  // character flushes before `i` moves past it, then restarts `run` behind it, or its raw bytes
  // would land in `out`.
  const auto flush = [&] { out.append(v.data() + run, i - run); };
  while (i < n) {
    const char c = v[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '&') {
      flush();
      const std::size_t semi = v.find(';', i + 1);
      if (semi == std::string_view::npos || !xml::resolve_ref(v.substr(i + 1, semi - i - 1), out))
        return Err{IoError::xml("invalid reference in attribute value of the tag at byte " + std::to_string(offset))};
      // Scanning resumes behind the semicolon, so what a reference resolved to is not examined
      // again as markup or white space.
      i = semi + 1;
      run = i;
    } else if (c == '\r' || c == '\t' || c == '\n') {
      flush();
      out += ' ';
      // "a\r\nb" becomes "a b" with one space, while "a\n\rb" gets two.
      i += (c == '\r' && i + 1 < n && v[i + 1] == '\n') ? 2 : 1;
      run = i;
    } else if (c == '<') {
      return Err{IoError::xml("\"<\" in attribute value of the tag at byte " + std::to_string(offset))};
    } else if (u < 0x80) {
      ++i;
    } else {
      std::size_t prefix = 1;
      bool incomplete = false;
      const std::size_t len = xlsx_detail::utf8_seq(v, i, &prefix, &incomplete);
      if (len == 0)
        return Err{IoError::xml("cannot decode attribute value at byte " + std::to_string(offset) + ": " +
                                xlsx_detail::utf8_fault_text({i, incomplete ? 0 : prefix}))};
      i += len;
    }
  }
  flush();
  // The limit counts bytes after normalisation; a value of exactly 1,048,576 bytes still passes.
  if (out.size() > max_attr_bytes) return Err{IoError::too_large("ODS attribute exceeds 1 MiB")};
  return {};
}

}  // namespace

Ns ns_of_uri(std::string_view uri) {
  if (uri == table_uri) return Ns::Table;
  if (uri == text_uri) return Ns::Text;
  if (uri == office_uri) return Ns::Office;
  if (uri == calcext_uri) return Ns::Calcext;
  if (uri == manifest_uri) return Ns::Manifest;
  return Ns::Other;
}

Result<void, IoError> TagReader::open(const xml::Event& tag, std::size_t depth) {
  attrs_.clear();
  // Namespaces are resolved later, on the first `attr` or `has_attr`, because a tag may use a
  // prefix before the declaration that binds it.
  resolved_ready_ = false;
  offset_ = tag.offset;
  xml::AttrScan scan(tag.body);
  xml::RawAttr a;
  for (;;) {
    const auto step = scan.next(a);
    if (step == xml::AttrScan::Step::Done) break;
    if (step == xml::AttrScan::Step::Malformed)
      return Err{IoError::xml("malformed attribute in the tag at byte " + std::to_string(tag.offset))};
    if (const auto prefix = xml::NsScope::declared_prefix(a.qname)) {
      auto r = normalise(a.value, tag.offset, decl_);
      if (!r) return Err{std::move(r).error()};
      scope_.declare(depth, *prefix, decl_);
      continue;
    }
    attrs_.push_back(a);
  }
  return {};
}

Ns TagReader::prefix_ns(std::string_view prefix, bool element) {
  // This must come before the cache, whose key is the prefix alone: there an empty prefix stands
  // for the default namespace of elements.
  if (prefix.empty() && !element) return Ns::Other;  // unprefixed attributes have no namespace
  // A changed generation means bindings may differ, so the same prefix could now name another URI
  // and every cached answer is discarded.
  if (scope_.generation() != cache_generation_) {
    cache_.clear();
    cache_generation_ = scope_.generation();
  }
  for (const Cached& c : cache_)
    if (c.prefix == prefix) return c.ns;
  const auto uri = scope_.uri(prefix);
  // An undeclared prefix is no error here: it gives Other, just like an unknown URI, and is cached
  // the same way.
  const Ns ns = uri ? ns_of_uri(*uri) : Ns::Other;
  if (cache_.size() < max_cached_prefixes) cache_.push_back({prefix, ns});
  return ns;
}

// Call this after `open` for the same tag, so that declarations on the element itself count.
std::pair<Ns, std::string_view> TagReader::element(std::string_view qname) {
  const auto [prefix, local] = xml::NsScope::split(qname);
  return {prefix_ns(prefix, true), local};
}

void TagReader::resolve() {
  resolved_.clear();
  for (const xml::RawAttr& a : attrs_) {
    const auto [prefix, local] = xml::NsScope::split(a.qname);
    resolved_.push_back(Resolved{prefix_ns(prefix, false), local, a.value});
  }
  resolved_ready_ = true;
}

// The first match wins, and only its value is normalised, so a bad reference in an attribute
// nobody asks for goes unreported. Without a match `out` keeps its old content.
Result<bool, IoError> TagReader::attr(Ns ns, std::string_view local, std::string& out) {
  if (!resolved_ready_) resolve();
  for (const Resolved& a : resolved_) {
    if (a.ns != ns || a.local != local) continue;
    auto r = normalise(a.value, offset_, out);
    if (!r) return Err{std::move(r).error()};
    return true;
  }
  return false;
}

// True does not promise that `attr` succeeds, since the value may still fail to normalise.
bool TagReader::has_attr(Ns ns, std::string_view local) {
  if (!resolved_ready_) resolve();
  for (const Resolved& a : resolved_)
    if (a.ns == ns && a.local == local) return true;
  return false;
}

}  // namespace quorvane::ods
