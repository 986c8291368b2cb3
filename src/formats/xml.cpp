// The element tree: building it from tokenizer events, undoing references and normalising attribute values.
#include "formats/xml.h"

#include <cstring>

#include "core/text.h"
#include "formats/read_budget.h"
#include "formats/utf8.h"
#include "formats/xml_node.h"

namespace quorvane {
namespace xml {
namespace {

using xlsx_detail::append_cp;
using xlsx_detail::append_lossy;

constexpr std::size_t max_open = 256;
constexpr std::string_view ext_list = "extLst";
// Elements a caller reading raw text may open inside a streamed one (a cell, its inline string and
// its text), so that it reads only where the node path would not reach the nesting limit.
constexpr std::size_t raw_depth = 4;

std::string_view local_name(std::string_view qname) {
  const std::size_t colon = qname.rfind(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

bool is_ascii_plain(std::string_view s) {
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) return false;
  }
  return true;
}

std::string name_text(std::string_view qname) {
  const std::string_view local = local_name(qname);
  if (is_ascii_plain(local)) return std::string(local);
  return xlsx_detail::lossy(local);
}

// Text content with XML line-end handling; none when the text is not UTF-8 (the fault is returned).
std::optional<xlsx_detail::Utf8Fault> append_text(std::string& out, std::string_view t) {
  std::size_t run = 0, i = 0;
  const std::size_t n = t.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(t[i]);
    if (c < 0x80) {
      if (c == '\r') {
        out.append(t.data() + run, i - run);
        out += '\n';
        i += (i + 1 < n && t[i + 1] == '\n') ? 2 : 1;
        run = i;
      } else {
        ++i;
      }
      continue;
    }
    std::size_t prefix = 1;
    bool incomplete = false;
    const std::size_t len = xlsx_detail::utf8_seq(t, i, &prefix, &incomplete);
    if (len == 0) return xlsx_detail::Utf8Fault{i, incomplete ? 0 : prefix};
    i += len;
  }
  out.append(t.data() + run, n - run);
  return std::nullopt;
}

// Attribute-value normalisation; false when the raw value must be kept instead.
bool normalise_attr(std::string_view v, std::string& out) {
  out.reserve(v.size());
  std::size_t i = 0;
  const std::size_t n = v.size();
  while (i < n) {
    const char c = v[i];
    const auto u = static_cast<unsigned char>(c);
    if (c == '&') {
      const std::size_t semi = v.find(';', i + 1);
      if (semi == std::string_view::npos) return false;
      if (!resolve_ref(v.substr(i + 1, semi - i - 1), out)) return false;
      i = semi + 1;
    } else if (c == '\r') {
      out += ' ';
      i += (i + 1 < n && v[i + 1] == '\n') ? 2 : 1;
    } else if (c == '\t' || c == '\n') {
      out += ' ';
      ++i;
    } else if (u < 0x80) {
      out += c;
      ++i;
    } else {
      const std::size_t len = xlsx_detail::utf8_seq(v, i);
      if (len == 0) return false;
      out.append(v.substr(i, len));
      i += len;
    }
  }
  return true;
}

bool needs_attr_work(std::string_view v) {
  for (const char c : v) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '&' || c == '\t' || c == '\n' || c == '\r' || u >= 0x80) return true;
  }
  return false;
}

IoError markup_fault(const Reader& r, std::size_t base) {
  return IoError::xml(r.error() + " at byte " + std::to_string(base + r.pos()));
}

// How much a streamed parse asks for at a time: small enough to stay in cache, large enough that
// a refill is rare.
constexpr std::size_t piece_size = 256 * 1024;

bool utf16_start(std::string_view b) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(b[k]); };
  const std::size_t n = b.size();
  return (n >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) ||
         (n >= 4 && at(0) != 0 && at(1) == 0 && at(3) == 0) || (n >= 4 && at(0) == 0 && at(1) != 0 && at(2) == 0);
}

}  // namespace

