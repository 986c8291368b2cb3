// The row scanner: one pass over a row's bytes, no nodes, no copies; anything unusual is declined.
#include "formats/xlsx/cells/sheet_row_scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "formats/package/utf8.h"
#include "formats/package/xml_reader.h"

namespace quorvane::read {
namespace {

using Outcome = RowScan::Outcome;

// Classes of bytes, one table lookup per byte in the scanner's inner loops.
enum ByteClass : std::uint8_t {
  name_byte = 1,     // may appear in an attribute name
  unplain_byte = 2,  // makes an attribute value one the scanner declines
  unplain_text = 4,  // makes character data one the scanner looks at closer ("&", CR, past ASCII)
  space_byte = 8,    // XML white space
  dquote_byte = 16,  // ends a value in double quotes
  squote_byte = 32,  // ends a value in single quotes
};

constexpr auto byte_classes = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
        c == '.' || c == ':')
      t[c] |= name_byte;
    if (c == '&' || c == '\t' || c == '\n' || c == '\r' || c == '<' || c >= 0x80) t[c] |= unplain_byte;
    if (c == '&' || c == '\r' || c >= 0x80) t[c] |= unplain_text;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') t[c] |= space_byte;
    if (c == '"') t[c] |= dquote_byte;
    if (c == '\'') t[c] |= squote_byte;
  }
  return t;
}();

bool attr_name_char(char c) { return byte_classes[static_cast<unsigned char>(c)] & name_byte; }

constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;

// The bytes of `w` equal to `c`, each flagged by its high bit. A borrow flags only bytes above a
// true match, so the lowest flag is a true match, and so is some flag below any flag.
constexpr std::uint64_t bytes_equal(std::uint64_t w, unsigned char c) {
  const std::uint64_t x = w ^ (ones * c);
  return (x - ones) & ~x & highs;
}

// Whether a text holds no "&", no carriage return and no byte past ASCII: eight bytes at a time,
// as texts of cells are mostly plain, and the few left over by the table.
bool plain_of(std::string_view t) {
  const std::uint64_t ra = ones * static_cast<unsigned char>('&'), rb = ones * static_cast<unsigned char>('\r');
  std::size_t i = 0;
  for (; i + 8 <= t.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, t.data() + i, 8);
    const std::uint64_t xa = w ^ ra, xb = w ^ rb;
    if ((w | ((xa - ones) & ~xa) | ((xb - ones) & ~xb)) & highs) return false;
  }
  std::uint8_t any = 0;
  for (; i < t.size(); ++i) any |= byte_classes[static_cast<unsigned char>(t[i])];
  return !(any & unplain_text);
}

// Whether every byte of a text is ASCII, eight at a time.
bool ascii_of(std::string_view t) {
  std::size_t i = 0;
  std::uint64_t any = 0;
  for (; i + 8 <= t.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, t.data() + i, 8);
    any |= w;
  }
  for (; i < t.size(); ++i) any |= static_cast<unsigned char>(t[i]);
  return !(any & highs);
}

// Character data the node path keeps as written: no reference, no carriage return, UTF-8.
bool plain_text(std::string_view t) {
  if (plain_of(t)) return true;
  bool ascii = true;
  for (const char c : t) {
    if (c == '&' || c == '\r') return false;
    if (static_cast<unsigned char>(c) >= 0x80) ascii = false;
  }
  return ascii || !xlsx_detail::utf8_first_fault(t);
}

