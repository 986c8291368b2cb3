// Worksheet elements kept as the file wrote them, and the small text tools that take them apart
// and put them back: children as written, namespace declarations, one attribute of a start tag,
// and elements of a tree written back with their prefixes declared.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/package/xml.h"
#include "model/kept_content/content.h"

namespace quorvane {

// Some top-level elements of one worksheet part as written, with the root's start tag, for what
// of them the model does not hold: the reader hands them over while it parses the part.
struct SheetText {
  std::string root_tag;
  std::vector<std::pair<std::string, std::string>> elements;  // local name, text; document order
  // What the element readers set aside to be kept with the sheet's other unmodelled content:
  // outline settings, rows hidden by default, rules and validations kept as written.
  KeptContent set_aside;

  // The texts of the elements of that local name, in document order.
  std::vector<std::string_view> all(std::string_view name) const;
};

namespace raw {

// One namespace declaration of a start tag: the prefix and the URI as written; the empty prefix
// stands for a declaration of the default namespace.
struct NsDecl {
  std::string prefix;
  std::string uri;
};

// One child element as written: its qualified and local names, its start tag and its whole text.
struct Child {
  std::string_view qname;
  std::string_view local;
  std::string_view start_tag;
  std::string_view text;
};

// The direct children of the element whose text is given, in document order; empty when the text
// is damaged.
std::vector<Child> children(std::string_view element);
// The same children handed to `on` one at a time, without a list, until it answers false: for an
// element that may hold millions of them. False when the text is damaged (the children before
// the fault were handed over).
bool each_child(std::string_view element, const std::function<bool(const Child&)>& on);
// The first child, if any (a damaged text may still give one).
std::optional<Child> first_child(std::string_view element);
// The element's start tag: from its "<" to its ">".
std::string_view start_tag(std::string_view element);
// The namespace declarations of a start tag, the default one included, in order (values holding a
// quote are left out).
std::vector<NsDecl> ns_decls(std::string_view start_tag);
// The element with a declaration added to its start tag for every prefix of `scope` (outermost
// first: of two declarations of one prefix the later is in force) that it uses and does not declare
// itself, and for the default namespace in force when that is not SpreadsheetML's main one and the
// element names elements without a prefix: so that it reads the same wherever it is written in a
// part whose default namespace is the main one.
std::string self_contained(std::string_view element, std::span<const NsDecl> scope);
// The namespace declarations an element of a tree carries, as ns_decls gives them.
std::vector<NsDecl> ns_decls(const El& el);

// Whether an element of a tree declares a namespace (a prefix or the default).
bool declares(const El& el);

// Writes elements of a tree back as markup into a part whose default namespace is the SpreadsheetML
// main one, names as read. `scope` holds the declarations in force around the element written,
// outermost first (a later one of a prefix hides an earlier one).
struct TreeText {
  std::vector<NsDecl> scope;

  // The element's name: prefixed as read when its prefix stands for another namespace than the
  // part's own, or for the part's own where another default is in force; the local name when it
  // stands for that one or for none that is declared, and for an element read without a prefix
  // (self_contained then declares the default it was read under).
  std::string name(const El& el) const;
  // ` name="value"` for each attribute as read (declarations included) that `keep` accepts by its
  // name as written; one whose prefix is declared nowhere is left out, since no reader could place it.
  std::string attrs(const El& el, const std::function<bool(std::string_view)>& keep = {}) const;
  // attrs, for a start tag the writer makes itself: with the declarations of the prefixes they use.
  std::string attrs_declared(const El& el, const std::function<bool(std::string_view)>& keep = {}) const;
  // Whether an attribute of the element, of that name as written, can be written: no prefix,
  // "xml", a declaration, or a prefix the element or the scope declares.
  bool placed(const El& el, std::string_view qname) const;
  // The text with a declaration added to its first start tag for each prefix of the scope that it
  // uses and does not declare itself.
  std::string self_contained(std::string_view text) const;
  // The scope inside the element: its own declarations added.
  TreeText inside(const El& el) const;
};

// The value of the attribute of that local name in a start tag, as written.
std::optional<std::string_view> attr(std::string_view start_tag, std::string_view local);
// The element with the attribute of that local name set to `value` (added when missing); `value`
// is written as it is given, already escaped.
std::string with_attr(std::string_view element, std::string_view local, std::string_view value);
// The character data of an element without children ("<x14:id>{...}</x14:id>" gives "{...}").
std::string_view inner_text(std::string_view element);

}  // namespace raw
}  // namespace quorvane
