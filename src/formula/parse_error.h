// ParseError: why formula text could not be read, and where.
#pragma once

#include <cstdint>
#include <string>

namespace quorvane {

struct ParseError {
  std::string message;
  // Byte offset into the text after the leading "=".
  std::uint32_t position = 0;

  friend bool operator==(const ParseError&, const ParseError&) = default;
};

}  // namespace quorvane