// Formula text as the node path keeps it: the five named references resolved, no other reference,
// no carriage return, UTF-8. False when the text needs anything else. `out` holds the resolved
// text when there were references; `view` is the text either way. `plain`: the caller found no
// "&", no carriage return and no byte past ASCII in it.
bool formula_text(std::string_view t, bool plain, std::string& out, std::string_view& view) {
  if (plain || plain_of(t)) {
    view = t;
    return true;
  }
  if (std::memchr(t.data(), '\r', t.size())) return false;
  const bool refs = std::memchr(t.data(), '&', t.size()) != nullptr;
  if (!ascii_of(t) && xlsx_detail::utf8_first_fault(t)) return false;
  if (!refs) {
    view = t;
    return true;
  }
  out.clear();
  std::size_t i = 0;
  while (i < t.size()) {
    const std::size_t amp = t.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(t.substr(i));
      break;
    }
    out.append(t.substr(i, amp - i));
    const std::size_t semi = t.find(';', amp + 1);
    if (semi == std::string_view::npos) return false;
    const std::string_view name = t.substr(amp + 1, semi - amp - 1);
    if (name == "amp") out += '&';
    else if (name == "lt") out += '<';
    else if (name == "gt") out += '>';
    else if (name == "quot") out += '"';
    else if (name == "apos") out += '\'';
    else return false;
    i = semi + 1;
  }
  view = out;
  return true;
}