bool resolve_ref(std::string_view name, std::string& out) {
  if (name.size() >= 2 && name[0] == '#') {
    std::uint32_t cp = 0;
    std::string_view digits = name.substr(1);
    int base = 10;
    if (digits[0] == 'x') {
      digits.remove_prefix(1);
      base = 16;
    }
    if (digits.empty()) return false;
    for (const char c : digits) {
      int d;
      if (c >= '0' && c <= '9') {
        d = c - '0';
      } else if (base == 16 && c >= 'a' && c <= 'f') {
        d = c - 'a' + 10;
      } else if (base == 16 && c >= 'A' && c <= 'F') {
        d = c - 'A' + 10;
      } else {
        return false;
      }
      cp = cp * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
      if (cp > 0x10FFFF) return false;
    }
    if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    append_cp(out, cp);
    return true;
  }
  if (name == "lt") {
    out += '<';
  } else if (name == "gt") {
    out += '>';
  } else if (name == "amp") {
    out += '&';
  } else if (name == "quot") {
    out += '"';
  } else if (name == "apos") {
    out += '\'';
  } else {
    return false;
  }
  return true;
}

// The next attribute that is kept: malformed ones and namespace declarations are passed over.
bool next_kept_attr(AttrScan& scan, RawAttr& a) {
  for (;;) {
    const auto step = scan.next(a);
    if (step == AttrScan::Step::Done) return false;
    if (step == AttrScan::Step::Malformed) continue;
    if (a.qname == "xmlns" || a.qname.substr(0, 6) == "xmlns:") continue;
    return true;
  }
}

// An attribute's value with references undone and white space normalised; undecodable bytes
// are replaced rather than refused.
void attr_value(std::string_view raw, std::string& out) {
  if (!needs_attr_work(raw)) {
    out.assign(raw);
  } else if (!normalise_attr(raw, out)) {
    out = xlsx_detail::lossy(raw);
  }
}

El start_el(const Event& tag) {
  El el;
  el.name = name_text(tag.name);
  AttrScan scan(tag.body);
  // The kept attributes are found first and the list is made at their number: a tree holds many
  // elements with one or two attributes, which room reserved for more would waste.
  constexpr std::size_t first = 8;
  RawAttr found[first];
  std::size_t n = 0;
  while (n < first && next_kept_attr(scan, found[n])) ++n;
  if (n == 0) return el;
  el.attrs.reserve(n);
  const auto keep = [&](const RawAttr& a) {
    auto& [name, value] = el.attrs.emplace_back(name_text(a.qname), std::string());
    attr_value(a.value, value);
  };
  for (std::size_t i = 0; i < n; ++i) keep(found[i]);
  for (RawAttr a; next_kept_attr(scan, a);) keep(a);
  return el;
}

bool is_read_extension(std::string_view uri) {
  for (const std::string_view known : read_extensions)
    if (iequals_ascii(uri, known)) return true;
  return false;
}

std::uint32_t NodePool::open(const Event& tag) {
  if (used_ == nodes_.size()) nodes_.emplace_back();
  const std::uint32_t i = used_++;
  Item& it = nodes_[i];
  const std::string_view local = local_name(tag.name);
  if (is_ascii_plain(local)) {
    it.name.assign(local);
  } else {
    it.name = xlsx_detail::lossy(local);
  }
  it.text.clear();
  it.first = it.last = it.next = none;
  it.attrs_begin = attrs_used_;
  AttrScan scan(tag.body);
  RawAttr a;
  while (next_kept_attr(scan, a)) {
    if (attrs_used_ == attrs_.size()) attrs_.emplace_back();
    auto& [name, value] = attrs_[attrs_used_++];
    const std::string_view attr_local = local_name(a.qname);
    if (is_ascii_plain(attr_local)) {
      name.assign(attr_local);
    } else {
      name = xlsx_detail::lossy(attr_local);
    }
    value.clear();
    attr_value(a.value, value);
  }
  it.attrs_end = attrs_used_;
  open_.push_back(i);
  return i;
}

