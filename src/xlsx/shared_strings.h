// Sst: the shared-string table one save fills while writing cells, and its part text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorvane {

// Element text with each carriage return as a character reference, so readers keep it.
std::string keep_cr(std::string text);

class Sst {
 public:
  // The text's position, entering it when new; every call counts as one reference.
  std::uint32_t index(std::string_view text);
  const std::vector<std::string>& strings() const { return strings_; }
  std::uint64_t count() const { return count_; }
  std::string xml() const;

 private:
  std::vector<std::string> strings_;
  std::unordered_map<std::string, std::uint32_t> positions_;
  std::uint64_t count_ = 0;
};

}  // namespace quorvane