// A cursor over the row's text. Every reader returns Short when the text ends before it can tell.
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  std::size_t pos() const { return i_; }

  Outcome skip_space() {
    const char* const data = s_.data();
    const std::size_t size = s_.size();
    std::size_t i = i_;
    // Elements mostly follow one another with nothing between: one test, and the cursor is kept.
    if (i < size && !(byte_classes[static_cast<unsigned char>(data[i])] & space_byte)) [[likely]]
      return Outcome::Row;
    while (i < size && (byte_classes[static_cast<unsigned char>(data[i])] & space_byte)) ++i;
    i_ = i;
    return i < size ? Outcome::Row : Outcome::Short;
  }

  // Whether the text at the cursor is `lit`; Short when it ends inside. The literals are short
  // and known here, so the whole test is a few compares.
  template <std::size_t N>
  Outcome looking_at(const char (&lit)[N], bool& yes) const {
    constexpr std::size_t n = N - 1;
    yes = false;
    if (n <= s_.size() - i_) {
      yes = std::memcmp(s_.data() + i_, lit, n) == 0;
      return Outcome::Row;
    }
    const std::size_t have = s_.size() - i_;
    return same(i_, std::string_view(lit, have)) ? Outcome::Short : Outcome::Row;
  }

  // The start tag "<name" at the cursor, whose name the caller has matched: its attributes go to
  // `on_attr(local name, value)`, namespace declarations excepted. `empty` tells "/>" from ">".
  template <class OnAttr>
  Outcome tag(std::size_t name_len, bool& empty, OnAttr&& on_attr) {
    i_ += 1 + name_len;
    // A name given twice is left to the tokenizer, which refuses the document; so is a tag with
    // more attributes than are kept here to compare.
    // Left uninitialised (no stores for every tag): only the first seen_count entries are read.
    const char* seen_at[16];
    std::size_t seen_len[16];
    std::size_t seen_count = 0;
    std::uint64_t seen_bits = 0;
    for (;;) {
      if (const auto o = skip_space(); o != Outcome::Row) return o;
      const char c = s_[i_];
      if (c == '>') {
        ++i_;
        empty = false;
        return Outcome::Row;
      }
      if (c == '/') {
        if (i_ + 1 >= s_.size()) return Outcome::Short;
        if (s_[i_ + 1] != '>') return Outcome::Declined;
        i_ += 2;
        empty = true;
        return Outcome::Row;
      }
      const std::size_t name_start = i_;
      std::size_t colon = std::string_view::npos;  // the name's last ":"
      while (i_ < s_.size() && attr_name_char(s_[i_])) {
        if (s_[i_] == ':') colon = i_;
        ++i_;
      }
      if (i_ >= s_.size()) return Outcome::Short;
      if (i_ == name_start) return Outcome::Declined;
      const std::string_view qname = s_.substr(name_start, i_ - name_start);
      if (seen_count == std::size(seen_at)) return Outcome::Declined;
      // Names are a letter or two: a bit for the first byte and the length tells almost all
      // apart, and only a name whose bit is taken is compared with the others.
      const std::uint64_t bit = std::uint64_t{1} << ((static_cast<unsigned char>(qname[0]) + 7 * qname.size()) & 63);
      if (seen_bits & bit) {
        for (std::size_t k = 0; k < seen_count; ++k)
          if (seen_len[k] == qname.size() && std::memcmp(seen_at[k], qname.data(), qname.size()) == 0)
            return Outcome::Declined;
      }
      seen_bits |= bit;
      seen_at[seen_count] = qname.data();
      seen_len[seen_count++] = qname.size();
      // Files mostly write name="value" with nothing between: white space is looked for only then.
      if (s_[i_] != '=') {
        if (const auto o = skip_space(); o != Outcome::Row) return o;
        if (s_[i_] != '=') return Outcome::Declined;
      }
      ++i_;
      if (i_ >= s_.size()) return Outcome::Short;
      if (s_[i_] != '"') {
        if (const auto o = skip_space(); o != Outcome::Row) return o;
      }
      const char quote = s_[i_];
      if (quote != '"' && quote != '\'') return Outcome::Declined;
      // Values are mostly a few bytes: one look at each finds the closing quote and tells a
      // plain value, which a byte the node path would change stops at.
      const std::uint8_t closes = quote == '"' ? dquote_byte : squote_byte;
      std::size_t end = i_ + 1;
      while (end < s_.size() && !(byte_classes[static_cast<unsigned char>(s_[end])] & (closes | unplain_byte))) ++end;
      if (end >= s_.size()) return Outcome::Short;
      if (!(byte_classes[static_cast<unsigned char>(s_[end])] & closes))
        return find(quote, end) == std::string_view::npos ? Outcome::Short : Outcome::Declined;
      const std::string_view value = s_.substr(i_ + 1, end - i_ - 1);
      i_ = end + 1;
      if (qname[0] == 'x' && (qname == "xmlns" || qname.substr(0, 6) == "xmlns:")) continue;
      std::size_t local = colon == std::string_view::npos ? 0 : colon + 1 - name_start;
      on_attr(qname.substr(local), value);
    }
  }

  // The start tag at the cursor, whose name of `name_len` bytes at_start has matched, when it
  // holds nothing but its name ("<v>", "<f/>"): true, and the cursor past it, as tag() would leave it.
  bool bare_tag(std::size_t name_len, bool& empty) {
    const std::size_t at = i_ + 1 + name_len;  // at_start saw the byte there
    if (s_[at] == '>') {
      i_ = at + 1;
      empty = false;
      return true;
    }
    if (s_[at] == '/' && at + 1 < s_.size() && s_[at + 1] == '>') {
      i_ = at + 2;
      empty = true;
      return true;
    }
    return false;
  }

  // The start tag of a cell ("<c", which at_start has matched) in the form files mostly write: a
  // blank before each attribute, each of "r", "s" and "t" at most once, plain values in double
  // quotes, then ">" or "/>". True with the cursor past it and the values in `cell`, as tag()
  // would read them; false, with nothing taken, for anything else, which tag() then reads.
  bool plain_cell_tag(CellIn& cell, bool& empty) {
    const char* const d = s_.data();
    const std::size_t size = s_.size();
    unsigned seen = 0;
    for (std::size_t k = i_ + 2;;) {
      if (k >= size) break;
      if (d[k] == '>') {
        i_ = k + 1;
        empty = false;
        return true;
      }
      if (d[k] == '/') {
        if (k + 1 >= size || d[k + 1] != '>') break;
        i_ = k + 2;
        empty = true;
        return true;
      }
      if (d[k] != ' ' || k + 4 >= size || d[k + 2] != '=' || d[k + 3] != '"') break;
      std::optional<std::string_view>* slot;
      unsigned bit;
      switch (d[k + 1]) {
        case 'r': slot = &cell.r, bit = 1; break;
        case 's': slot = &cell.s, bit = 2; break;
        case 't': slot = &cell.t, bit = 4; break;
        default: slot = nullptr, bit = 0;
      }
      if (!slot || (seen & bit)) break;
      seen |= bit;
      std::size_t end = k + 4;
      while (end < size && !(byte_classes[static_cast<unsigned char>(d[end])] & (dquote_byte | unplain_byte))) ++end;
      if (end >= size || d[end] != '"') break;
      *slot = std::string_view(d + k + 4, end - k - 4);
      k = end + 1;
    }
    cell.r.reset();
    cell.s.reset();
    cell.t.reset();
    return false;
  }

  // Whether the cursor is at the start tag of `name` (followed by white space, ">" or "/"). The
  // name's end is where the tokenizer ends it too, so the attributes that follow are the same.
  template <std::size_t N>
  Outcome at_start(const char (&name)[N], bool& yes) {
    constexpr std::size_t n = N - 1;
    yes = false;
    if (i_ >= s_.size()) return Outcome::Short;
    if (s_[i_] != '<') return Outcome::Row;
    if (i_ + 1 + n >= s_.size()) return Outcome::Short;
    if (std::memcmp(s_.data() + i_ + 1, name, n) != 0) return Outcome::Row;
    const char after = s_[i_ + 1 + n];
    yes = after == '>' || after == '/' || xml::is_xml_space(after);
    return Outcome::Row;
  }

  // Character data up to the end tag "</name>", taken as it is.
  template <std::size_t N>
  Outcome text_until(const char (&end_tag)[N], std::string_view& out) {
    bool plain = false;
    if (const auto o = raw_until(end_tag, out, plain); o != Outcome::Row) return o;
    return plain || plain_text(out) ? Outcome::Row : Outcome::Declined;
  }

  // Character data up to the end tag "</name>", unchecked but for `plain`: whether it holds no
  // "&", no carriage return and no byte past ASCII (false tells nothing).
  template <std::size_t N>
  Outcome raw_until(const char (&end_tag)[N], std::string_view& out, bool& plain) {
    const std::size_t at = markup_after(plain);
    if (at == std::string_view::npos) return Outcome::Short;
    out = s_.substr(i_, at - i_);
    i_ = at;
    bool closes = false;
    if (const auto o = looking_at(end_tag, closes); o != Outcome::Row) return o;
    if (!closes) return Outcome::Declined;
    i_ += N - 1;
    return Outcome::Row;
  }

  // An element of no interest but its presence ("<v/>"), or one that holds text only.
  void advance(std::size_t n) { i_ += n; }

 private:
  // The first `c` at or after `from`, or npos. Attribute values and cell texts are mostly a few
  // bytes: those are looked at in place, eight bytes at a time, longer ones by memchr.
  std::size_t find(char c, std::size_t from) const {
    static_assert(std::endian::native == std::endian::little, "the first match is the lowest byte");
    const std::uint64_t pattern = ones * static_cast<unsigned char>(c);
    const std::size_t near = std::min(s_.size(), from + 16);
    std::size_t k = from;
    for (; k + 8 <= near; k += 8) {
      std::uint64_t w;
      std::memcpy(&w, s_.data() + k, 8);
      const std::uint64_t x = w ^ pattern;
      // The lowest byte flagged is the first equal one; a borrow only flags bytes above it.
      if (const std::uint64_t hit = (x - ones) & ~x & highs) return k + std::countr_zero(hit) / 8;
    }
    for (; k < near; ++k)
      if (s_[k] == c) return k;
    if (near == s_.size()) return std::string_view::npos;
    const void* at = std::memchr(s_.data() + near, c, s_.size() - near);
    return at ? static_cast<std::size_t>(static_cast<const char*>(at) - s_.data()) : std::string_view::npos;
  }

  // The first "<" at or after the cursor, or npos; `plain` tells whether the bytes before it hold
  // no "&", no carriage return and no byte past ASCII. One pass, eight bytes at a time: the "<"
  // and the unplain bytes are flagged together, and only flags below the "<" count.
  std::size_t markup_after(bool& plain) const {
    const char* const data = s_.data();
    const std::size_t size = s_.size();
    std::size_t k = i_;
    std::uint64_t odd = 0;
    for (; k + 8 <= size; k += 8) {
      std::uint64_t w;
      std::memcpy(&w, data + k, 8);
      const std::uint64_t lt = bytes_equal(w, '<');
      const std::uint64_t here = bytes_equal(w, '&') | bytes_equal(w, '\r') | (w & highs);
      if (lt) {
        // Flags sit on the bytes' high bits: those below the lowest "<" flag are the bytes before it.
        odd |= here & ((lt & (~lt + 1)) - 1);
        plain = odd == 0;
        return k + std::countr_zero(lt) / 8;
      }
      odd |= here;
    }
    std::uint8_t any = 0;
    for (; k < size; ++k) {
      if (data[k] == '<') {
        plain = odd == 0 && !(any & unplain_text);
        return k;
      }
      any |= byte_classes[static_cast<unsigned char>(data[k])];
    }
    return std::string_view::npos;
  }

  // Whether the text at `at` begins with `lit`, which fits; byte by byte, as the names are short.
  bool same(std::size_t at, std::string_view lit) const {
    for (std::size_t k = 0; k < lit.size(); ++k)
      if (s_[at + k] != lit[k]) return false;
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

#define QV_SCAN(expr)                                  \
  do {                                                 \
    if (const auto o_ = (expr); o_ != Outcome::Row) return o_; \
  } while (0)

// The inline string after its "<is" start tag: one "t" at most, white space around it.
Outcome scan_is(Scanner& sc, CellIn& cell) {
  bool seen_t = false;
  for (;;) {
    QV_SCAN(sc.skip_space());
    bool yes = false;
    QV_SCAN(sc.looking_at("</is>", yes));
    if (yes) {
      sc.advance(5);
      return Outcome::Row;
    }
    QV_SCAN(sc.at_start("t", yes));
    if (!yes || seen_t) return Outcome::Declined;
    seen_t = true;
    bool empty = false;
    if (!sc.bare_tag(1, empty)) QV_SCAN(sc.tag(1, empty, [](std::string_view, std::string_view) {}));
    if (!empty) QV_SCAN(sc.text_until("</t>", cell.is_raw));
  }
}

// A cell after its "<c" start tag: a "v", an "f", an "is", white space.
Outcome scan_cell_body(Scanner& sc, CellIn& cell) {
  for (;;) {
    QV_SCAN(sc.skip_space());
    bool yes = false;
    QV_SCAN(sc.looking_at("</c>", yes));
    if (yes) {
      sc.advance(4);
      return Outcome::Row;
    }
    QV_SCAN(sc.at_start("v", yes));
    if (yes) {
      if (cell.v) return Outcome::Declined;
      bool empty = false;
      if (!sc.bare_tag(1, empty)) QV_SCAN(sc.tag(1, empty, [](std::string_view, std::string_view) {}));
      std::string_view text;
      if (!empty) QV_SCAN(sc.text_until("</v>", text));
      cell.v = text;
      continue;
    }
    QV_SCAN(sc.at_start("f", yes));
    if (yes) {
      if (cell.f) return Outcome::Declined;
      cell.f.present = true;
      bool empty = false;
      if (!sc.bare_tag(1, empty)) QV_SCAN(sc.tag(1, empty, [&](std::string_view name, std::string_view value) {
        std::optional<std::string_view>* slot = nullptr;
        if (name == "t") slot = &cell.f.t;
        else if (name == "ref") slot = &cell.f.ref;
        else if (name == "si") slot = &cell.f.si;
        else if (name == "aca") slot = &cell.f.aca;
        else if (name == "ca") slot = &cell.f.ca;
        if (slot && !*slot) *slot = value;
      }));
      if (!empty) {
        std::string_view raw;
        bool plain = false;
        QV_SCAN(sc.raw_until("</f>", raw, plain));
        if (!formula_text(raw, plain, cell.f_text, cell.f.text)) return Outcome::Declined;
        cell.f.owned = !cell.f_text.empty() && cell.f.text.data() == cell.f_text.data();
      }
      continue;
    }
    QV_SCAN(sc.at_start("is", yes));
    if (!yes || cell.is) return Outcome::Declined;
    cell.is = true;
    bool empty = false;
    if (!sc.bare_tag(2, empty)) QV_SCAN(sc.tag(2, empty, [](std::string_view, std::string_view) {}));
    if (!empty) QV_SCAN(scan_is(sc, cell));
  }
}

}  // namespace

