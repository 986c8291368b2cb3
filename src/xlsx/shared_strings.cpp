// The shared-string table of one save: first entry fixes a text's position.
#include "xlsx/shared_strings.h"

#include "xlsx/names.h"
#include "xlsx/xml.h"

namespace quorvane {

// A carriage return written raw would be folded into the next line feed by every XML reader.
std::string keep_cr(std::string text) {
  if (text.find('\r') == std::string::npos) return text;
  std::string out;
  for (const char c : text) {
    if (c == '\r') out += "&#13;";
    else out += c;
  }
  return out;
}

std::uint32_t Sst::index(std::string_view text) {
  ++count_;
  const auto next = static_cast<std::uint32_t>(strings_.size());
  auto [it, added] = positions_.try_emplace(std::string(text), next);
  if (added) strings_.emplace_back(text);
  return it->second;
}

std::string Sst::xml() const {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"";
  s += names::ns_main;
  s += "\" count=\"" + std::to_string(count_) + "\" uniqueCount=\"" + std::to_string(strings_.size()) + "\">";
  for (const std::string& t : strings_) {
    s += "<si>";
    s += keep_cr(xml::t_el(t));
    s += "</si>";
  }
  s += "</sst>";
  return s;
}

}  // namespace quorvane