void NodePool::link(std::uint32_t child) {
  Item& parent = nodes_[open_.back()];
  if (parent.last == none) {
    parent.first = child;
  } else {
    nodes_[parent.last].next = child;
  }
  parent.last = child;
}

std::string_view to_utf8(std::string_view bytes, std::string& storage) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const std::size_t n = bytes.size();
  if (n >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return bytes.substr(3);
  if (n >= 2 && b(0) == 0xFF && b(1) == 0xFE) {
    storage = xlsx_detail::utf16_to_utf8(bytes.substr(2), false);
    return storage;
  }
  if (n >= 2 && b(0) == 0xFE && b(1) == 0xFF) {
    storage = xlsx_detail::utf16_to_utf8(bytes.substr(2), true);
    return storage;
  }
  if (n >= 4 && b(0) != 0 && b(1) == 0 && b(3) == 0) {
    storage = xlsx_detail::utf16_to_utf8(bytes, false);
    return storage;
  }
  if (n >= 4 && b(0) == 0 && b(1) != 0 && b(2) == 0) {
    storage = xlsx_detail::utf16_to_utf8(bytes, true);
    return storage;
  }
  return bytes;
}

Result<El, IoError> parse(std::string_view bytes) { return parse_streaming(bytes, {}, OnElement{}); }

