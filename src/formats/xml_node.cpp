// Node accessors: the El accessors over the pool's storage.
#include "formats/xml_node.h"

#include "formats/xml.h"

namespace quorvane::xml {

// Gives access to an XML tree kept in flat arrays: a node is a pool pointer and an index, its
// children are a chain of indices, and NodePool::none at the end of a chain becomes an empty Node,
// which stops the sibling loops.
std::string_view Node::name() const { return pool_->nodes_[index_].name; }

std::string_view Node::text() const { return pool_->nodes_[index_].text; }

std::optional<std::string_view> Node::attr(std::string_view name) const {
  const auto& it = pool_->nodes_[index_];
  // The node owns the slice attrs_begin up to, but not including, attrs_end; if a name repeats,
  // the first one wins.
  for (std::uint32_t a = it.attrs_begin; a < it.attrs_end; ++a)
    if (pool_->attrs_[a].first == name) return std::string_view(pool_->attrs_[a].second);
  return std::nullopt;
}

std::optional<std::uint32_t> Node::attr_u32(std::string_view name) const {
  const auto v = attr(name);
  return v ? parse_u32(*v) : std::nullopt;
}

bool Node::flag(std::string_view name, bool def) const {
  const auto v = attr(name);
  if (!v) return def;
  // Text that parse_bool rejects counts as a missing attribute.
  return parse_bool(*v).value_or(def);
}

Node Node::first_child() const {
  const std::uint32_t c = pool_->nodes_[index_].first;
  return c == NodePool::none ? Node() : Node(pool_, c);
}

Node Node::next_sibling() const {
  const std::uint32_t c = pool_->nodes_[index_].next;
  return c == NodePool::none ? Node() : Node(pool_, c);
}

Node Node::child(std::string_view name) const {
  for (Node c = first_child(); c; c = c.next_sibling())
    if (c.name() == name) return c;
  return Node();
}

std::string rich_text(const Node& el) {
  std::string raw;
  for (Node c = el.first_child(); c; c = c.next_sibling()) {
    if (c.name() == "t") {
      raw += c.text();
    } else if (c.name() == "r") {
      for (Node t = c.first_child(); t; t = t.next_sibling())
        if (t.name() == "t") raw += t.text();
    }
  }
  // Decoding runs once, on the joined pieces.
  return decode_xstring(raw);
}

}  // namespace quorvane::xml
