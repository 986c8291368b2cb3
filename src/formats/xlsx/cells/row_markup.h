// The small readers of a row's markup: attribute texts read as literals, indexes, plain addresses,
// numbers and flags, and the cells an element the reader does not know holds. Only the worksheet
// cells reader includes it; its unnamed namespace keeps these as they were in that file, for the
// compiler to inline per cell read as it did.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "formats/package/xml.h"
#include "formats/package/xml_node.h"
#include "formats/package/xml_reader.h"

namespace quorvane::read {
namespace {

// Whether a short text is the literal `lit`, compared without a call.
template <std::size_t N>
bool is(std::string_view s, const char (&lit)[N]) {
  return s.size() == N - 1 && std::char_traits<char>::compare(s.data(), lit, N - 1) == 0;
}

std::string_view trim(std::string_view s) {
  // Values and formulas are mostly written without white space around them.
  if (s.empty() || (!xml::is_xml_space(s.front()) && !xml::is_xml_space(s.back()))) return s;
  while (!s.empty() && xml::is_xml_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && xml::is_xml_space(s.back())) s.remove_suffix(1);
  return s;
}

// A non-negative decimal index with one optional "+"; none beyond 64 bits.
std::optional<std::uint64_t> parse_index(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// A cell address in the form nearly every file writes, "A1" to "XFD1048576": one to three capital
// letters, then one to seven digits, nothing around them. It reads as parse_a1_prefix reads it;
// none for anything else (other forms, or past the grid), which then takes the general path.
std::optional<CellRef> plain_address(std::string_view s) {
  std::size_t i = 0;
  std::uint32_t col = 0;
  const std::size_t most_letters = std::min<std::size_t>(s.size(), 3);
  for (; i < most_letters && s[i] >= 'A' && s[i] <= 'Z'; ++i) col = col * 26 + std::uint32_t(s[i] - 'A' + 1);
  // All the rest must be digits, one to seven of them.
  if (i == 0 || i == s.size() || s.size() - i > 7) return std::nullopt;
  std::uint32_t row = 0;
  for (; i < s.size(); ++i) {
    const auto d = static_cast<std::uint32_t>(static_cast<unsigned char>(s[i]) - '0');
    if (d > 9) return std::nullopt;
    row = row * 10 + d;
  }
  if (col > CellRef::max_col + 1 || row < 1 || row > CellRef::max_row + 1) return std::nullopt;
  return CellRef{row - 1, col - 1};
}

// The cells at any depth of an element a row or the sheet's data holds where cells do not go.
std::uint64_t cells_within(const xml::Node& el) {
  std::uint64_t n = 0;
  std::vector<xml::Node> open{el.first_child()};
  while (!open.empty()) {
    xml::Node at = open.back();
    open.pop_back();
    for (; at; at = at.next_sibling()) {
      if (at.name() == "c") ++n;
      else if (xml::Node kid = at.first_child()) open.push_back(kid);
    }
  }
  return n;
}

std::uint64_t cells_within(const El& el) {
  if (el.name == "c") return 1;
  std::uint64_t n = 0;
  std::vector<const El*> open{&el};
  while (!open.empty()) {
    const El* at = open.back();
    open.pop_back();
    for (const El& kid : at->children) {
      if (kid.name == "c") ++n;
      else open.push_back(&kid);
    }
  }
  return n;
}

// A row's attributes read as the node accessors read them, for rows from nodes or the scanner.
template <class Row>
std::optional<std::uint32_t> row_u32(const Row& row, std::string_view name) {
  const auto v = row.attr(name);
  if (!v) return std::nullopt;
  // Nearly always a few digits and nothing else, which cannot overflow: read here.
  if (!v->empty() && v->size() <= 9) {
    std::uint32_t n = 0;
    bool digits = true;
    for (const char c : *v) {
      const auto d = static_cast<std::uint32_t>(static_cast<unsigned char>(c) - '0');
      digits = digits && d <= 9;
      n = n * 10 + d;
    }
    if (digits) return n;
  }
  return xml::parse_u32(*v);
}

template <class Row>
bool row_flag(const Row& row, std::string_view name, bool def) {
  const auto v = row.attr(name);
  return v ? xml::parse_bool(*v).value_or(def) : def;
}

}  // namespace
}  // namespace quorvane::read
