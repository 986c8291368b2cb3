// The shared-string table of one save: first entry fixes a text's position.
#include "xlsx/shared_strings.h"

#include <functional>

#include "xlsx/names.h"
#include "xlsx/xml.h"
#include "xlsx/zip.h"

namespace quorvane {
namespace {

std::uint64_t text_hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

// The part text, handed to `drain` whenever the pending text has grown large.
template <class Drain>
bool append_sst(const Sst& sst, std::string& s, Drain&& drain) {
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"";
  s += names::ns_main;
  s += "\" count=\"" + std::to_string(sst.count()) + "\" uniqueCount=\"" + std::to_string(sst.size()) + "\">";
  for (std::size_t i = 0; i < sst.size(); ++i) {
    s += "<si>";
    s += keep_cr(xml::t_el(sst.text(i)));
    s += "</si>";
    if (s.size() >= ZipDeflate::chunk && !drain(s)) return false;
  }
  s += "</sst>";
  return true;
}

}  // namespace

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

std::size_t Sst::find(std::string_view text, std::uint64_t h) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = h & mask;; at = (at + 1) & mask) {
    const std::uint32_t slot = slots_[at];
    if (slot == 0 || (hashes_[slot - 1] == h && *strings_[slot - 1] == text)) return at;
  }
}

std::uint32_t Sst::index(std::string_view text) {
  ++count_;
  if ((strings_.size() + 1) * 4 > slots_.size() * 3) grow();
  const std::uint64_t h = text_hash(text);
  const std::size_t at = find(text, h);
  if (slots_[at] != 0) return slots_[at] - 1;
  const auto next = static_cast<std::uint32_t>(strings_.size());
  strings_.push_back(std::make_shared<const std::string>(text));
  hashes_.push_back(h);
  slots_[at] = next + 1;
  return next;
}

std::uint32_t Sst::index(const std::shared_ptr<const std::string>& text) {
  ++count_;
  if ((strings_.size() + 1) * 4 > slots_.size() * 3) grow();
  const std::uint64_t h = text_hash(*text);
  const std::size_t at = find(*text, h);
  if (slots_[at] != 0) return slots_[at] - 1;
  const auto next = static_cast<std::uint32_t>(strings_.size());
  strings_.push_back(text);
  hashes_.push_back(h);
  slots_[at] = next + 1;
  return next;
}

void Sst::grow() {
  std::vector<std::uint32_t> slots(slots_.empty() ? 1024 : slots_.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::uint32_t i = 0; i < strings_.size(); ++i) {
    std::size_t at = hashes_[i] & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = i + 1;
  }
  slots_ = std::move(slots);
}

std::string Sst::xml() const {
  std::string s;
  append_sst(*this, s, [](std::string&) { return true; });
  return s;
}

Result<void, IoError> Sst::write(ZipDeflate& into) const {
  std::string s;
  std::optional<IoError> fault;
  const auto drain = [&](std::string& text) {
    auto r = into.drain(text);
    if (!r) fault = std::move(r).error();
    return bool(r);
  };
  if (!append_sst(*this, s, drain)) return Err{std::move(*fault)};
  return into.finish(s);
}

}  // namespace quorvane
