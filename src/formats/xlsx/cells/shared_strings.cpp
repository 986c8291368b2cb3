// The shared-string table of one save (first entry fixes a text's position), and the formatted
// runs of string items written out as XML again from the items as read.
#include "formats/xlsx/cells/shared_strings.h"

#include <array>
#include <bit>
#include <functional>
#include <string_view>
#include <utility>

#include "core/text.h"
#include "core/work_budget.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/read_budget.h"
#include "formats/package/xml.h"
#include "formats/package/zip.h"

namespace quorvane {
namespace {

// A text of up to seven bytes as one word: the bytes from the lowest, the length in the top byte.
// Two short texts are equal exactly when their words are.
std::uint64_t short_word(std::string_view text) {
  std::uint64_t w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) w |= std::uint64_t(static_cast<unsigned char>(text[i])) << (8 * i);
  return w | std::uint64_t(text.size()) << 56;
}

std::uint64_t word_hash(std::uint64_t word) {
  // A multiply mixes the low bytes into the top bits, which pick the slot; the second round
  // carries the top bytes into the low half, which is the tag.
  const std::uint64_t h = (word ^ (word >> 29)) * 0xBF58476D1CE4E5B9ull;
  return (h ^ (h >> 32)) * 0x94D049BB133111EBull;
}

std::uint64_t text_hash(std::string_view text, std::uint64_t word) {
  return word != ~std::uint64_t{0} ? word_hash(word) : std::hash<std::string_view>{}(text);
}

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
    // The strings look at the budgets as they go, weighed by their size: a stop ends the part.
    if (work::piece(text.size())) return false;
    if (const std::string* runs = sst.runs(i)) [[unlikely]] {
      s += "<si>";
      s += *runs;
      s += "</si>";
    } else if (is_plain(text)) {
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


// The attributes a string item's elements carry: run properties (val and the colour's), a
// reading's span (sb, eb) and the phonetic properties. Nothing else belongs in an item.
constexpr std::array<std::string_view, 11> item_attrs = {"val",   "auto", "indexed", "rgb",  "theme",    "tint",
                                                         "sb",    "eb",   "fontId",  "type", "alignment"};
// An item nests three deep at most (si, r, rPr, b); deeper elements are not part of one.
constexpr int max_depth = 4;

bool edge_space(std::string_view text) {
  auto edge = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
  return !text.empty() && (edge(text.front()) || edge(text.back()) || text.find('\n') != std::string_view::npos);
}

void append_element(std::string& out, const xml::Node& el, std::span<const std::uint32_t> palette, int depth);

void append_children(std::string& out, const xml::Node& el, std::span<const std::uint32_t> palette, int depth) {
  for (xml::Node c = el.first_child(); c; c = c.next_sibling()) append_element(out, c, palette, depth);
}

void append_attr(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += xml::esc_attr(value);
  out += '"';
}

void append_element(std::string& out, const xml::Node& el, std::span<const std::uint32_t> palette, int depth) {
  if (depth >= max_depth) return;
  const std::string_view name = el.name();
  out += '<';
  out += name;
  const auto indexed = name == "color" ? el.attr_u32("indexed") : std::nullopt;
  if (indexed && *indexed < palette.size()) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string argb = "FF000000";
    std::uint32_t v = palette[*indexed] & 0xFFFFFF;
    for (std::size_t i = 8; i-- > 2; v >>= 4) argb[i] = digits[v & 0xF];
    append_attr(out, "rgb", argb);
    if (const auto tint = el.attr("tint")) append_attr(out, "tint", *tint);
  } else {
    for (const std::string_view a : item_attrs)
      if (const auto v = el.attr(a)) append_attr(out, a, *v);
  }
  // Only a text element holds characters; anything else between elements is layout.
  const bool is_text = name == "t";
  if (!is_text && !el.first_child()) {
    out += "/>";
    return;
  }
  if (is_text && edge_space(el.text())) out += " xml:space=\"preserve\"";
  out += '>';
  // Character data as read keeps its "_xHHHH_" escapes, so it is escaped for XML only.
  if (is_text) out += keep_cr(xml::esc(el.text()));
  append_children(out, el, palette, depth + 1);
  out += "</";
  out += name;
  out += '>';
}

}  // namespace