RowScan::Outcome RowScan::scan(std::string_view text) {
  attrs_.clear();
  used_cells_ = 0;
  const auto outcome = [&] {
    Scanner sc(text);
    bool yes = false, empty = false;
    QV_SCAN(sc.at_start("row", yes));
    if (!yes) return Outcome::Declined;
    QV_SCAN(sc.tag(3, empty, [&](std::string_view name, std::string_view value) {
      attrs_.push_back(Attr{name, value});
    }));
    while (!empty) {
      QV_SCAN(sc.skip_space());
      QV_SCAN(sc.looking_at("</row>", yes));
      if (yes) {
        sc.advance(6);
        break;
      }
      QV_SCAN(sc.at_start("c", yes));
      if (!yes) return Outcome::Declined;
      CellIn& cell = next_cell();
      bool cell_empty = false;
      if (!sc.plain_cell_tag(cell, cell_empty)) QV_SCAN(sc.tag(1, cell_empty, [&](std::string_view name, std::string_view value) {
        std::optional<std::string_view>* slot = nullptr;
        if (name.size() == 1) {
          if (name[0] == 'r') slot = &cell.r;
          else if (name[0] == 's') slot = &cell.s;
          else if (name[0] == 't') slot = &cell.t;
        } else if (name.size() == 2 && name[1] == 'm') {
          if (name[0] == 'v') slot = &cell.vm;
          else if (name[0] == 'c') cell.cm = true;
        }
        if (slot && !*slot) *slot = value;
      }));
      if (!cell_empty) QV_SCAN(scan_cell_body(sc, cell));
    }
    used_ = sc.pos();
    return Outcome::Row;
  }();
  if (outcome == Outcome::Short && text.size() >= max_row_bytes) return Outcome::Declined;
  return outcome;
}

