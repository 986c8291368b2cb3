// Node accessors: the El accessors over the pool's storage.
#include "formats/package/xml_node.h"

#include "core/work_budget.h"
#include "formats/package/xml.h"

namespace quorvane::xml {

std::string_view Node::name() const { return pool_->nodes_[index_].name; }

std::string_view Node::text() const { return pool_->nodes_[index_].text; }

std::optional<std::string_view> Node::attr(std::string_view name) const {
  const auto& it = pool_->nodes_[index_];
  for (std::uint32_t a = it.attrs_begin; a < it.attrs_end; ++a)
    if (has_local_name(pool_->attrs_[a].first, name)) return std::string_view(pool_->attrs_[a].second);
  return std::nullopt;
}

std::optional<std::uint32_t> Node::attr_u32(std::string_view name) const {
  const auto v = attr(name);
  return v ? parse_u32(*v) : std::nullopt;
}

bool Node::flag(std::string_view name, bool def) const {
  const auto v = attr(name);
  if (!v) return def;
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

void NodePool::release_large() {
  constexpr std::size_t large = std::size_t{1} << 20;
  for (Item& it : nodes_)
    if (it.text.capacity() >= large) std::string().swap(it.text);
  for (auto& [name, value] : attrs_)
    if (value.capacity() >= large) std::string().swap(value);
}

std::string rich_text(const Node& el) {
  // Made at its final size; a large one is noted against the memory budget first (a budget it
  // passes stops the work, which the reader sees at its next look).
  std::size_t total = 0;
  for (Node c = el.first_child(); c; c = c.next_sibling()) {
    if (c.name() == "t") {
      total += c.text().size();
    } else if (c.name() == "r") {
      for (Node t = c.first_child(); t; t = t.next_sibling())
        if (t.name() == "t") total += t.text().size();
    }
  }
  if (total >= (std::size_t{1} << 20)) static_cast<void>(memory_budget::allow(total));
  std::string raw;
  raw.reserve(total);
  for (Node c = el.first_child(); c; c = c.next_sibling()) {
    if (c.name() == "t") {
      raw += c.text();
    } else if (c.name() == "r") {
      for (Node t = c.first_child(); t; t = t.next_sibling())
        if (t.name() == "t") raw += t.text();
    }
  }
  // Most texts hold no escape: the text read is the result, without another copy of it.
  if (raw.find("_x") == std::string::npos) return raw;
  return decode_xstring(raw);
}

std::string take_rich_text(const Node& el) {
  constexpr std::size_t large = std::size_t{1} << 20;
  Node lone;
  for (Node c = el.first_child(); c; c = c.next_sibling()) {
    if (c.name() == "r" || (c.name() == "t" && lone)) return rich_text(el);
    if (c.name() == "t") lone = c;
  }
  if (!lone || lone.text().size() < large || lone.text().find("_x") != std::string_view::npos) return rich_text(el);
  // The pool belongs to the read that delivered the node, and the node is the caller's.
  return std::move(const_cast<NodePool*>(lone.pool_)->nodes_[lone.index_].text);
}

}  // namespace quorvane::xml