namespace {

// A text element of an item for a text given as its characters.
void append_t(std::string& out, std::string_view text) {
  out += "<t";
  if (edge_space(text)) out += " xml:space=\"preserve\"";
  out += '>';
  out += keep_cr(xml::esc(xml::encode_xstring(text)));
  out += "</t>";
}

// An element of an item as read back from runs_xml's text, written again as it was.
void append_tree(std::string& out, const El& el, int depth) {
  if (depth >= max_depth) return;
  if (el.name == "t") {
    // As read, the characters keep their "_xHHHH_" escapes.
    out += "<t";
    if (edge_space(el.text)) out += " xml:space=\"preserve\"";
    out += '>';
    out += keep_cr(xml::esc(el.text));
    out += "</t>";
    return;
  }
  out += '<';
  out += el.name;
  for (const auto& [name, value] : el.attrs) append_attr(out, name, value);
  if (el.children.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  for (const El& c : el.children) append_tree(out, c, depth + 1);
  out += "</";
  out += el.name;
  out += '>';
}

}  // namespace

std::optional<std::string> cut_runs_xml(std::string_view runs, std::size_t chars) {
  auto root = xml::parse("<si>" + std::string(runs) + "</si>");
  if (!root) return std::nullopt;
  std::string out;
  std::size_t left = chars;
  // The characters of a text element, as many as are left.
  const auto take = [&](const El& t) {
    const std::string text = xml::decode_xstring(t.text);
    const std::string_view kept = first_chars(text, left);
    left -= utf8_length(kept);
    return std::string(kept);
  };
  for (const El& c : root->children) {
    if (c.name == "t") {
      if (left > 0) append_t(out, take(c));
    } else if (c.name == "r") {
      if (left == 0) continue;
      out += "<r>";
      for (const El& k : c.children) {
        if (k.name == "t") append_t(out, take(k));
        else append_tree(out, k, 2);
      }
      out += "</r>";
    } else if (c.name == "rPh") {
      // A reading of characters past the cut has nothing left to stand over.
      const auto end = c.attr_u32("eb");
      if (end && *end <= chars) append_tree(out, c, 1);
    } else {
      append_tree(out, c, 1);
    }
  }
  return out;
}

std::optional<std::string> runs_xml(const xml::Node& item, std::span<const std::uint32_t> palette) {
  if (!item.child("r")) return std::nullopt;
  std::string out;
  append_children(out, item, palette, 1);
  return out;
}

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

void Sst::seed_runs(const TextRuns& runs) {
  formatted_.reserve(runs.size());
  for (const auto& [text, xml] : runs) formatted_.emplace(text.get(), &xml);
}

std::uint32_t Sst::index(const std::shared_ptr<const std::string>& text) {
  const std::string* p = text.get();
  if (!known_.empty()) {
    const std::size_t mask = known_.size() - 1;
    for (std::size_t at = known_home(p);; at = (at + 1) & mask) {
      const Known k = known_[at];
      if (k.text == p) {
        ++count_;
        return k.index;
      }
      if (!k.text) break;
    }
  }
  if (!formatted_.empty()) [[unlikely]] {
    // A formatted text is an item of its own, never one with a plain text of the same letters.
    if (const auto f = formatted_.find(p); f != formatted_.end()) {
      ++count_;
      const auto at = static_cast<std::uint32_t>(strings_.size());
      strings_.push_back(text);
      hashes_.push_back(0);
      runs_.resize(strings_.size(), nullptr);
      runs_[at] = f->second;
      remember(p, at);
      return at;
    }
  }
  // A text no other holder shares cannot come back by its address (the table's own copy is made
  // only now), so remembering its address would only cost.
  const bool shared = text.use_count() > 1;
  const std::uint32_t at = enter(*text, &text);
  // Only an address the table holds is remembered: a text let go elsewhere could leave its
  // address to a different one.
  if (shared && strings_[at].get() == p) remember(p, at);
  return at;
}

void Sst::remember(const std::string* text, std::uint32_t index) {
  if ((known_count_ + 1) * 2 > known_.size()) grow_known();
  const std::size_t mask = known_.size() - 1;
  std::size_t at = known_home(text);
  while (known_[at].text) at = (at + 1) & mask;
  known_[at] = Known{text, index};
  ++known_count_;
}

void Sst::grow_known() {
  auto old = std::exchange(known_, decltype(known_)(known_.empty() ? 1024 : known_.size() * 2));
  known_shift_ = static_cast<unsigned>(64 - std::countr_zero(known_.size()));
  const std::size_t mask = known_.size() - 1;
  for (const Known& k : old) {
    if (!k.text) continue;
    std::size_t at = known_home(k.text);
    while (known_[at].text) at = (at + 1) & mask;
    known_[at] = k;
  }
}

std::size_t Sst::slot_home(std::string_view text) const {
  return static_cast<std::size_t>(text_hash(text, text.size() < 8 ? short_word(text) : long_word) >> shift_);
}

std::uint32_t Sst::enter(std::string_view text, const std::shared_ptr<const std::string>* shared) {
  ++count_;
  if ((strings_.size() + 1) * 4 > slots_.size() * 3) grow();
  const std::uint64_t word = text.size() < 8 ? short_word(text) : long_word;
  const std::uint64_t h = text_hash(text, word);
  const auto tag = static_cast<std::uint32_t>(h);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(h >> shift_);
  for (;; at = (at + 1) & mask) {
    const Slot slot = slots_[at];
    if (slot.index == 0) break;
    if (slot.tag != tag || slot.word != word) continue;
    if (word != long_word) return slot.index - 1;
    const std::string& held = *strings_[slot.index - 1];
    if ((shared && &held == shared->get()) || held == text) return slot.index - 1;
  }
  const auto next = static_cast<std::uint32_t>(strings_.size());
  strings_.push_back(shared ? *shared : std::make_shared<const std::string>(text));
  hashes_.push_back(word == long_word ? h : 0);
  slots_[at] = Slot{next + 1, tag, word};
  return next;
}

void Sst::grow() {
  auto old = std::exchange(slots_, decltype(slots_)(slots_.empty() ? 1024 : slots_.size() * 2));
  shift_ = static_cast<unsigned>(64 - std::countr_zero(slots_.size()));
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.index == 0) continue;
    const std::uint64_t h = slot.word != long_word ? word_hash(slot.word) : hashes_[slot.index - 1];
    std::size_t at = static_cast<std::size_t>(h >> shift_);
    while (slots_[at].index != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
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
  if (!append_sst(*this, s, drain)) return Err{fault ? std::move(*fault) : budget_stop()};
  return into.finish(s);
}

}  // namespace quorvane
