// The pull tokenizer under every XML reader: events with their raw text and byte offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::xml {

enum class Tok {
  Start,    // <a ...>
  Empty,    // <a .../>
  End,      // </a>
  Text,     // character data between markup (no references inside)
  Ref,      // &name; as its own event
  CData,    // <![CDATA[...]]>
  Comment,  // <!-- ... -->
  Pi,       // <?target ...?>
  Decl,     // <?xml ...?>
  Doctype,  // <!DOCTYPE ...>, never expanded
  Eof,
  Error,
};

struct Event {
  Tok kind = Tok::Eof;
  std::size_t offset = 0;  // byte offset of the token's first character
  std::string_view raw;    // the whole token as written
  std::string_view name;   // qualified tag name, or the reference name without "&" and ";"
  std::string_view body;   // attribute text of a tag; content of text, CDATA, comments and PIs
};

// Tolerant by design: end tags are never matched against start tags, a "&" that does not begin a
// reference closed by ";" before the next "<" or "&" is plain text, and nothing is trimmed.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  Event next();
  // Bytes consumed so far; after an Error event, where the reader stopped.
  std::size_t pos() const { return pos_; }
  // Goes on from `pos`, a byte offset where an event begins (after a caller read past some events).
  void seek(std::size_t pos) {
    pos_ = pos;
    truncated_ = false;
  }
  // Description of the fault behind the last Error event.
  const std::string& error() const { return error_; }
  // Whether the last event ran into the end of the input, so that more input could have made it
  // longer or different (Eof, text, an unclosed reference or markup). A reader of a document that
  // arrives in pieces reads such an event again once the next piece is there.
  bool truncated() const { return truncated_; }

 private:
  Event fail(std::string what, std::size_t start);
  Event markup();

  std::string_view s_;
  std::size_t pos_ = 0;
  std::string error_;
  bool truncated_ = false;
};

// One attribute as written: qualified name and the value between its quotes, unresolved.
struct RawAttr {
  std::string_view qname;
  std::string_view value;
};

// Walks the attribute text of a start tag. Malformed attributes (a name without "=" and a quoted
// value, an unclosed quote) are reported so the caller can skip them and go on.
class AttrScan {
 public:
  explicit AttrScan(std::string_view body) : s_(body) {}
  enum class Step { Attr, Malformed, Done };
  Step next(RawAttr& out);

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

// The first attribute name that a start tag's attribute text gives twice, if any.
std::optional<std::string_view> repeated_attribute(std::string_view body);

inline bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A qualified name's local name: everything after its last ":".
inline std::string_view local_name(std::string_view qname) {
  const std::size_t colon = qname.rfind(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// The namespace bindings in force at one point of a document, for readers that match names by
// namespace URI rather than by prefix. The caller walks the tags: every declaration of an element
// is made at that element's depth (0 for the root) before its own names are resolved, and the
// element's end drops them again. Lookups cost one map search, however many prefixes a file binds.
class NsScope {
 public:
  static constexpr std::string_view xml_uri = "http://www.w3.org/XML/1998/namespace";

  // Binds `prefix` ("" for the default namespace) to `uri`, an attribute value already normalised.
  void declare(std::size_t depth, std::string_view prefix, std::string_view uri);
  // Drops the declarations made at `depth` or deeper.
  void close(std::size_t depth);
  // The URI of a prefix ("" asks for the default namespace); none when it is unbound or bound to
  // the empty text. "xml" is always bound.
  std::optional<std::string_view> uri(std::string_view prefix) const;
  // Changes whenever a binding comes or goes, so that callers may cache what they resolved.
  std::uint64_t generation() const { return generation_; }

  // The prefix a namespace-declaration attribute declares ("" for "xmlns"); none for any other name.
  static std::optional<std::string_view> declared_prefix(std::string_view qname);
  // A qualified name as (prefix, local name); the prefix is empty when there is no colon.
  static std::pair<std::string_view, std::string_view> split(std::string_view qname);

 private:
  struct Binding {
    std::size_t depth;
    std::string prefix;
    std::string uri;
    std::optional<std::size_t> shadowed;  // the binding of the same prefix this one hides
  };
  std::vector<Binding> bindings_;
  std::map<std::string, std::size_t, std::less<>> latest_;  // prefix -> index into bindings_
  std::uint64_t generation_ = 0;
};

}  // namespace quorvane::xml
