// Shared formula texts of defined names.
#include "model/name_text.h"

#include <ostream>
#include <utility>

#include "json/json_read.h"

namespace quorvane {

// Shared formula texts are built, replaced and read here under one rule: the empty text is always
// a null pointer, so it costs no allocation and reads come from one static empty string.
NameText::NameText(std::string text) {
  if (!text.empty()) text_ = std::make_shared<const std::string>(std::move(text));
}

NameText& NameText::operator=(std::string text) {
  if (text.empty()) text_.reset();
  else text_ = std::make_shared<const std::string>(std::move(text));
  return *this;
}

const std::string& NameText::empty_text() {
  static const std::string empty;
  return empty;
}

std::ostream& operator<<(std::ostream& os, const NameText& text) { return os << text.str(); }

JsonStatus read_json(JsonReader& r, NameText& out) {
  std::string text;
  auto st = read_json(r, text);
  // Assigned only on success, so a failed read leaves out unchanged.
  if (st) out = std::move(text);
  return st;
}

}  // namespace quorvane
