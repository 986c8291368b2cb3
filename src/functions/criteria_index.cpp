// Text-equality indexes of arrays tested by criteria, kept in a small cache by array identity.
#include "functions/criteria_index.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/text.h"

namespace quorvane::math {
namespace {

// Smaller arrays are cheaper to test than to index.
constexpr std::size_t min_indexed_cells = 64;
// Arrays remembered at once; the oldest entry makes room.
constexpr std::size_t cache_entries = 64;

bool ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Positions of the ASCII text cells by their lower-cased text; every other cell that a text
// criterion could still match (non-ASCII text, whose case mapping may reach ASCII letters, or
// a nested array) is listed apart and offered to every key.
struct TextIndex {
  std::unordered_map<std::string, std::vector<std::uint32_t>> by_text;
  std::vector<std::uint32_t> others;
};

std::shared_ptr<const TextIndex> build(const Array& a) {
  auto index = std::make_shared<TextIndex>();
  const auto& cells = a.data();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Value& v = cells[i];
    const auto pos = static_cast<std::uint32_t>(i);
    if (v.is_text()) {
      if (ascii(v.as_text())) index->by_text[ascii_lower(v.as_text())].push_back(pos);
      else index->others.push_back(pos);
    } else if (v.is_array()) {
      index->others.push_back(pos);
    }
  }
  return index;
}

struct Entry {
  const Array* address = nullptr;
  std::weak_ptr<const Array> array;  // tells a live array from a later one at the same address
  std::shared_ptr<const TextIndex> index;  // none until the array is seen a second time
};

bool same_array(const Entry& e, const std::shared_ptr<const Array>& a) {
  return e.address == a.get() && !e.array.expired() && !e.array.owner_before(a) && !a.owner_before(e.array);
}

// Per thread, so that evaluation moved onto a fresh stack never shares it.
thread_local std::vector<Entry> cache;

std::shared_ptr<const TextIndex> index_of(const std::shared_ptr<const Array>& a) {
  for (Entry& e : cache) {
    if (!same_array(e, a)) continue;
    if (!e.index) e.index = build(*a);
    return e.index;
  }
  std::erase_if(cache, [](const Entry& e) { return e.array.expired(); });
  if (cache.size() >= cache_entries) cache.erase(cache.begin());
  cache.push_back(Entry{a.get(), a, nullptr});
  return nullptr;
}

}  // namespace

std::optional<EqualityCandidates> EqualityCandidates::find(const std::shared_ptr<const Array>& range,
                                                           const Criterion& crit) {
  if (!range || range->data().size() < min_indexed_cells) return std::nullopt;
  if (range->data().size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  if (crit.operand() != Criterion::Operand::Text || crit.op() != Criterion::Op::Eq || crit.empty_text()) return std::nullopt;
  const std::string& text = crit.text();
  if (!ascii(text) || criteria::has_wildcards(text)) return std::nullopt;
  auto index = index_of(range);
  if (!index) return std::nullopt;
  EqualityCandidates out;
  static const std::vector<std::uint32_t> none;
  auto it = index->by_text.find(ascii_lower(text));
  const std::vector<std::uint32_t>& bucket = it == index->by_text.end() ? none : it->second;
  if (index->others.empty()) {
    out.bucket_ = bucket;
  } else {
    out.merged_.resize(bucket.size() + index->others.size());
    std::merge(bucket.begin(), bucket.end(), index->others.begin(), index->others.end(), out.merged_.begin());
    out.use_merged_ = true;
  }
  out.keep_ = std::move(index);
  return out;
}

}  // namespace quorvane::math
