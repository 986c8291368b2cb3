// The one codec between kept markup as written and the plain values an edit works with: a slot's
// value is read with its entities and character references resolved, and a new value is written
// back escaped for where the slot stands (element text, or an attribute quoted either way).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::codec {

// Where a value stands in markup, which decides what must be escaped to write it there.
enum class Quote : std::uint8_t {
  Text,    // an element's text: "&", "<", ">" and control characters
  Double,  // an attribute in double quotes: also the quote, tab, line feed and carriage return
  Single,  // an attribute in single quotes: the same, with the single quote instead
};

// A value as written (entities as they stand) made plain: the five named entities and decimal or
// hexadecimal character references resolved; an "&" that starts none stays as it is.
std::string plain(std::string_view written);

// A plain value written for its place: markup characters as entities, tab, line feed and carriage
// return inside an attribute as character references (a reader would fold them to spaces), and
// what XML cannot carry (control characters, U+FFFE, U+FFFF) left out. Byte for byte what the
// package writer's own escaping gives for element text and double-quoted attributes.
std::string written(std::string_view plain, Quote where);

// Where a slot whose value starts at `at` of `markup` stands: an attribute when the byte before
// it is a quote, else an element's text.
Quote quote_at(std::string_view markup, std::size_t at);

}  // namespace quorvane::codec
