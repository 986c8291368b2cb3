// The tree builder: a part's events made into an El tree, from a whole text or from pieces as a
// part inflates, streamed elements handed over as they end, within the budgets of the work.
#include "formats/package/xml.h"

#include <algorithm>
#include <cstring>

#include "core/text.h"
#include "formats/package/read_budget.h"
#include "formats/package/utf8.h"
#include "formats/package/xml_node.h"

namespace quorvane {
namespace xml {
namespace {

using xlsx_detail::append_lossy;

constexpr std::size_t max_open = 256;
constexpr std::string_view ext_list = "extLst";
// Elements a caller reading raw text may open inside a streamed one (a cell, its inline string and
// its text), so that it reads only where the node path would not reach the nesting limit.
constexpr std::size_t raw_depth = 4;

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

IoError markup_fault(const Reader& r, std::size_t base) {
  return IoError::xml(r.error() + " at byte " + std::to_string(base + r.pos()));
}

// How much a streamed parse asks for at a time: small enough to stay in cache, large enough that
// a refill is rare.
constexpr std::size_t piece_size = 256 * 1024;

// A reference is a short name between "&" and ";": a "&" followed by more than this without one
// is plain text, whatever follows.
constexpr std::size_t max_ref_length = 1024;

// A text of a streamed element this long keeps no room once the element has been delivered.
constexpr std::size_t large_text = std::size_t{1} << 20;

// How much of a text that ran into the end of what has arrived is settled: all of it but a
// carriage return (a line feed may follow it) and the start of a character the end cut.
// `line_ends`: the text goes through line-end handling, so a final carriage return waits too.
std::size_t settled_prefix(std::string_view t, bool line_ends) {
  std::size_t n = t.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto c = static_cast<unsigned char>(t[n - back]);
    if ((c & 0xC0) == 0x80) continue;
    if (c >= 0xC0 && static_cast<std::size_t>(c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2) > back) n -= back;
    break;
  }
  if (line_ends && n > 0 && t[n - 1] == '\r') --n;
  return n;
}

// Markup whose content runs to a fixed end and is never built into anything but text: comments
// and processing instructions, passed over, and CDATA sections, whose content is text.
struct Through {
  std::string_view open;
  std::string_view end;
  bool text;
  std::string_view unclosed;  // the fault when the document ends inside
};
constexpr Through throughs[] = {{"<!--", "-->", false, "unclosed comment"},
                                {"<![CDATA[", "]]>", true, "unclosed CDATA section"},
                                {"<?", "?>", false, "unclosed processing instruction"}};

bool utf16_start(std::string_view b) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(b[k]); };
  const std::size_t n = b.size();
  return (n >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) ||
         (n >= 4 && at(0) != 0 && at(1) == 0 && at(3) == 0) || (n >= 4 && at(0) == 0 && at(1) != 0 && at(2) == 0);
}

}  // namespace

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
    // A long token held while it arrives makes the held text grow: its new room is asked of the
    // memory budget before it is taken, so that the token costs about its own size.
    if (storage.capacity() - before < want) {
      const std::size_t room = std::max(before + want, before + before / 2);
      if (room >= (std::size_t{1} << 20) && ReadBudget::allocate(room)) return Err{budget_stop()};
      storage.reserve(room);
    }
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
  // Set once a text of the pool grew large: its room is let go when the element is delivered.
  bool pool_large = false;
  auto finish_node = [&](std::uint32_t i) -> Result<void, IoError> {
    if (streamed(pool.node(i).name()) || !pool.any_open()) {
      auto r = (*on_node)(pool.node(i));
      if (!pool.any_open()) {
        pool.clear();
        if (pool_large) pool.release_large();
        pool_large = false;
      }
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
  // In a streamed part, what lies directly inside the root, or inside one of its children that
  // is not streamed, is layout between elements (the worksheet and string table give those
  // elements no text of their own): it is passed over as it streams, never gathered.
  auto between_elements = [&] {
    return !names.empty() && !pool.any_open() &&
           (stack.size() == 1 || (stack.size() == 2 && !streamed(stack.back().name)));
  };
  // Bytes of the text being read taken before the last piece ran out, so that a fault in it is
  // placed where it is in the whole text, however the pieces cut it.
  std::size_t text_taken = 0;
  // Character data for the innermost open element (`cdata`: as written, bad bytes replaced).
  auto add_text = [&](std::string_view body, bool cdata) -> Result<void, IoError> {
    if (skipping || (!pool.any_open() && stack.empty()) || between_elements()) return {};
    if (budget.hold(body.size())) return Err{budget_stop()};
    std::string& out = pool.any_open() ? pool.open_text() : stack.back().text;
    // A long text grows by doubling: the new room is asked of the memory budget before it is
    // taken, old and new both being held while the one is copied into the other.
    if (out.capacity() - out.size() < body.size() && out.size() >= large_text) {
      const std::size_t room = std::max(out.size() + body.size(), 2 * out.capacity());
      if (ReadBudget::allocate(room)) return Err{budget_stop()};
      out.reserve(room);
    }
    if (cdata) {
      append_lossy(out, body);
    } else if (auto fault = append_text(out, body)) {
      fault->index += text_taken;
      return Err{IoError::xml("cannot decode input using UTF-8: " + xlsx_detail::utf8_fault_text(*fault))};
    }
    if (pool.any_open() && out.size() >= large_text) pool_large = true;
    return {};
  };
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

  // Lets go of the held text before `resume` (an offset into it) and reads the next piece: what
  // an element handed over as text or an extension kept as bytes still needs stays. Returns the
  // offset of `resume` in the new text; the reader goes on from there.
  auto read_on = [&](std::size_t resume) -> Result<std::size_t, IoError> {
    std::size_t keep_from = resume;
    if (kept_from != none) {
      // An element being handed over stays whole in the held text, within its bound.
      if (base + keep_from - kept_from > keep->max_size) kept_from = none;
      else keep_from = kept_from - base;
    }
    // The text of an extension kept as bytes that is about to be let go is gathered first (an
    // element handed over as text may hold it back, and the extension's with it).
    if (kept_ext && base + keep_from > ext_from) {
      const std::size_t add = base + keep_from - ext_from;
      if (budget.hold(add)) return Err{budget_stop()};
      kept_text.append(text.substr(ext_from - base, add));
      ext_from = base + keep_from;
    }
    storage.erase(0, keep_from);
    base += keep_from;
    // Asking for at least as much as is held keeps a long token from being scanned over and over.
    if (auto got = next_piece(std::max(piece_size, storage.size())); !got) return Err{std::move(got).error()};
    text = storage;
    reader = Reader(text);
    reader.seek(resume - keep_from);
    return resume - keep_from;
  };
  // A comment, processing instruction or CDATA section longer than what has arrived: its content
  // is read as it streams (passed over, or added as text) up to its end, never held whole.
  const Through* through = nullptr;
  std::size_t through_at = 0;  // where the content not yet read starts in the held text

  for (;;) {
    if (through) {
      const std::size_t k = text.find(through->end, through_at);
      if (k != std::string_view::npos || !more) {
        if (k == std::string_view::npos)
          return Err{IoError::xml(std::string(through->unclosed) + " at byte " + std::to_string(base + text.size()))};
        if (through->text)
          if (auto r = add_text(text.substr(through_at, k - through_at), true); !r) return Err{std::move(r).error()};
        reader.seek(k + through->end.size());
        through = nullptr;
        continue;
      }
      // The end may straddle two pieces: its first bytes wait, and so does a character cut short.
      std::size_t settled = std::max(through_at, text.size() - std::min(text.size(), through->end.size() - 1));
      if (through->text) {
        settled = through_at + settled_prefix(text.substr(through_at, settled - through_at), false);
        if (auto r = add_text(text.substr(through_at, settled - through_at), true); !r) return Err{std::move(r).error()};
      }
      auto at = read_on(settled);
      if (!at) return Err{std::move(at).error()};
      through_at = *at;
      continue;
    }
    const Event ev = reader.next();
    if (ReadBudget::step()) [[unlikely]]
      return Err{budget_stop()};
    if (ev.kind != Tok::Text) text_taken = 0;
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
      std::size_t resume = ev.kind == Tok::Eof ? text.size() : ev.offset;
      if (ev.kind == Tok::Text && !short_raw) {
        // A text is taken as far as it is settled and the rest read on: a long run of text (white
        // space between rows, one huge string) is never held whole while it arrives.
        const bool lone_amp = ev.raw.front() == '&';
        const std::size_t take = lone_amp ? (text.size() - ev.offset > max_ref_length ? 1 : 0)
                                          : settled_prefix(ev.body, true);
        if (take != 0) {
          if (auto r = add_text(ev.body.substr(0, take), false); !r) return Err{std::move(r).error()};
          resume += take;
          // A lone "&" ends the text it is in; what follows starts a text of its own.
          text_taken = lone_amp ? 0 : text_taken + take;
        }
      } else if (ev.kind == Tok::Error && !short_raw) {
        for (const Through& t : throughs)
          if (ev.raw.starts_with(t.open)) {
            through = &t;
            resume += t.open.size();
            break;
          }
      }
      auto at = read_on(resume);
      if (!at) return Err{std::move(at).error()};
      through_at = *at;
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
          if (ev.raw.size() >= large_text) pool_large = true;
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
          if (ev.raw.size() >= large_text) pool_large = true;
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
      case Tok::CData:
        if (auto r = add_text(ev.body, ev.kind == Tok::CData); !r) return Err{std::move(r).error()};
        text_taken = 0;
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

Result<El, IoError> parse(std::string_view bytes) { return parse_streaming(bytes, {}, OnElement{}); }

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
