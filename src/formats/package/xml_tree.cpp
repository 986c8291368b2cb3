// The tree builder: a part's events made into an El tree, from a whole text or from pieces as a
// part inflates, streamed elements handed over as they end, within the budgets of the work.
#include "formats/package/xml.h"

#include <algorithm>
#include <cstring>

#include "core/text.h"
#include "formats/package/read_budget.h"
#include "formats/package/utf8.h"
#include "formats/package/xml_entities.h"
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

// The most UTF-8 that UTF-16 text of `bytes` bytes becomes: three bytes for each two.
constexpr std::size_t utf8_room(std::size_t bytes) { return bytes / 2 * 3; }

inline bool listed(std::span<const std::string_view> list, std::string_view name) {
  for (const auto& n : list)
    if (n == name) return true;
  return false;
}

// The tree builder over either a whole text (`refill` null) or pieces. In pieces, an event that
// ran into the end of what has arrived is read again once the next piece is there; `base_` is the
// offset of the held text in the document, for the positions in messages.
//
// What a tree costs is counted against the work's budgets as it grows (every element and text,
// every piece of a streamed part for what its callers build from it), and the clock and a cancel
// are looked at every few thousand events; a read that its budget stops ends with budget_stop().
class TreeBuilder {
 public:
  TreeBuilder(const Refill* refill, std::span<const std::string_view> names, const OnElement& on_element,
              const OnNode* on_node, const OnRaw* on_raw, std::span<const std::string_view> skip, const KeepText* keep)
      : refill_(refill), names_(names), on_element_(on_element), on_node_(on_node), on_raw_(on_raw), skip_(skip),
        keep_(keep), more_(refill != nullptr) {
    stack_.reserve(16);
  }

  Result<El, IoError> build(std::string_view bytes);

 private:
  // The input.
  Result<void, IoError> open_input(std::string_view bytes);
  Result<bool, IoError> next_piece(std::size_t want);
  Result<std::size_t, IoError> read_on(std::size_t resume);
  // The steps of one event.
  Result<void, IoError> read_through();
  Result<Take, IoError> offer_raw(const Event& ev);
  Result<void, IoError> read_again(const Event& ev, bool short_raw);
  Result<void, IoError> pass_over(const Event& ev);
  bool start_element(const Event& ev);
  Result<void, IoError> empty_element(const Event& ev);
  Result<void, IoError> end_element(const Event& ev);
  Result<void, IoError> add_reference(const Event& ev);
  Result<El, IoError> end_of_input();
  // What the steps share.
  bool streamed(std::string_view name) const { return listed(names_, name); }
  bool kept_name(std::string_view qname) const { return keep_ && listed(keep_->names, local_name(qname)); }
  // Whether a start tag begins (or continues) an element built in the pool.
  bool pooled(const Event& ev) const {
    return on_node_ && (pool_.any_open() || (!stack_.empty() && streamed(local_name(ev.name))));
  }
  bool passed_over(const Event& ev);
  // In a streamed part, what lies directly inside the root, or inside one of its children that is
  // not streamed, is layout between elements (the worksheet and string table give those elements
  // no text of their own): it is passed over as it streams, never gathered.
  bool between_elements() const {
    return !names_.empty() && !pool_.any_open() &&
           (stack_.size() == 1 || (stack_.size() == 2 && !streamed(stack_.back().name)));
  }
  // An element about to be built; false when the budget stops the read.
  bool count_element(const Event& ev) { return !budget_.hold(sizeof(El) + ev.raw.size()); }
  Result<void, IoError> add_text(std::string_view body, bool cdata);
  Result<void, IoError> make_room(std::string& out, std::size_t add);
  Result<void, IoError> finish_node(std::uint32_t i);
  Result<void, IoError> finish(El e);
  Result<void, IoError> finish_kept(std::size_t end);

  const Refill* refill_;
  std::span<const std::string_view> names_;
  const OnElement& on_element_;
  const OnNode* on_node_;
  const OnRaw* on_raw_;
  std::span<const std::string_view> skip_;
  const KeepText* keep_;

