// Streamed elements held in storage that is reused from one element to the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/package/xml_reader.h"

namespace quorvane::xml {

class NodePool;

// One element of a streamed element's subtree: what El holds (local name, normalised attributes
// in order under their names as written, the character data directly inside, the children in the
// order they ended), as a view into the pool; no streamed element is written back, so its own
// prefix is not kept. Valid until the callback that received the streamed element returns.
class Node {
 public:
  Node() = default;
  explicit operator bool() const { return pool_ != nullptr; }

  std::string_view name() const;
  std::string_view text() const;
  // The first attribute of that local name.
  std::optional<std::string_view> attr(std::string_view name) const;
  std::optional<std::uint32_t> attr_u32(std::string_view name) const;
  bool flag(std::string_view name, bool def) const;
  // The first child of that name; an empty node when there is none.
  Node child(std::string_view name) const;
  Node first_child() const;
  Node next_sibling() const;

 private:
  friend class NodePool;
  friend std::string take_rich_text(const Node& el);
  Node(const NodePool* pool, std::uint32_t index) : pool_(pool), index_(index) {}
  const NodePool* pool_ = nullptr;
  std::uint32_t index_ = 0;
};

// The plain text of a string item held as nodes, as rich_text gives it for an El.
std::string rich_text(const Node& el);
// The same for a caller that keeps the text: a lone text of a megabyte or more is moved out of
// the pool rather than copied (the node reads it empty afterwards), so that one huge string is
// held once, not twice, while its cell is made.
std::string take_rich_text(const Node& el);

// The nodes of the streamed element being built. Names, texts and attribute strings keep their
// capacity when the pool is cleared, so a long run of similar elements allocates nothing.
class NodePool {
 public:
  friend std::string take_rich_text(const Node& el);
  static constexpr std::uint32_t none = UINT32_MAX;

  // Starts an element inside the innermost open one (or as a root); returns its index.
  std::uint32_t open(const Event& tag);
  // Ends the innermost open element and returns its index; the caller links or delivers it.
  std::uint32_t close() {
    const std::uint32_t i = open_.back();
    open_.pop_back();
    return i;
  }
  // Appends an ended element to the children of the innermost open one.
  void link(std::uint32_t child);
  bool any_open() const { return !open_.empty(); }
  std::size_t depth() const { return open_.size(); }
  std::string& open_text() { return nodes_[open_.back()].text; }
  const std::string& open_name() const { return nodes_[open_.back()].name; }
  Node node(std::uint32_t i) const { return Node(this, i); }
  // Forgets every node, keeping the storage.
  void clear() {
    used_ = 0;
    attrs_used_ = 0;
    open_.clear();
  }
  // Lets go of the room of texts that grew past a megabyte: one huge string read once is not
  // kept as room for every later element. Called rarely, after clear.
  void release_large();

 private:
  friend class Node;
  struct Item {
    std::string name;
    std::string text;
    std::uint32_t attrs_begin = 0, attrs_end = 0;
    std::uint32_t first = none, last = none, next = none;
  };
  std::vector<Item> nodes_;
  std::uint32_t used_ = 0;
  std::vector<std::pair<std::string, std::string>> attrs_;
  std::uint32_t attrs_used_ = 0;
  std::vector<std::uint32_t> open_;
};

}  // namespace quorvane::xml
