// The process-wide cache of parsed number formats, keyed by code text.
#include "numfmt/format_cache.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace quorvane {
namespace {

struct Hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Cache {
  std::mutex mutex;
  std::unordered_map<std::string, NumberFormat, Hash, std::equal_to<>> formats;
};

Cache& cache() {
  static Cache c;
  return c;
}

}  // namespace

NumberFormat cached_number_format(std::string_view code) {
  Cache& c = cache();
  {
    std::lock_guard lock(c.mutex);
    if (auto it = c.formats.find(code); it != c.formats.end()) return it->second;
  }
  // Parse outside the lock; two threads parsing the same new code both get a valid result.
  NumberFormat parsed = NumberFormat::parse(code);
  std::lock_guard lock(c.mutex);
  if (auto it = c.formats.find(code); it != c.formats.end()) return it->second;
  // Emptying keeps memory bounded when a workbook carries very many distinct codes.
  if (c.formats.size() > format_cache_limit) c.formats.clear();
  c.formats.emplace(std::string(code), parsed);
  return parsed;
}

std::size_t format_cache_size() {
  Cache& c = cache();
  std::lock_guard lock(c.mutex);
  return c.formats.size();
}

}  // namespace quorvane