  ReadBudget budget_;
  std::string storage_;
  std::string_view text_;
  std::size_t base_ = 0;
  bool more_;
  Reader reader_{std::string_view()};
  std::vector<El> stack_;
  std::optional<El> root_;

  // Content passed over without a tree: an element the caller skips, or what an extension list
  // holds that no reader here reads. `skipping_` counts the elements open inside it; an extension
  // kept as bytes waits in `kept_ext_` while its text gathers in `kept_text_`, which holds its text
  // up to the document offset `ext_from_`.
  std::size_t skipping_ = 0;
  std::optional<El> kept_ext_;
  std::string kept_text_;
  std::size_t ext_from_ = 0;
  // The document offset where an element handed over as text (KeepText) began, while it is open.
  static constexpr std::size_t none = std::string_view::npos;
  std::size_t kept_from_ = none;

  // With on_node, a streamed element and its subtree are built in the pool instead of as El trees.
  NodePool pool_;
  // Set once a text of the pool grew large: its room is let go when the element is delivered.
  bool pool_large_ = false;
  // Bytes of the text being read taken before the last piece ran out, so that a fault in it is
  // placed where it is in the whole text, however the pieces cut it.
  std::size_t text_taken_ = 0;
  // A comment, processing instruction or CDATA section longer than what has arrived: its content
  // is read as it streams (passed over, or added as text) up to its end, never held whole.
  const Through* through_ = nullptr;
  std::size_t through_at_ = 0;  // where the content not yet read starts in the held text
};

// The loop is the hot path of every read. The steps of one event are inline, so that the compiler
// makes it one function; a step returns a Result only where it can fail, since a Result holds an
// error (and its text) even when it holds none, and making and dropping one per event shows.
Result<El, IoError> TreeBuilder::build(std::string_view bytes) {
  if (auto r = open_input(bytes); !r) return Err{std::move(r).error()};
  for (;;) {
    if (through_) {
      if (auto r = read_through(); !r) return Err{std::move(r).error()};
      continue;
    }
    const Event ev = reader_.next();
    if (ReadBudget::step()) [[unlikely]]
      return Err{budget_stop()};
    if (ev.kind != Tok::Text) text_taken_ = 0;
    auto raw = offer_raw(ev);
    if (!raw) return Err{std::move(raw).error()};
    if (*raw == Take::Read) continue;
    const bool short_raw = *raw == Take::Short && more_;
    if (more_ && (reader_.truncated() || short_raw)) {
      if (auto r = read_again(ev, short_raw); !r) return Err{std::move(r).error()};
      continue;
    }
    if (skipping_) {
      if (auto r = pass_over(ev); !r) return Err{std::move(r).error()};
      if (ev.kind != Tok::Eof) continue;
    }
    // An event of the content built: into the tree, the pool or the open element's text.
    switch (ev.kind) {
      case Tok::Start:
        if (stack_.size() + pool_.depth() >= max_open) return Err{IoError::xml("XML nested too deeply")};
        if (!start_element(ev)) return Err{budget_stop()};
        break;
      case Tok::Empty:
        if (auto r = empty_element(ev); !r) return Err{std::move(r).error()};
        break;
      case Tok::End:
        if (auto r = end_element(ev); !r) return Err{std::move(r).error()};
        break;
      case Tok::Text:
      case Tok::CData:
        if (auto r = add_text(ev.body, ev.kind == Tok::CData); !r) return Err{std::move(r).error()};
        text_taken_ = 0;
        break;
      case Tok::Ref:
        if (auto r = add_reference(ev); !r) return Err{std::move(r).error()};
        break;
      case Tok::Comment:
      case Tok::Pi:
      case Tok::Decl:
      case Tok::Doctype:
        break;
      case Tok::Error:
        return Err{markup_fault(reader_, base_)};
      case Tok::Eof:
        return end_of_input();
    }
  }
}

