// Start tags of OpenDocument parts read with their namespaces: element and attribute lookup by
// namespace URI and local name, whatever prefixes a file chose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/package/xml_reader.h"

namespace quorvane::ods {

// The namespaces this reader matches; every other URI is Other.
enum class Ns : std::uint8_t { Other, Office, Table, Text, Manifest, Calcext };

inline constexpr std::string_view office_uri = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
inline constexpr std::string_view table_uri = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
inline constexpr std::string_view text_uri = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
inline constexpr std::string_view manifest_uri = "urn:oasis:names:tc:opendocument:xmlns:manifest:1.0";
// The extension that marks error cells, as the files of one outside office suite declare it.
inline constexpr std::string_view calcext_uri = "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0";

// The longest attribute value read, after normalisation.
inline constexpr std::size_t max_attr_bytes = 1'048'576;

Ns ns_of_uri(std::string_view uri);

// One document's namespace scope and the attributes of its current start tag.
class TagReader {
 public:
  // Reads the attributes of a start tag that opens the element at `depth` (0 for the root):
  // binds its namespace declarations and keeps its other attributes for `attr`. A malformed
  // attribute list or declaration value is an XML error.
  Result<void, IoError> open(const xml::Event& tag, std::size_t depth);
  // The element's end: its declarations go out of scope.
  void close(std::size_t depth) { scope_.close(depth); }

  // The namespace and local name of a qualified name of the current tag (element names resolve
  // through the default namespace, attribute names do not).
  std::pair<Ns, std::string_view> element(std::string_view qname);
  // The attribute of the current tag with that namespace and local name, normalised as XML
  // attribute values are, into `out`; false when the tag has none. Over 1 MiB it is too large.
  Result<bool, IoError> attr(Ns ns, std::string_view local, std::string& out);
  // Whether the current tag has that attribute, without reading its value.
  bool has_attr(Ns ns, std::string_view local);

 private:
  Ns prefix_ns(std::string_view prefix, bool element);
  // The current tag's attributes with their namespaces, resolved once on first use.
  void resolve();

  struct Resolved {
    Ns ns;
    std::string_view local;
    std::string_view value;  // as written
  };
  struct Cached {
    std::string_view prefix;  // a view into the document, which outlives the reader
    Ns ns;
  };
  xml::NsScope scope_;
  std::vector<xml::RawAttr> attrs_;
  std::vector<Resolved> resolved_;
  bool resolved_ready_ = false;
  std::vector<Cached> cache_;  // prefix lookups valid for one scope generation
  std::uint64_t cache_generation_ = ~std::uint64_t{0};
  std::string decl_;  // a declaration's value being normalised
  std::size_t offset_ = 0;  // of the current tag, for messages
};

}  // namespace quorvane::ods
