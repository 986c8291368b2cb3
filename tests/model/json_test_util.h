// Helpers for the model's JSON tests: write a record in the file form, read one back from text.
#pragma once

#include <string>
#include <string_view>

#include "json/json.h"

namespace quorvane::testing_json {

template <class T>
std::string file_form(const T& v, JsonWriter::Layout layout = JsonWriter::Layout::Compact) {
  JsonWriter w(layout);
  w.write(v);
  return w.take();
}

// The value read from the whole text, or the reader's message with its position.
template <class T>
Result<T, std::string> read_text(std::string_view text) {
  JsonReader r(text);
  T v{};
  if (auto st = read_json(r, v); !st) return Err{st.error().text()};
  if (auto st = r.finish(); !st) return Err{st.error().text()};
  return v;
}

// Only the message, without " at line L column C".
template <class T>
std::string read_error(std::string_view text) {
  JsonReader r(text);
  T v{};
  auto st = read_json(r, v);
  if (st) {
    auto fin = r.finish();
    if (fin) return "(read)";
    return fin.error().message;
  }
  return st.error().message;
}

}  // namespace quorvane::testing_json