// A whole text is taken as it is (converted to UTF-8 if need be); of a streamed part, enough of
// the start to tell the encoding is read, and UTF-16, rare and converted whole, is read whole.
Result<void, IoError> TreeBuilder::open_input(std::string_view bytes) {
  if (refill_) {
    while (more_ && storage_.size() < 4)
      if (auto got = next_piece(piece_size); !got) return Err{std::move(got).error()};
    if (utf16_start(storage_)) {
      while (more_)
        if (auto got = next_piece(std::max(piece_size, storage_.size())); !got) return Err{std::move(got).error()};
      if (ReadBudget::allocate(utf8_room(storage_.size()))) return Err{budget_stop()};
      std::string converted;
      const std::string_view utf8 = to_utf8(storage_, converted);
      storage_.assign(utf8);
    } else if (storage_.size() >= 3 && storage_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      storage_.erase(0, 3);
    }
    text_ = storage_;
  } else {
    // A UTF-16 part read whole is held once more as UTF-8 while it is read.
    if (utf16_start(bytes) && ReadBudget::allocate(utf8_room(bytes.size()))) return Err{budget_stop()};
    text_ = to_utf8(bytes, storage_);
  }
  reader_ = Reader(text_);
  return {};
}

// Asks for the next piece; an error when the piece cannot be had or the budget stops the read.
Result<bool, IoError> TreeBuilder::next_piece(std::size_t want) {
  const std::size_t before = storage_.size();
  // A long token held while it arrives makes the held text grow: its new room is asked of the
  // memory budget before it is taken, so that the token costs about its own size.
  if (storage_.capacity() - before < want) {
    const std::size_t room = std::max(before + want, before + before / 2);
    if (room >= (std::size_t{1} << 20) && ReadBudget::allocate(room)) return Err{budget_stop()};
    storage_.reserve(room);
  }
  auto got = (*refill_)(storage_, want);
  if (!got) return Err{std::move(got).error()};
  more_ = *got;
  // What the callers build grows with the input they are handed: a piece of text is counted as
  // its size, so the heap is looked at once per megabyte read.
  if (budget_.hold(storage_.size() - before) || ReadBudget::step()) return Err{budget_stop()};
  return true;
}

// Lets go of the held text before `resume` (an offset into it) and reads the next piece: what an
// element handed over as text or an extension kept as bytes still needs stays. Returns the offset
// of `resume` in the new text; the reader goes on from there.
Result<std::size_t, IoError> TreeBuilder::read_on(std::size_t resume) {
  std::size_t keep_from = resume;
  if (kept_from_ != none) {
    // An element being handed over stays whole in the held text, within its bound.
    if (base_ + keep_from - kept_from_ > keep_->max_size) kept_from_ = none;
    else keep_from = kept_from_ - base_;
  }
  // The text of an extension kept as bytes that is about to be let go is gathered first (an
  // element handed over as text may hold it back, and the extension's with it).
  if (kept_ext_ && base_ + keep_from > ext_from_) {
    const std::size_t add = base_ + keep_from - ext_from_;
    if (budget_.hold(add)) return Err{budget_stop()};
    kept_text_.append(text_.substr(ext_from_ - base_, add));
    ext_from_ = base_ + keep_from;
  }
  storage_.erase(0, keep_from);
  base_ += keep_from;
  // Asking for at least as much as is held keeps a long token from being scanned over and over.
  if (auto got = next_piece(std::max(piece_size, storage_.size())); !got) return Err{std::move(got).error()};
  text_ = storage_;
  reader_ = Reader(text_);
  reader_.seek(resume - keep_from);
  return resume - keep_from;
}

