// The pull tokenizer under every XML reader: events with their raw text and byte offsets.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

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
  // Description of the fault behind the last Error event.
  const std::string& error() const { return error_; }

 private:
  Event fail(std::string what, std::size_t start);
  Event markup();

  std::string_view s_;
  std::size_t pos_ = 0;
  std::string error_;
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

inline bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace quorvane::xml
