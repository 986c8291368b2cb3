// El, the element tree of every XML-based reader, and the escaping helpers of every XML writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/package/xml_node.h"
#include "formats/package/xml_reader.h"

namespace quorvane {

namespace xml {

// An element's namespace prefix as written ("" for none) in the room of one pointer: every element
// of a tree carries one, and prefixes are short. Up to seven bytes stay in place; a longer prefix
// is held on the heap.
class Prefix {
 public:
  Prefix() = default;
  explicit Prefix(std::string_view p) { assign(p); }
  Prefix(const Prefix& o) { assign(o.view()); }
  Prefix(Prefix&& o) noexcept : bits_(std::exchange(o.bits_, 0)) {}
  Prefix& operator=(const Prefix& o) {
    if (this != &o) *this = Prefix(o);
    return *this;
  }
  Prefix& operator=(Prefix&& o) noexcept {
    if (this != &o) {
      release();
      bits_ = std::exchange(o.bits_, 0);
    }
    return *this;
  }
  ~Prefix() { release(); }

  std::string_view view() const;
  bool empty() const { return bits_ == 0; }

 private:
  void assign(std::string_view p);
  void release();
  // In place: the tag byte holds twice the length (even) and the other seven bytes the text. On the
  // heap: the address, aligned, with its lowest bit set; it points at the length and then the text.
  std::uint64_t bits_ = 0;
};

// Whether an attribute's name as written is a namespace declaration ("xmlns" or "xmlns:p").
inline bool is_declaration(std::string_view qname) {
  return qname.starts_with("xmlns") && (qname.size() == 5 || qname[5] == ':');
}

// Whether an attribute's name as written answers a lookup by local name: the name itself, or a
// prefixed name whose part after its last ":" is that name. Declarations answer no lookup.
inline bool has_local_name(std::string_view qname, std::string_view local) {
  if (qname.size() < local.size()) return false;
  const std::size_t lead = qname.size() - local.size();
  if (qname.substr(lead) != local || local.find(':') != std::string_view::npos) return false;
  return lead == 0 ? local != "xmlns" : qname[lead - 1] == ':' && !is_declaration(qname);
}

}  // namespace xml

// One element with its whole subtree. `name` is the local name, `prefix` the prefix it was written
// with. `attrs` holds every attribute as written, in order: qualified names, namespace
// declarations included, so that markup kept from a tree goes back as it was read; lookups go by
// local name and never see a declaration. `text` is all character data directly inside, never
// trimmed.
struct El {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<El> children;
  std::string text;
  xml::Prefix prefix;

  El clone() const { return *this; }

  std::optional<std::string_view> attr(std::string_view name) const;
  std::optional<std::uint32_t> attr_u32(std::string_view name) const;
  std::optional<std::int64_t> attr_i64(std::string_view name) const;
  std::optional<double> attr_f64(std::string_view name) const;
  std::optional<bool> attr_bool(std::string_view name) const;
  bool flag(std::string_view name, bool def) const { return attr_bool(name).value_or(def); }

  const El* child(std::string_view name) const;
  std::optional<std::string_view> child_val(std::string_view name) const;
  const El* path(std::initializer_list<std::string_view> names) const;
  const El* path(std::span<const std::string_view> names) const;

  // The children with that name, in document order.
  class Kids;
  Kids kids(std::string_view name) const;
};

// A view of the children of one name. Written out rather than a filter view: clang 14 cannot
// use the standard library's range adaptors of libstdc++ 12.
class El::Kids {
 public:
  class iterator {
   public:
    using value_type = El;
    using difference_type = std::ptrdiff_t;
    using reference = const El&;
    using pointer = const El*;
    using iterator_category = std::forward_iterator_tag;

    iterator() = default;
    iterator(const El* at, const El* end, std::string_view name) : at_(at), end_(end), name_(name) { skip(); }
    const El& operator*() const { return *at_; }
    const El* operator->() const { return at_; }
    iterator& operator++() {
      ++at_;
      skip();
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    void skip() {
      while (at_ != end_ && at_->name != name_) ++at_;
    }
    const El* at_ = nullptr;
    const El* end_ = nullptr;
    std::string_view name_;
  };

