// Sst: the shared-string table one save fills while writing cells, and its part text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "xlsx/io_error.h"

namespace quorvane {

class ZipDeflate;

// Element text with each carriage return as a character reference, so readers keep it.
std::string keep_cr(std::string text);

class Sst {
 public:
  // The text's position, entering it when new; every call counts as one reference.
  std::uint32_t index(std::string_view text);
  // The same for a cell's shared text, which the table then shares instead of copying.
  std::uint32_t index(const std::shared_ptr<const std::string>& text);
  std::size_t size() const { return strings_.size(); }
  const std::string& text(std::size_t i) const { return *strings_[i]; }
  std::uint64_t count() const { return count_; }
  std::string xml() const;
  // The same text, compressed as it is written.
  Result<void, IoError> write(ZipDeflate& into) const;

 private:
  void grow();
  // The slot where the text is, or the free one where it goes, for its hash.
  std::size_t find(std::string_view text, std::uint64_t h) const;
  std::vector<std::shared_ptr<const std::string>> strings_;
  std::vector<std::uint64_t> hashes_;  // of each text, so growing the table reads no text
  // Open addressing: a position in `strings_` plus one, 0 for a free slot; the size is a power of two.
  std::vector<std::uint32_t> slots_;
  std::uint64_t count_ = 0;
};

}  // namespace quorvane