namespace {

// The tree builder over either a whole text (`refill` null) or pieces. In pieces, an event that
// ran into the end of what has arrived is read again once the next piece is there; `base` is the
// offset of the held text in the document, for the positions in messages.
//
// What a tree costs is counted against the work's budgets as it grows (every element and text,
// every piece of a streamed part for what its callers build from it), and the clock and a cancel
// are looked at every few thousand events; a read that its budget stops ends with budget_stop().
Result<El, IoError> build_tree(std::string_view bytes, const Refill* refill, std::span<const std::string_view> names,
                               const OnElement& on_element, const OnNode* on_node, const OnRaw* on_raw = nullptr,
                               std::span<const std::string_view> skip = {}, const KeepText* keep = nullptr) {
  ReadBudget budget;
  std::string storage;
  std::string_view text;
  std::size_t base = 0;
  bool more = refill != nullptr;
  // Asks for the next piece; an error when the piece cannot be had or the budget stops the read.
  const auto next_piece = [&](std::size_t want) -> Result<bool, IoError> {
    const std::size_t before = storage.size();
    auto got = (*refill)(storage, want);
    if (!got) return Err{std::move(got).error()};
    more = *got;
    // What the callers build grows with the input they are handed: a piece of text is counted as
    // its size, so the heap is looked at once per megabyte read.
    if (budget.hold(storage.size() - before) || ReadBudget::step()) return Err{budget_stop()};
    return true;
  };
  if (refill) {
    // Enough of the start to tell the encoding; UTF-16, rare and converted whole, is read whole.
    while (more && storage.size() < 4)
      if (auto got = next_piece(piece_size); !got) return Err{std::move(got).error()};
    if (utf16_start(storage)) {
      while (more)
        if (auto got = next_piece(std::max(piece_size, storage.size())); !got) return Err{std::move(got).error()};
      std::string converted;
      const std::string_view utf8 = to_utf8(storage, converted);
      storage.assign(utf8);
    } else if (storage.size() >= 3 && storage.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      storage.erase(0, 3);
    }
    text = storage;
  } else {
    text = to_utf8(bytes, storage);
  }
  Reader reader(text);
  std::vector<El> stack;
  stack.reserve(16);
  std::optional<El> root;

  auto listed = [](std::span<const std::string_view> list, std::string_view name) {
    for (const auto& n : list)
      if (n == name) return true;
    return false;
  };
  auto streamed = [&](std::string_view name) { return listed(names, name); };
  // Content passed over without a tree: an element the caller skips, or what an extension list
  // holds that no reader here reads. `skipping` counts the elements open inside it; an extension
  // kept as bytes waits in `kept_ext` while its text gathers in `kept_text`, which holds its text
  // up to the document offset `ext_from`.
  std::size_t skipping = 0;
  std::optional<El> kept_ext;
  std::string kept_text;
  std::size_t ext_from = 0;
  // The document offset where an element handed over as text (KeepText) began, while it is open.
  constexpr std::size_t none = std::string_view::npos;
  std::size_t kept_from = none;
  auto kept_name = [&](std::string_view qname) {
    if (!keep) return false;
    for (const auto& n : keep->names)
      if (n == local_name(qname)) return true;
    return false;
  };

  // With on_node, a streamed element and its subtree are built in the pool instead of as El trees.
  NodePool pool;
  auto finish_node = [&](std::uint32_t i) -> Result<void, IoError> {
    if (streamed(pool.node(i).name()) || !pool.any_open()) {
      auto r = (*on_node)(pool.node(i));
      if (!pool.any_open()) pool.clear();
      return r;
    }
    pool.link(i);
    return {};
  };
  // Finishing an element: to its parent, to the caller, to the root slot, or dropped.
  auto finish = [&](El e) -> Result<void, IoError> {
    if (!stack.empty()) {
      if (!names.empty() && streamed(e.name)) return on_element(std::move(e));
      // An element that stays in the tree keeps no room for children that will never come.
      if (e.children.capacity() != e.children.size()) e.children.shrink_to_fit();
      std::vector<El>& kids = stack.back().children;
      // A long list doubles at once: the new room is asked for before it is taken.
      if (kids.size() == kids.capacity() && kids.size() >= 4096 && ReadBudget::allocate(2 * kids.size() * sizeof(El)))
        return Err{budget_stop()};
      kids.push_back(std::move(e));
    } else if (!root) {
      if (e.children.capacity() != e.children.size()) e.children.shrink_to_fit();
      root = std::move(e);
    }
    return {};
  };
  // An element about to be built; false when the budget stops the read.
  auto count_element = [&](const Event& ev) { return !budget.hold(sizeof(El) + ev.raw.size()); };
  // The extension that was kept as bytes, now that its end is read (or the input's).
  auto finish_kept = [&](std::size_t end) -> Result<void, IoError> {
    kept_text.append(text.substr(ext_from - base, end - (ext_from - base)));
    if (budget.hold(kept_text.size())) return Err{budget_stop()};
    kept_ext->text = std::move(kept_text);
    kept_text = std::string();
    El e = std::move(*kept_ext);
    kept_ext.reset();
    return finish(std::move(e));
  };

  for (;;) {
    const Event ev = reader.next();
    if (ReadBudget::step()) [[unlikely]]
      return Err{budget_stop()};
    bool short_raw = false;
    if (on_raw && !skipping && (ev.kind == Tok::Start || ev.kind == Tok::Empty) && !pool.any_open() &&
        !stack.empty() && stack.size() + raw_depth < max_open && streamed(local_name(ev.name))) {
      auto taken = (*on_raw)(text.substr(ev.offset));
      if (!taken) return Err{std::move(taken).error()};
      if (taken->take == Take::Read) {
        reader.seek(ev.offset + taken->used);
        continue;
      }
      short_raw = taken->take == Take::Short && more;
    }
    if (more && (reader.truncated() || short_raw)) {
      // Keep the unread rest, from the start of this event, and read it again with what follows.
      // Asking for at least as much as is held keeps a long token from being scanned over and over.
      const std::size_t resume = ev.kind == Tok::Eof ? text.size() : ev.offset;
      std::size_t keep_from = resume;
      if (kept_from != none) {
        // An element being handed over stays whole in the held text, within its bound.
        if (base + keep_from - kept_from > keep->max_size) kept_from = none;
        else keep_from = kept_from - base;
      }
      // The text of an extension kept as bytes that is about to be let go is gathered first (an
      // element handed over as text may hold it back, and the extension's with it).
      if (kept_ext && base + keep_from > ext_from) {
        kept_text.append(text.substr(ext_from - base, base + keep_from - ext_from));
        ext_from = base + keep_from;
      }
      storage.erase(0, keep_from);
      base += keep_from;
      if (auto got = next_piece(std::max(piece_size, storage.size())); !got) return Err{std::move(got).error()};
      text = storage;
      reader = Reader(text);
      // The text held back for an element handed over was read already: go on from this event.
      reader.seek(resume - keep_from);
      continue;
    }
    if (skipping) {
      // Only the nesting is followed, as it is for the elements built.
      if (ev.kind == Tok::Start) {
        if (stack.size() + skipping >= max_open) return Err{IoError::xml("XML nested too deeply")};
        ++skipping;
      } else if (ev.kind == Tok::End) {
        if (--skipping == 0 && kept_ext)
          if (auto r = finish_kept(ev.offset + ev.raw.size()); !r) return Err{std::move(r).error()};
      } else if (ev.kind == Tok::Error) {
        return Err{markup_fault(reader, base)};
      } else if (ev.kind == Tok::Eof) {
        skipping = 0;
        if (kept_ext)
          if (auto r = finish_kept(text.size()); !r) return Err{std::move(r).error()};
      }
      if (ev.kind != Tok::Eof) continue;
    }
    // Whether a start tag begins (or continues) an element built in the pool.
    const auto pooled = [&] {
      return on_node && (pool.any_open() || (!stack.empty() && streamed(local_name(ev.name))));
    };
    // Whether a start tag begins content passed over: an element the caller skips, or what an
    // extension list holds other than an extension some reader here reads. Such an extension is
    // kept as bytes.
    const auto passed_over = [&]() -> bool {
      if (stack.empty()) return false;
      if (!skip.empty() && listed(skip, local_name(ev.name))) return true;
      if (std::string_view(stack.back().name) != ext_list) return false;
      if (local_name(ev.name) != "ext") return true;
      El ext = start_el(ev);
      if (const auto uri = ext.attr("uri"); uri && is_read_extension(*uri)) return false;
      if (ev.kind == Tok::Empty) ext.text.assign(ev.raw);
      kept_ext = std::move(ext);
      kept_text.clear();
      ext_from = base + ev.offset;
      return true;
    };
    switch (ev.kind) {
      case Tok::Start:
        if (stack.size() + pool.depth() >= max_open) return Err{IoError::xml("XML nested too deeply")};
        if (pooled()) {
          pool.open(ev);
          break;
        }
        if (passed_over()) {
          skipping = 1;
          break;
        }
        if (!count_element(ev)) return Err{budget_stop()};
        if (keep && stack.empty() && !root) keep->take({}, ev.raw);
        if (stack.size() == 1 && kept_name(ev.name)) kept_from = base + ev.offset;
        stack.push_back(start_el(ev));
        break;
      case Tok::Empty: {
        if (pooled()) {
          pool.open(ev);
          auto r = finish_node(pool.close());
          if (!r) return Err{std::move(r).error()};
          break;
        }
        if (passed_over()) {
          if (kept_ext) {
            El e = std::move(*kept_ext);
            kept_ext.reset();
            if (budget.hold(e.text.size())) return Err{budget_stop()};
            if (auto r = finish(std::move(e)); !r) return Err{std::move(r).error()};
          }
          break;
        }
        if (!count_element(ev)) return Err{budget_stop()};
        if (stack.size() == 1 && kept_name(ev.name)) keep->take(local_name(ev.name), ev.raw);
        auto r = finish(start_el(ev));
        if (!r) return Err{std::move(r).error()};
        break;
      }
      case Tok::End: {
        if (pool.any_open()) {
          auto r = finish_node(pool.close());
          if (!r) return Err{std::move(r).error()};
          break;
        }
        if (stack.empty()) break;
        if (stack.size() == 2 && kept_from != none) {
          const std::size_t from = kept_from - base;
          const std::size_t size = ev.offset + ev.raw.size() - from;
          if (size <= keep->max_size) keep->take(stack.back().name, text.substr(from, size));
          kept_from = none;
        }
        El e = std::move(stack.back());
        stack.pop_back();
        auto r = finish(std::move(e));
        if (!r) return Err{std::move(r).error()};
        break;
      }
      case Tok::Text:
        if (pool.any_open() || !stack.empty()) {
          if (budget.hold(ev.body.size())) return Err{budget_stop()};
          if (auto fault = append_text(pool.any_open() ? pool.open_text() : stack.back().text, ev.body))
            return Err{IoError::xml("cannot decode input using UTF-8: " + xlsx_detail::utf8_fault_text(*fault))};
        }
        break;
      case Tok::CData:
        if (pool.any_open()) {
          append_lossy(pool.open_text(), ev.body);
        } else if (!stack.empty()) {
          if (budget.hold(ev.body.size())) return Err{budget_stop()};
          append_lossy(stack.back().text, ev.body);
        }
        break;
      case Tok::Ref:
        if (pool.any_open() || !stack.empty()) {
          std::string& out = pool.any_open() ? pool.open_text() : stack.back().text;
          if (!resolve_ref(ev.name, out)) {
            // Unknown or malformed references stay as written.
            out += '&';
            append_lossy(out, ev.name);
            out += ';';
          }
        }
        break;
      case Tok::Comment:
      case Tok::Pi:
      case Tok::Decl:
      case Tok::Doctype:
        break;
      case Tok::Error:
        return Err{markup_fault(reader, base)};
      case Tok::Eof:
        // A streamed part is a large one whose items the caller keeps as they come: one that ends
        // inside an element was cut short, and its last item may be partial, so say so.
        if (!names.empty() && !stack.empty())
          return Err{IoError::xml("unexpected end of input inside \"" +
                                  (pool.any_open() ? pool.open_name() : stack.back().name) + "\" at byte " +
                                  std::to_string(base + reader.pos()))};
        while (!stack.empty()) {
          El e = std::move(stack.back());
          stack.pop_back();
          auto r = finish(std::move(e));
          if (!r) return Err{std::move(r).error()};
        }
        if (!root) return Err{IoError::xml("no root element")};
        return std::move(*root);
    }
  }
}

}  // namespace

