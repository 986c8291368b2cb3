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
  // One slot of the open-addressed table: a position in `strings_` plus one (0 for a free slot)
  // and the high half of the text's hash, so that a probe reads no text unless the hashes agree.
  struct Slot {
    std::uint32_t index = 0;
    std::uint32_t tag = 0;
  };
  // A held text's address and its position: cells that share a text find it again without
  // reading the text, in one probe of a table keyed by the address alone.
  struct Known {
    const std::string* text = nullptr;
    std::uint32_t index = 0;
  };

  std::uint32_t enter(std::string_view text, const std::shared_ptr<const std::string>* shared);
  void grow();
  void grow_known();
  std::vector<std::shared_ptr<const std::string>> strings_;
  std::vector<std::uint64_t> hashes_;  // of each text, so growing the table reads no text
  std::vector<Slot> slots_;  // the size is a power of two
  std::vector<Known> known_;  // the size is a power of two, at most half full
  std::size_t known_count_ = 0;
  std::uint64_t count_ = 0;
};

}  // namespace quorvane