// The content of a comment, processing instruction or CDATA section that ran past what had
// arrived, up to its end or the end of what has arrived now.
Result<void, IoError> TreeBuilder::read_through() {
  const std::size_t k = text_.find(through_->end, through_at_);
  if (k != std::string_view::npos || !more_) {
    if (k == std::string_view::npos)
      return Err{IoError::xml(std::string(through_->unclosed) + " at byte " + std::to_string(base_ + text_.size()))};
    if (through_->text)
      if (auto r = add_text(text_.substr(through_at_, k - through_at_), true); !r) return r;
    reader_.seek(k + through_->end.size());
    through_ = nullptr;
    return {};
  }
  // The end may straddle two pieces: its first bytes wait, and so does a character cut short.
  std::size_t settled = std::max(through_at_, text_.size() - std::min(text_.size(), through_->end.size() - 1));
  if (through_->text) {
    settled = through_at_ + settled_prefix(text_.substr(through_at_, settled - through_at_), false);
    if (auto r = add_text(text_.substr(through_at_, settled - through_at_), true); !r) return r;
  }
  auto at = read_on(settled);
  if (!at) return Err{std::move(at).error()};
  through_at_ = *at;
  return {};
}

// A streamed element's start offered as text to a caller that reads the common forms itself;
// Declined when it is not offered. Read: the reader goes on after what the caller used.
inline Result<Take, IoError> TreeBuilder::offer_raw(const Event& ev) {
  if (!on_raw_ || skipping_ || (ev.kind != Tok::Start && ev.kind != Tok::Empty) || pool_.any_open() ||
      stack_.empty() || stack_.size() + raw_depth >= max_open || !streamed(local_name(ev.name)))
    return Take::Declined;
  auto taken = (*on_raw_)(text_.substr(ev.offset));
  if (!taken) return Err{std::move(taken).error()};
  if (taken->take == Take::Read) reader_.seek(ev.offset + taken->used);
  return taken->take;
}

// An event that ran into the end of what has arrived: the unread rest is kept, from the start of
// this event, and read again with what follows.
Result<void, IoError> TreeBuilder::read_again(const Event& ev, bool short_raw) {
  std::size_t resume = ev.kind == Tok::Eof ? text_.size() : ev.offset;
  if (ev.kind == Tok::Text && !short_raw) {
    // A text is taken as far as it is settled and the rest read on: a long run of text (white
    // space between rows, one huge string) is never held whole while it arrives.
    const bool lone_amp = ev.raw.front() == '&';
    const std::size_t take = lone_amp ? (text_.size() - ev.offset > max_ref_length ? 1 : 0)
                                      : settled_prefix(ev.body, true);
    if (take != 0) {
      if (auto r = add_text(ev.body.substr(0, take), false); !r) return r;
      resume += take;
      // A lone "&" ends the text it is in; what follows starts a text of its own.
      text_taken_ = lone_amp ? 0 : text_taken_ + take;
    }
  } else if (ev.kind == Tok::Error && !short_raw) {
    for (const Through& t : throughs)
      if (ev.raw.starts_with(t.open)) {
        through_ = &t;
        resume += t.open.size();
        break;
      }
  }
  auto at = read_on(resume);
  if (!at) return Err{std::move(at).error()};
  through_at_ = *at;
  return {};
}

// Inside content passed over only the nesting is followed, as it is for the elements built.
inline Result<void, IoError> TreeBuilder::pass_over(const Event& ev) {
  if (ev.kind == Tok::Start) {
    if (stack_.size() + skipping_ >= max_open) return Err{IoError::xml("XML nested too deeply")};
    ++skipping_;
  } else if (ev.kind == Tok::End) {
    if (--skipping_ == 0 && kept_ext_) return finish_kept(ev.offset + ev.raw.size());
  } else if (ev.kind == Tok::Error) {
    return Err{markup_fault(reader_, base_)};
  } else if (ev.kind == Tok::Eof) {
    skipping_ = 0;
    if (kept_ext_) return finish_kept(text_.size());
  }
  return {};
}