Result<El, IoError> parse(std::string_view bytes, std::span<const std::string_view> skip) {
  return build_tree(bytes, nullptr, {}, OnElement{}, nullptr, nullptr, skip);
}

Result<El, IoError> parse_streaming(std::string_view bytes, std::span<const std::string_view> names,
                                    const OnElement& on_element) {
  return build_tree(bytes, nullptr, names, on_element, nullptr);
}

Result<El, IoError> parse_streaming(const Refill& refill, std::span<const std::string_view> names,
                                    const OnElement& on_element) {
  return build_tree({}, &refill, names, on_element, nullptr);
}

Result<El, IoError> parse_streaming_nodes(const Refill& refill, std::span<const std::string_view> names,
                                          const OnNode& on_node) {
  return build_tree({}, &refill, names, OnElement{}, &on_node);
}

Result<El, IoError> parse_streaming_nodes(const Refill& refill, std::span<const std::string_view> names,
                                          const OnNode& on_node, const OnRaw& on_raw) {
  return build_tree({}, &refill, names, OnElement{}, &on_node, &on_raw);
}

Result<El, IoError> parse_streaming_nodes(const Refill& refill, std::span<const std::string_view> names,
                                          const OnNode& on_node, const OnRaw& on_raw, const KeepText& keep) {
  return build_tree({}, &refill, names, OnElement{}, &on_node, &on_raw, {}, &keep);
}

std::string rich_text(const El& el) {
  std::string raw;
  for (const El& c : el.children) {
    if (c.name == "t") {
      raw += c.text;
    } else if (c.name == "r") {
      for (const El& t : c.kids("t")) raw += t.text;
    }
  }
  return decode_xstring(raw);
}

}  // namespace xml
}  // namespace quorvane
