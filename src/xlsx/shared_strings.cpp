// The shared-string table of one save: first entry fixes a text's position.
#include "xlsx/shared_strings.h"

#include <functional>

#include "xlsx/names.h"
#include "xlsx/xml.h"
#include "xlsx/zip.h"

namespace quorvane {
namespace {

std::uint64_t text_hash(std::string_view text) { return std::hash<std::string_view>{}(text); }

// A text written as it is: printable ASCII with nothing to escape or encode ("_" may start an
// encoded character) and no space at an edge that would need preserving.
bool is_plain(std::string_view text) {
  if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) return false;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7F || c == '&' || c == '<' || c == '>' || c == '_') return false;
  }
  return true;
}

// The part text, handed to `drain` whenever the pending text has grown large.
template <class Drain>
bool append_sst(const Sst& sst, std::string& s, Drain&& drain) {
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"";
  s += names::ns_main;
  s += "\" count=\"" + std::to_string(sst.count()) + "\" uniqueCount=\"" + std::to_string(sst.size()) + "\">";
  for (std::size_t i = 0; i < sst.size(); ++i) {
    const std::string& text = sst.text(i);
    if (is_plain(text)) {
      s += "<si><t>";
      s += text;
      s += "</t></si>";
    } else {
      s += "<si>";
      s += keep_cr(xml::t_el(text));
      s += "</si>";
    }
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

std::uint32_t Sst::index(std::string_view text) { return enter(text, nullptr); }

namespace {

// Addresses of separately allocated texts differ in their low bits only above the alignment;
// the multiplication spreads the rest over the top bits, which pick the slot.
std::size_t known_slot(const std::string* text, std::size_t mask) {
  const std::uint64_t h = (reinterpret_cast<std::uintptr_t>(text) >> 4) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h >> 32) & mask;
}

}  // namespace

std::uint32_t Sst::index(const std::shared_ptr<const std::string>& text) {
  const std::string* p = text.get();
  if (!known_.empty()) {
    const std::size_t mask = known_.size() - 1;
    for (std::size_t at = known_slot(p, mask);; at = (at + 1) & mask) {
      const Known k = known_[at];
      if (k.text == p) {
        ++count_;
        return k.index;
      }
      if (!k.text) break;
    }
  }
  const std::uint32_t at = enter(*text, &text);
  // Only an address the table holds is remembered: a text let go elsewhere could leave its
  // address to a different one.
  if (strings_[at].get() == p) {
    if ((known_count_ + 1) * 2 > known_.size()) grow_known();
    const std::size_t mask = known_.size() - 1;
    std::size_t slot = known_slot(p, mask);
    while (known_[slot].text) slot = (slot + 1) & mask;
    known_[slot] = Known{p, at};
    ++known_count_;
  }
  return at;
}

void Sst::grow_known() {
  std::vector<Known> known(known_.empty() ? 1024 : known_.size() * 2);
  const std::size_t mask = known.size() - 1;
  for (const Known& k : known_) {
    if (!k.text) continue;
    std::size_t at = known_slot(k.text, mask);
    while (known[at].text) at = (at + 1) & mask;
    known[at] = k;
  }
  known_ = std::move(known);
}

std::uint32_t Sst::enter(std::string_view text, const std::shared_ptr<const std::string>* shared) {
  ++count_;
  if ((strings_.size() + 1) * 4 > slots_.size() * 3) grow();
  const std::uint64_t h = text_hash(text);
  const auto tag = static_cast<std::uint32_t>(h >> 32);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = h & mask;
  for (;; at = (at + 1) & mask) {
    const Slot slot = slots_[at];
    if (slot.index == 0) break;
    if (slot.tag != tag) continue;
    const std::string& held = *strings_[slot.index - 1];
    if ((shared && &held == shared->get()) || held == text) return slot.index - 1;
  }
  const auto next = static_cast<std::uint32_t>(strings_.size());
  strings_.push_back(shared ? *shared : std::make_shared<const std::string>(text));
  hashes_.push_back(h);
  slots_[at] = Slot{next + 1, tag};
  return next;
}

void Sst::grow() {
  std::vector<Slot> slots(slots_.empty() ? 1024 : slots_.size() * 2);
  const std::size_t mask = slots.size() - 1;
  for (std::uint32_t i = 0; i < strings_.size(); ++i) {
    std::size_t at = hashes_[i] & mask;
    while (slots[at].index != 0) at = (at + 1) & mask;
    slots[at] = Slot{i + 1, static_cast<std::uint32_t>(hashes_[i] >> 32)};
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