// An element opened: in the pool, passed over, or on the stack; false when the budget stops the
// read.
inline bool TreeBuilder::start_element(const Event& ev) {
  if (pooled(ev)) {
    pool_.open(ev);
    if (ev.raw.size() >= large_text) pool_large_ = true;
    return true;
  }
  if (passed_over(ev)) {
    skipping_ = 1;
    return true;
  }
  if (!count_element(ev)) return false;
  if (keep_ && stack_.empty() && !root_) keep_->take({}, ev.raw);
  if (stack_.size() == 1 && kept_name(ev.name)) kept_from_ = base_ + ev.offset;
  stack_.push_back(start_el(ev));
  return true;
}

inline Result<void, IoError> TreeBuilder::empty_element(const Event& ev) {
  if (pooled(ev)) {
    pool_.open(ev);
    if (ev.raw.size() >= large_text) pool_large_ = true;
    return finish_node(pool_.close());
  }
  if (passed_over(ev)) {
    if (!kept_ext_) return {};
    El e = std::move(*kept_ext_);
    kept_ext_.reset();
    if (budget_.hold(e.text.size())) return Err{budget_stop()};
    return finish(std::move(e));
  }
  if (!count_element(ev)) return Err{budget_stop()};
  if (stack_.size() == 1 && kept_name(ev.name)) keep_->take(local_name(ev.name), ev.raw);
  return finish(start_el(ev));
}

inline Result<void, IoError> TreeBuilder::end_element(const Event& ev) {
  if (pool_.any_open()) return finish_node(pool_.close());
  if (stack_.empty()) return {};
  if (stack_.size() == 2 && kept_from_ != none) {
    const std::size_t from = kept_from_ - base_;
    const std::size_t size = ev.offset + ev.raw.size() - from;
    if (size <= keep_->max_size) keep_->take(stack_.back().name, text_.substr(from, size));
    kept_from_ = none;
  }
  El e = std::move(stack_.back());
  stack_.pop_back();
  return finish(std::move(e));
}

// A reference goes where a text would, and passes over where a text would.
inline Result<void, IoError> TreeBuilder::add_reference(const Event& ev) {
  if ((!pool_.any_open() && stack_.empty()) || between_elements()) return {};
  std::string& out = pool_.any_open() ? pool_.open_text() : stack_.back().text;
  if (resolve_ref(ev.name, out)) return {};
  // Unknown or malformed references stay as written. Nothing bounds such a name in a part read
  // whole, so what it adds is counted as a text of its size is.
  if (auto r = make_room(out, ev.raw.size()); !r) return r;
  ForeignRefs::note(ev.name);
  out += '&';
  append_lossy(out, ev.name);
  out += ';';
  if (pool_.any_open() && out.size() >= large_text) pool_large_ = true;
  return {};
}

// A streamed part is a large one whose items the caller keeps as they come: one that ends inside
// an element was cut short, and its last item may be partial, so say so.
Result<El, IoError> TreeBuilder::end_of_input() {
  if (!names_.empty() && !stack_.empty())
    return Err{IoError::xml("unexpected end of input inside \"" +
                            (pool_.any_open() ? pool_.open_name() : stack_.back().name) + "\" at byte " +
                            std::to_string(base_ + reader_.pos()))};
  while (!stack_.empty()) {
    El e = std::move(stack_.back());
    stack_.pop_back();
    if (auto r = finish(std::move(e)); !r) return Err{std::move(r).error()};
  }
  if (!root_) return Err{IoError::xml("no root element")};
  return std::move(*root_);
}

// Whether a start tag begins content passed over: an element the caller skips, or what an
// extension list holds other than an extension some reader here reads. Such an extension is kept
// as bytes.
inline bool TreeBuilder::passed_over(const Event& ev) {
  if (stack_.empty()) return false;
  if (!skip_.empty() && listed(skip_, local_name(ev.name))) return true;
  if (std::string_view(stack_.back().name) != ext_list) return false;
  if (local_name(ev.name) != "ext") return true;
  El ext = start_el(ev);
  if (const auto uri = ext.attr("uri"); uri && is_read_extension(*uri)) return false;
  if (ev.kind == Tok::Empty) ext.text.assign(ev.raw);
  kept_ext_ = std::move(ext);
  kept_text_.clear();
  ext_from_ = base_ + ev.offset;
  return true;
}

