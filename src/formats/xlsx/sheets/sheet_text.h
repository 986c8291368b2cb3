// Worksheet elements kept as the file wrote them, and the small text tools that take them apart
// and put them back: children as written, namespace declarations, one attribute of a start tag.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/preserved.h"

namespace quorvane {

// Some top-level elements of one worksheet part as written, with the root's start tag, for what
// of them the model does not hold: the reader hands them over while it parses the part.
struct SheetText {
  std::string root_tag;
  std::vector<std::pair<std::string, std::string>> elements;  // local name, text; document order
  // What the element readers set aside to be kept with the sheet's other unmodelled content:
  // outline settings, rows hidden by default, rules and validations kept as written.
  Preserved set_aside;

  // The texts of the elements of that local name, in document order.
  std::vector<std::string_view> all(std::string_view name) const;
};

namespace raw {

// One namespace declaration of a start tag: the prefix and the URI as written.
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
// The prefixed namespace declarations of a start tag, in order (values holding a quote are left out).
std::vector<NsDecl> ns_decls(std::string_view start_tag);
// The element with a declaration added to its start tag for every prefix of `scope` that it uses
// and does not declare itself, so that it reads the same wherever it is written.
std::string self_contained(std::string_view element, std::span<const NsDecl> scope);
// The value of the attribute of that local name in a start tag, as written.
std::optional<std::string_view> attr(std::string_view start_tag, std::string_view local);
// The element with the attribute of that local name set to `value` (added when missing); `value`
// is written as it is given, already escaped.
std::string with_attr(std::string_view element, std::string_view local, std::string_view value);
// The character data of an element without children ("<x14:id>{...}</x14:id>" gives "{...}").
std::string_view inner_text(std::string_view element);

}  // namespace raw
}  // namespace quorvane