#undef QV_SCAN

// A cell element's parts: the first attribute of each name and the first child of each name.
CellIn cell_in(const xml::Node& c) {
  CellIn in;
  in.r = c.attr("r");
  in.s = c.attr("s");
  in.t = c.attr("t");
  in.vm = c.attr("vm");
  in.cm = c.attr("cm").has_value();
  for (xml::Node k = c.first_child(); k; k = k.next_sibling()) {
    const std::string_view name = k.name();
    if (name == "v") {
      if (!in.v) in.v = k.text();
    } else if (name == "is") {
      if (!in.is) {
        in.is = true;
        in.is_node = k;
      }
    } else if (name == "f") {
      if (!in.f) {
        in.f.present = true;
        in.f.text = k.text();
        in.f.t = k.attr("t");
        in.f.ref = k.attr("ref");
        in.f.si = k.attr("si");
        in.f.aca = k.attr("aca");
        in.f.ca = k.attr("ca");
      }
    }
  }
  return in;
}

CellIn& RowScan::next_cell() {
  if (used_cells_ == cells_.size()) {
    const CellIn* before = cells_.data();
    cells_.emplace_back();
    // The cells read so far moved; a short resolved formula text lives inside its string and
    // moved with it, so the views of those texts are set again.
    if (cells_.data() != before)
      for (std::size_t i = 0; i < used_cells_; ++i)
        if (cells_[i].f.owned) cells_[i].f.text = cells_[i].f_text;
  }
  CellIn& c = cells_[used_cells_++];
  c.r.reset();
  c.s.reset();
  c.t.reset();
  c.vm.reset();
  c.cm = false;
  c.v.reset();
  c.is = false;
  c.is_raw = {};
  c.is_node = {};
  // Field by field: a whole new Fn would be built and copied in for every cell.
  c.f.present = c.f.owned = false;
  c.f.text = {};
  c.f.t.reset();
  c.f.ref.reset();
  c.f.si.reset();
  c.f.aca.reset();
  c.f.ca.reset();
  return c;
}

std::optional<std::string_view> RowScan::attr(std::string_view name) const {
  for (const Attr& a : attrs_)
    if (a.name == name) return a.value;
  return std::nullopt;
}

}  // namespace quorvane::read