// Character data for the innermost open element (`cdata`: as written, bad bytes replaced).
inline Result<void, IoError> TreeBuilder::add_text(std::string_view body, bool cdata) {
  if (skipping_ || (!pool_.any_open() && stack_.empty()) || between_elements()) return {};
  std::string& out = pool_.any_open() ? pool_.open_text() : stack_.back().text;
  if (auto r = make_room(out, body.size()); !r) return r;
  if (cdata) {
    append_lossy(out, body);
  } else if (auto fault = append_text(out, body)) {
    fault->index += text_taken_;
    return Err{IoError::xml("cannot decode input using UTF-8: " + xlsx_detail::utf8_fault_text(*fault))};
  }
  if (pool_.any_open() && out.size() >= large_text) pool_large_ = true;
  return {};
}

// Counts `add` bytes about to be appended to an element's text. A long text grows by doubling:
// the new room is asked of the memory budget before it is taken, old and new both being held
// while the one is copied into the other.
inline Result<void, IoError> TreeBuilder::make_room(std::string& out, std::size_t add) {
  if (budget_.hold(add)) return Err{budget_stop()};
  if (out.capacity() - out.size() < add && out.size() >= large_text) {
    const std::size_t room = std::max(out.size() + add, 2 * out.capacity());
    if (ReadBudget::allocate(room)) return Err{budget_stop()};
    out.reserve(room);
  }
  return {};
}

inline Result<void, IoError> TreeBuilder::finish_node(std::uint32_t i) {
  if (streamed(pool_.node(i).name()) || !pool_.any_open()) {
    auto r = (*on_node_)(pool_.node(i));
    if (!pool_.any_open()) {
      pool_.clear();
      if (pool_large_) pool_.release_large();
      pool_large_ = false;
    }
    return r;
  }
  pool_.link(i);
  return {};
}

// Finishing an element: to its parent, to the caller, to the root slot, or dropped.
inline Result<void, IoError> TreeBuilder::finish(El e) {
  if (!stack_.empty()) {
    if (!names_.empty() && streamed(e.name)) return on_element_(std::move(e));
    // An element that stays in the tree keeps no room for children that will never come.
    if (e.children.capacity() != e.children.size()) e.children.shrink_to_fit();
    std::vector<El>& kids = stack_.back().children;
    // A long list doubles at once: the new room is asked for before it is taken.
    if (kids.size() == kids.capacity() && kids.size() >= 4096 && ReadBudget::allocate(2 * kids.size() * sizeof(El)))
      return Err{budget_stop()};
    kids.push_back(std::move(e));
  } else if (!root_) {
    if (e.children.capacity() != e.children.size()) e.children.shrink_to_fit();
    root_ = std::move(e);
  }
  return {};
}

// The extension that was kept as bytes, now that its end is read (or the input's).
Result<void, IoError> TreeBuilder::finish_kept(std::size_t end) {
  kept_text_.append(text_.substr(ext_from_ - base_, end - (ext_from_ - base_)));
  if (budget_.hold(kept_text_.size())) return Err{budget_stop()};
  kept_ext_->text = std::move(kept_text_);
  kept_text_ = std::string();
  El e = std::move(*kept_ext_);
  kept_ext_.reset();
  return finish(std::move(e));
}

Result<El, IoError> build_tree(std::string_view bytes, const Refill* refill, std::span<const std::string_view> names,
                               const OnElement& on_element, const OnNode* on_node, const OnRaw* on_raw = nullptr,
                               std::span<const std::string_view> skip = {}, const KeepText* keep = nullptr) {
  TreeBuilder builder(refill, names, on_element, on_node, on_raw, skip, keep);
  return builder.build(bytes);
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

}  // namespace xml
}  // namespace quorvane
