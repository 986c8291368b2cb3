// The default number format, the shared default style and style hashing.
#include "model/style.h"

namespace quorvane {
namespace {

// One text object serves all default-made formats, so NumFmt's == settles two of them by pointer
// without comparing characters.
const std::shared_ptr<const std::string>& general_text() {
  static const auto text = std::make_shared<const std::string>("General");
  return text;
}

}  // namespace

NumFmt::NumFmt() : text_(general_text()) {}

NumFmt::NumFmt(std::string_view code) : text_(std::make_shared<const std::string>(code)) {}

NumFmt NumFmt::builtin(std::uint32_t id, std::string_view code) {
  NumFmt f(code);
  f.file_id_ = id;
  return f;
}

const Style& Style::default_ref() {
  static const Style style;
  return style;
}

// Feeds the same fields that == compares, file id included; a field hashed but not compared would
// let equal styles miss each other in the table's index.
void Style::hash(StyleHasher& h) const {
  font.hash(h);
  fill.hash(h);
  borders.hash(h);
  align.hash(h);
  h.text(num_fmt.text());
  h.u32(num_fmt.file_id());
  protection.hash(h);
}

}  // namespace quorvane
