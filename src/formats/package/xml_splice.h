// Editing a part's text where it lies: its elements with their byte ranges, and splices that
// replace, remove or insert elements and set attributes while every other byte stays as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane {
struct El;
}

namespace quorvane::xml {

// The elements of a document as written, each with where it lies in the text.
class Spans {
 public:
  using Id = std::uint32_t;

  struct Span {
    std::string_view qname;  // as written, prefix included
    std::string_view attrs;  // the attribute text of its start tag
    std::size_t begin = 0;   // its "<"
    std::size_t tag_end = 0; // just past its start tag
    std::size_t close = 0;   // the "<" of its end tag; tag_end for an empty element
    std::size_t end = 0;     // just past the element
    bool empty = false;      // written as one empty-element tag
    std::vector<Id> kids;

    std::string_view local() const;
    std::string_view prefix() const;
  };

  // Documents nested deeper than this are not taken apart (none is given).
  static constexpr std::size_t max_depth = 256;

  // None for text that is not one well-formed element tree, or is nested too deep.
  static std::optional<Spans> parse(std::string_view text);

  std::string_view text() const { return text_; }
  Id root() const { return 0; }
  const Span& at(Id id) const { return spans_[id]; }
  std::size_t size() const { return spans_.size(); }

  // The first child of that local name.
  std::optional<Id> child(Id parent, std::string_view local) const;
  std::vector<Id> kids(Id parent, std::string_view local) const;
  // The value of the attribute of that local name (namespace declarations aside), references resolved.
  std::optional<std::string> attr(Id id, std::string_view local) const;
  // The same attribute read as a whole number written with digits alone; none otherwise.
  std::optional<std::uint64_t> number(Id id, std::string_view local) const;
  // The "val" attribute of the first child of that local name.
  std::optional<std::string> child_val(Id parent, std::string_view local) const;
  // The character data directly inside, references resolved.
  std::string text_of(Id id) const;
  // The whole element as written.
  std::string_view source(Id id) const;
  // What lies between its tags as written; empty for an empty element.
  std::string_view inner(Id id) const;
  // The namespace a prefix is declared for on the root element, if it is.
  std::optional<std::string> root_namespace(std::string_view prefix) const;
  // Whether some element below the root declares that prefix again.
  bool redeclared_below_root(std::string_view prefix) const;

 private:
  std::string_view text_;
  std::vector<Span> spans_;
};

// The element of each span, given the same document read as an element tree (whose elements
// are the same, in the same order); none when the two do not agree. What the tree leaves out of
// an extension list (xml::parse) has no element.
std::optional<std::vector<const El*>> elements_of(const Spans& spans, const El& root);
// The namespace declarations of the root element, as (prefix, namespace); "" for the default one.
std::vector<std::pair<std::string, std::string>> root_declarations(const Spans& spans);
// The namespace declarations in force around an element, made by its ancestors (the root
// included, the element itself not), one per prefix: the innermost, in the order first declared.
std::vector<std::pair<std::string, std::string>> declarations_around(const Spans& spans, Spans::Id id);

// Changes to a text, made through its spans and applied at once. Changes must not overlap: an
// element replaced or removed is not changed inside as well.
class Splice {
 public:
  using Id = Spans::Id;

  explicit Splice(const Spans& spans) : spans_(spans) {}

  void replace(Id id, std::string with);
  void remove(Id id) { replace(id, {}); }
  // New content between the element's tags (an empty element gets an end tag).
  void replace_inner(Id id, std::string inner);
  // Sets (or adds) an attribute; `value` is written as given, already escaped.
  void set_attr(Id id, std::string_view qname, std::string value);
  // Inserts `xml` as a child of `parent` where its local name stands in `order`: before the first
  // child that `order` places later, else at the end. A name not in `order` goes at the end.
  void insert(Id parent, std::span<const std::string_view> order, std::string_view local, std::string xml);

  bool changed() const { return !edits_.empty() || !starts_.empty(); }
  // The text with every change made; none when two changes overlap.
  std::optional<std::string> result() const;

 private:
  struct Edit {
    std::size_t begin;
    std::size_t end;
    std::size_t rank;  // among insertions at one place: the order they take
    std::size_t seq;
    std::string with;
  };
  // Changes to one element's start tag; for an empty element also what goes inside it.
  struct Start {
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<Edit> inside;
  };

  const Spans& spans_;
  std::vector<Edit> edits_;
  std::map<Id, Start> starts_;
  std::size_t seq_ = 0;
};

// The position of a local name in a schema's child order; order.size() when it is not listed.
std::size_t rank_in(std::span<const std::string_view> order, std::string_view local);

}  // namespace quorvane::xml