  Kids(const std::vector<El>& all, std::string_view name) : all_(all), name_(name) {}
  iterator begin() const { return iterator(all_.data(), all_.data() + all_.size(), name_); }
  iterator end() const { return iterator(all_.data() + all_.size(), all_.data() + all_.size(), name_); }
  bool empty() const { return begin() == end(); }

 private:
  const std::vector<El>& all_;
  std::string_view name_;
};

inline El::Kids El::kids(std::string_view name) const { return Kids(children, name); }

namespace xml {

// Receives each streamed element once it has ended; an error ends the parse with that error.
using OnElement = std::function<Result<void, IoError>(El)>;

// Every tree read is counted against the budgets of the work that reads (its time, its memory, a
// cancel): a read they stop fails with budget_stop() (formats/package/read_budget.h).
//
// Extension lists are built only as far as some reader here reads them: an `ext` child of an
// `extLst` whose `uri` is one of read_extensions is built as usual; any other `ext` is an element
// with its attributes, no children and, in `text`, its whole source text as written (start tag to
// end tag), for a reader that keeps it as bytes; children of an `extLst` other than `ext` are
// dropped. So content that is only skipped or kept never costs a tree.
Result<El, IoError> parse(std::string_view bytes);
// A tree read that passes over the elements named in `skip` (at any depth below the root) with
// everything inside them: parts of a document that its reader never looks at.
Result<El, IoError> parse(std::string_view bytes, std::span<const std::string_view> skip);
// Elements named in `names` that have a parent go to `on_element` instead of their parent, so a
// worksheet's rows or a string table's items are held one at a time.
Result<El, IoError> parse_streaming(std::string_view bytes, std::span<const std::string_view> names,
                                    const OnElement& on_element);

// Appends the next piece of a document to `out`, about `want` bytes; false once the document has
// ended and nothing was appended.
using Refill = std::function<Result<bool, IoError>(std::string& out, std::size_t want)>;

// parse_streaming over a document that arrives in pieces: only the unread rest of one piece is
// held at a time, so a large part is parsed while it inflates. An error of `refill` ends the parse
// with that error.
Result<El, IoError> parse_streaming(const Refill& refill, std::span<const std::string_view> names,
                                    const OnElement& on_element);

// Receives each streamed element once it has ended, as nodes valid during the call.
using OnNode = std::function<Result<void, IoError>(const Node&)>;

// parse_streaming over pieces, with each streamed element built in storage reused from one to the
// next rather than as an El tree: the same content, without allocations per element.
Result<El, IoError> parse_streaming_nodes(const Refill& refill, std::span<const std::string_view> names,
                                          const OnNode& on_node);

// What a caller made of a streamed element offered as text: read whole (`used` bytes from its "<"),
// left to the node path, or not yet told because the text ended first.
enum class Take { Read, Declined, Short };
struct Taken {
  Take take = Take::Declined;
  std::size_t used = 0;
};
// Offered the text from the start tag of each streamed element on, before any node is built; a
// caller that reads the common forms itself declines the rest, which the node path then reads.
using OnRaw = std::function<Result<Taken, IoError>(std::string_view rest)>;

// parse_streaming_nodes with each streamed element offered to `on_raw` first.
Result<El, IoError> parse_streaming_nodes(const Refill& refill, std::span<const std::string_view> names,
                                          const OnNode& on_node, const OnRaw& on_raw);

// Children of the root whose local names are listed, handed over as written once they have ended
// (they are built as usual too, an extension list as far as the rule above builds it), for a reader that keeps some elements byte for byte; the root's
// own start tag is handed over first, with the name "". An element longer than `max_size` is not
// handed over, so that holding it back from a document read in pieces stays bounded.
struct KeepText {
  std::span<const std::string_view> names;
  std::function<void(std::string_view name, std::string_view text)> take;
  std::size_t max_size = 64 * 1024 * 1024;
};

// parse_streaming_nodes with `on_raw`, and the elements `keep` names handed over as text.
Result<El, IoError> parse_streaming_nodes(const Refill& refill, std::span<const std::string_view> names,
                                          const OnNode& on_node, const OnRaw& on_raw, const KeepText& keep);

// The extensions some reader here reads, by the `uri` of their `ext` element (compared without
// regard to ASCII letter case). A reader that starts reading another extension adds its uri here.
inline constexpr std::string_view read_extensions[] = {
    "{78C0D931-6437-407d-A8EE-F0AAD7539E65}",  // a worksheet's conditional formats of the 2009 schema
    "{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}",  // a worksheet's data validations of the 2009 schema
    "{05C60535-1F16-4fd2-B633-F4F36F0B64E0}",  // a worksheet's sparkline groups
    "{E15A36E0-9728-4e99-A89B-3F7291B0FE68}",  // a pivot data field's show-values-as
    "{C7286773-470A-42A8-94C5-96B5CB345126}",  // a cell format's complement (check boxes)
    "{3e2802c4-a4d2-4d8b-9148-e3be6c30e623}",  // a metadata block's rich value
    "{BBE1A952-AA13-448e-AADC-164F8A28A991}",  // a workbook's slicer caches
    "{46BE6895-7355-4a93-B00E-2C351335B9C9}",  // a workbook's slicer caches of tables
    "{D0CA8CA8-9F24-4464-BF8E-62219DCF47F9}",  // a workbook's timeline caches
    "{2F2917AC-EB37-4324-AD4E-5DD8C200BD13}",  // a slicer cache's table and column
};
bool is_read_extension(std::string_view uri);

// The part's bytes as UTF-8 text: a view of `bytes` when no conversion is needed, else a view of
// `storage`, which receives the converted text.
std::string_view to_utf8(std::string_view bytes, std::string& storage);

// Builds the element of a start or empty-element tag: local name and normalised attributes.
El start_el(const Event& tag);

// The plain text of a string item: its "t" children and the "t" of each "r", unescaped.
std::string rich_text(const El& el);

// Resolves a reference name ("amp", "#65", "#x41"); false for anything it does not know.
bool resolve_ref(std::string_view name, std::string& out);

std::string esc(std::string_view text);
std::string esc_attr(std::string_view text);
std::string encode_xstring(std::string_view text);
std::string decode_xstring(std::string_view text);
// For names, which are mostly written bare: a text holding characters XML cannot carry (control
// characters but tab, line feed and carriage return; U+FFFE, U+FFFF) in the _xHHHH_ form, any
// other text as it is. decode_unwritable undoes exactly that: a text is decoded only when the
// decoding gives back such a character, so a name that merely looks escaped keeps its letters.
std::string encode_unwritable(std::string_view text);
std::string decode_unwritable(std::string_view text);
std::string t_el(std::string_view text);
std::string num(double x);
// A measure the model keeps as a float (margins, sizes) in the shortest text that reads back as
// that float: 0.7f is written "0.7", not as the double it widens to, "0.699999988079071".
std::string num(float x);
// The same texts appended to `out`, for writers that run once per cell.
void append_esc(std::string& out, std::string_view text);
// append_esc of encode_xstring, without making the encoded text when nothing needs encoding.
void append_esc_xstring(std::string& out, std::string_view text);
// Whether append_esc and append_esc_xstring append `text` as it is, judged by a quick look: true
// for text of printable ASCII without "&", "<", ">" and "_", under the size a save asks the
// memory budget about; false for any other, whether or not it would change.
bool is_plain_text(std::string_view text);
void append_num(std::string& out, double x);
// The text append_num appends, written at `out`, which has room for num_room bytes; its length.
inline constexpr std::size_t num_room = 32;
std::size_t put_num(char* out, double x);
namespace detail {
// put_num without its fast path for short decimals: the shortest round-trip digits laid out.
// Apart so that the fast path can be held to it.
std::size_t put_num_general(char* out, double x);
}  // namespace detail

// The strict number and flag readings behind the El accessors, for callers holding plain text.
std::optional<std::uint32_t> parse_u32(std::string_view s);
std::optional<std::int64_t> parse_i64(std::string_view s);
std::optional<double> parse_f64(std::string_view s);
std::optional<bool> parse_bool(std::string_view s);

}  // namespace xml
}  // namespace quorvane
