// Import: the single pass over content.xml, element contexts and the text of cells.
#include "formats/ods/ods_import.h"

#include <algorithm>
#include <utility>

#include "core/text.h"
#include "formats/ods/ods_values.h"
#include "formats/package/read_budget.h"
#include "formats/package/utf8.h"
#include "formats/package/xml.h"
#include "formats/xlsx/xlsx_read.h"

namespace quorvane::ods {
namespace {

Err<IoError> xml_fault(std::string_view reason) { return Err{IoError::xml("ODS: " + std::string(reason))}; }

// Just the four XML white space characters count, so a no-break space is ordinary text and never
// collapses in append.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool all_space(std::string_view s) {
  for (const char c : s)
    if (!is_space(c)) return false;
  return true;
}

// Gives a message for the first malformed byte sequence and nullopt for well-formed text, so a
// result that holds something means failure.
std::optional<std::string> utf8_fault(std::string_view s) {
  const auto fault = xlsx_detail::utf8_first_fault(s);
  if (!fault) return std::nullopt;
  return "cannot decode input using UTF-8: " + xlsx_detail::utf8_fault_text(*fault);
}

// text:c: an unsigned 32-bit decimal with an optional "+".
std::optional<std::uint32_t> space_count(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Testing after each digit keeps v below 2^32 before the next multiplication, so the 64-bit
    // sum cannot wrap however long the digits run. "4294967295" passes and "4294967296" is refused
    // at its last digit.
    if (v > 0xFFFF'FFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace

// Works on the resolved namespace, so a document may bind any prefix. Elements that behave alike
// share a tag: the row groupings are one, and so are the text wrappers such as span and a.
Tag tag(Ns ns, std::string_view local) {
  switch (ns) {
    case Ns::Office:
      if (local == "document-content") return Tag::Root;
      if (local == "body") return Tag::Body;
      if (local == "spreadsheet") return Tag::Spreadsheet;
      break;
    case Ns::Table:
      if (local == "table-cell") return Tag::Cell;
      if (local == "table-row") return Tag::Row;
      if (local == "covered-table-cell") return Tag::Covered;
      if (local == "table") return Tag::Table;
      if (local == "table-row-group" || local == "table-header-rows" || local == "table-rows") return Tag::RowGroup;
      break;
    case Ns::Text:
      if (local == "p" || local == "h") return Tag::Para;
      if (local == "span" || local == "a" || local == "meta" || local == "meta-field" || local == "ruby" ||
          local == "ruby-base")
        return Tag::Inline;
      if (local == "s") return Tag::Space;
      if (local == "tab") return Tag::Tab;
      if (local == "line-break") return Tag::LineBreak;
      break;
    default:
      break;
  }
  // Other is no error: start gives such an element the context None, and its whole subtree then
  // adds nothing to the sheet.
  return Tag::Other;
}

Import::Import() : workbook_(Workbook::without_sheets()) {
  report_.warn(data_only_warning);
  stack_.reserve(32);
}

// Drives the import: each start tag goes to start, each end tag to end, and character data to
// append. The first failure ends the read, so the handlers need not undo what they have done.
Result<void, IoError> Import::parse(std::string_view content) {
  // Declared before the reader because the text read may lie in it.
  std::string storage;
  const std::string_view text = xml::to_utf8(content, storage);
  xml::Reader reader(text);
  ReadBudget budget;
  for (;;) {
    const xml::Event ev = reader.next();
    // The cells made grow with the markup read: both are counted, in blocks.
    if (ReadBudget::step() || budget.hold(ev.raw.size())) [[unlikely]]
      return Err{budget_stop()};
    switch (ev.kind) {
      case xml::Tok::Start:
      case xml::Tok::Empty: {
        // An empty-element tag never stays open, so only a start tag can pass the depth limit.
        if (ev.kind == xml::Tok::Start && stack_.size() >= max_depth) return xml_fault("XML nested too deeply");
        if (stack_.empty() && ev.kind == xml::Tok::Empty)
          return xml_fault("expected office:document-content with a spreadsheet");
        if (auto r = start(ev); !r) return r;
        // An empty-element tag runs through the same closing step as a pair of tags, so an empty
        // cell still reaches end_cell and an empty row end_row.
        if (ev.kind == xml::Tok::Empty)
          if (auto r = end(); !r) return r;
        break;
      }
      case xml::Tok::End:
        if (stack_.empty()) return xml_fault("unexpected closing element");
        // Names are compared as written, prefix included, as XML requires; two prefixes for one
        // namespace do not match each other.
        if (ev.name != stack_.back().name)
          return xml_fault("closing tag </" + xlsx_detail::lossy(ev.name) + "> does not match <" +
                           xlsx_detail::lossy(stack_.back().name) + "> at byte " + std::to_string(ev.offset));
        if (auto r = end(); !r) return r;
        break;
      case xml::Tok::Text:
      case xml::Tok::CData:
        if (stack_.empty()) {
          if (!all_space(ev.body)) return xml_fault("text outside the document");
          break;
        }
        // Checked before the context is looked at, so malformed bytes fail the import even in text
        // that would be dropped.
        if (auto fault = utf8_fault(ev.body)) return xml_fault(*fault);
        // The innermost open element must have the context Para. A text:p inside an annotation of
        // a cell does not qualify, because the annotation itself has the context None.
        if (stack_.back().inner == Ctx::Para)
          if (auto r = append(ev.body); !r) return r;
        break;
      case xml::Tok::Ref: {
        if (stack_.empty()) return xml_fault("text outside the document");
        scratch_.clear();
        if (!xml::resolve_ref(ev.name, scratch_)) return xml_fault("unsupported XML entity");
        // Resolved references take the same path as literal text, so one that yields a space
        // collapses with the white space around it.
        if (stack_.back().inner == Ctx::Para)
          if (auto r = append(scratch_); !r) return r;
        break;
      }
      case xml::Tok::Doctype:
        return xml_fault("DOCTYPE is not supported");
      case xml::Tok::Comment:
      case xml::Tok::Pi:
      case xml::Tok::Decl:
        break;
      case xml::Tok::Error:
        return xml_fault(reader.error() + " at byte " + std::to_string(ev.offset));
      case xml::Tok::Eof:
        // A spreadsheet element without tables passes here; one that is absent, or an element
        // still open, does not.
        if (!root_seen_ || !stack_.empty() || !spreadsheet_seen_) return xml_fault("incomplete ODS document");
        return {};
    }
  }
}

// The parent's context decides what an element means, so a known tag in the wrong place gets None.
// The namespace scope has to be opened before any name or attribute is looked up, and depth is the
// index the element's frame will take on the stack.
Result<void, IoError> Import::start(const xml::Event& ev) {
  const std::size_t depth = stack_.size();
  if (auto r = tags_.open(ev, depth); !r) return r;
  const auto [ns, local] = tags_.element(ev.name);
  const Tag code = tag(ns, local);
  Ctx inner = Ctx::None;
  if (depth == 0) {
    if (root_seen_ || code != Tag::Root) return xml_fault("expected one office:document-content root");
    root_seen_ = true;
    inner = Ctx::Root;
  } else {
    switch (stack_.back().inner) {
      case Ctx::Root:
        if (code == Tag::Body) inner = Ctx::Body;
        break;
      case Ctx::Body:
        if (code == Tag::Spreadsheet) {
          if (spreadsheet_seen_) return xml_fault("multiple spreadsheets in one document");
          spreadsheet_seen_ = true;
          inner = Ctx::Spreadsheet;
        }
        break;
      case Ctx::Spreadsheet:
        if (code == Tag::Table) {
          if (auto r = open_table(); !r) return r;
          inner = Ctx::Table;
        }
        break;
      case Ctx::Table:
        // A row group keeps the context Table, so groups can nest and their rows still go to the
        // sheet that is open.
        if (code == Tag::RowGroup) {
          inner = Ctx::Table;
        } else if (code == Tag::Row) {
          if (auto r = open_row(); !r) return r;
          inner = Ctx::Row;
        }
        break;
      case Ctx::Row:
        if (code == Tag::Cell || code == Tag::Covered) {
          if (auto r = open_cell(code == Tag::Covered); !r) return r;
          inner = Ctx::Cell;
        }
        break;
      // A cell accepts paragraphs alone. A table nested in a cell is therefore passed over and
      // cannot replace the sheet being filled.
      case Ctx::Cell:
        if (code == Tag::Para) {
          if (auto r = open_paragraph(); !r) return r;
          inner = Ctx::Para;
        }
        break;
      case Ctx::Para:
        if (code == Tag::Inline) {
          inner = Ctx::Para;
        } else if (code == Tag::Space || code == Tag::Tab || code == Tag::LineBreak) {
          // The characters are added at the start tag; the element's own context stays None, so
          // nothing inside it is added.
          if (auto r = special_text(code); !r) return r;
        }
        break;
      case Ctx::None:
        break;
    }
  }
  stack_.push_back(Frame{code, inner, ev.name});
  return {};
}

Result<void, IoError> Import::end() {
  // Copied, since the pop destroys the frame. The size after the pop equals the depth that start
  // passed to tags_.open, which pairs the two calls.
  const Frame f = stack_.back();
  stack_.pop_back();
  tags_.close(stack_.size());
  switch (f.inner) {
    case Ctx::Para:
      // Inline elements share the context Para, so the tag tells whether the paragraph itself ends
      // or just a span in it.
      if (f.tag == Tag::Para) cell_.in_para = false;
      break;
    case Ctx::Cell:
      return end_cell();
    case Ctx::Row:
      return end_row();
    case Ctx::Table:
      // Closing a row group must not finish the sheet, as more rows may follow it.
      if (f.tag == Tag::Table) end_table();
      break;
    default:
      break;
  }
  return {};
}

Result<void, IoError> Import::open_table() {
  if (workbook_.sheets.size() >= max_sheets) return Err{IoError::too_large("ODS contains more than 1024 sheets")};
  std::string raw;
  if (auto r = tags_.attr(Ns::Table, "name", raw); !r) return Err{r.error()};
  // Apostrophes are taken off both ends before the name is made unique: 'Q1' in quotes becomes Q1.
  std::string_view stripped = raw;
  while (!stripped.empty() && stripped.front() == '\'') stripped.remove_prefix(1);
  while (!stripped.empty() && stripped.back() == '\'') stripped.remove_suffix(1);
  std::string name = unique_name(workbook_.sheets, stripped, workbook_.sheets.size());
  if (workbook_.check_sheet_name(name)) name = workbook_.next_sheet_name();
  // Compared with the name as the file has it, so one test covers stripping, making unique and
  // replacing.
  if (name != raw) report_.warn(renamed_warning);
  sheet_.emplace(std::move(name));
  next_row_ = 0;
  return {};
}

Result<void, IoError> Import::open_row() {
  const auto repeat = [&]() -> Result<std::uint32_t, IoError> {
    auto got = tags_.attr(Ns::Table, "number-rows-repeated", scratch_);
    if (!got) return Err{got.error()};
    // An absent attribute is passed as nullopt, which keeps it apart from one that is present but
    // empty. The bound is the full 32-bit range, not the sheet's row count, so sums with this
    // number need a wider type.
    return positive(*got ? std::optional<std::string_view>(scratch_) : std::nullopt, 0xFFFF'FFFFu);
  }();
  if (!repeat) return Err{repeat.error()};
  row_.cells.clear();
  row_.rows_repeated = *repeat;
  row_.next_col = 0;
  row_.text_bytes = 0;
  return {};
}

// One draft serves every cell, so whatever the last cell left must be reset here. The strings
// value and value_type mean something only while has_value and has_value_type are true.
Result<void, IoError> Import::open_cell(bool covered) {
  CellDraft& c = cell_;
  c.in_para = false;
  c.text.clear();
  c.units_past = 0;
  c.has_value = false;
  c.paragraphs = 0;
  c.covered = covered;
  c.text_seen = false;
  c.pending_space = false;

  std::string_view value_attr = "value";
  // An error marked in the calcext namespace wins: office:value-type is then not read, and the
  // value is looked up under office:value.
  auto got = tags_.attr(Ns::Calcext, "value-type", scratch_);
  if (!got) return Err{got.error()};
  if (*got && scratch_ == "error") {
    c.value_type = "error";
    c.has_value_type = true;
  } else {
    got = tags_.attr(Ns::Office, "value-type", c.value_type);
    if (!got) return Err{got.error()};
    c.has_value_type = *got;
    // The type names the attribute that holds the value. Other types, such as float or percentage,
    // and cells without a type keep "value".
    if (c.has_value_type) {
      if (c.value_type == "date") {
        value_attr = "date-value";
      } else if (c.value_type == "time") {
        value_attr = "time-value";
      } else if (c.value_type == "string") {
        value_attr = "string-value";
      } else if (c.value_type == "boolean") {
        value_attr = "boolean-value";
      }
    }
  }

  struct Count {
    std::string_view name;
    std::uint32_t bound;
    std::uint32_t* out;
  };
  // Repeats may run to the 32-bit limit, while spans are bounded by the sheet's own size.
  const Count counts[] = {{"number-columns-repeated", 0xFFFF'FFFFu, &c.cols_repeated},
                          {"number-columns-spanned", Sheet::col_limit, &c.cols_spanned},
                          {"number-rows-spanned", Sheet::row_limit, &c.rows_spanned}};
  for (const Count& k : counts) {
    got = tags_.attr(Ns::Table, k.name, scratch_);
    if (!got) return Err{got.error()};
    auto n = positive(*got ? std::optional<std::string_view>(scratch_) : std::nullopt, k.bound);
    if (!n) return Err{n.error()};
    *k.out = *n;
  }

  // Read after the type, which has chosen the attribute name.
  got = tags_.attr(Ns::Office, value_attr, c.value);
  if (!got) return Err{got.error()};
  c.has_value = *got;
  c.has_formula = tags_.has_attr(Ns::Table, "formula");
  return {};
}

Result<void, IoError> Import::open_paragraph() {
  // The line break goes between paragraphs, not after them: "a", an empty paragraph and "b" give
  // "a", two line breaks and "b". Clearing pending_space below drops white space that ended the
  // previous paragraph.
  if (cell_.paragraphs > 0)
    if (auto r = push_text("\n"); !r) return r;
  ++cell_.paragraphs;
  cell_.in_para = true;
  cell_.text_seen = false;
  cell_.pending_space = false;
  return {};
}

// A text past what is collected of a cell is not refused: the read of the workbook cuts every
// cell text to what a cell holds anyway, with a warning, so the rest is passed over.
Result<void, IoError> Import::push_text(std::string_view text) {
  // Cannot wrap below zero, because both push functions keep the text within max_cell_text bytes.
  const std::size_t room = max_cell_text - cell_.text.size();
  if (text.size() > room) {
    // With room for 4 bytes and the text "abcé", byte 4 is the second byte of "é", so the cut
    // moves back to 3 and the whole character is left out, counting one unit past.
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // whole characters
    // Counted, so that the warning of the cut names the text's whole length.
    cell_.units_past += utf16_length(text.substr(cut));
    text = text.substr(0, cut);
  }
  cell_.text.append(text);
  return {};
}

Result<void, IoError> Import::push_repeated(char c, std::uint64_t count) {
  // The minimum is taken in 64 bits before narrowing, so a huge text:c cannot allocate more than
  // the room left. The characters passed are ASCII, one byte and one UTF-16 unit each, so the
  // remainder counts directly as units.
  const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(count, max_cell_text - cell_.text.size()));
  cell_.text.append(taken, c);
  cell_.units_past += count - taken;
  return {};
}

Result<void, IoError> Import::special_text(Tag code) {
  std::uint64_t count = 1;
  char c = code == Tag::Tab ? '\t' : code == Tag::LineBreak ? '\n' : ' ';
  if (code == Tag::Space) {
    auto got = tags_.attr(Ns::Text, "c", scratch_);
    if (!got) return Err{got.error()};
    if (*got) {
      const auto n = space_count(scratch_);
      if (!n) return xml_fault("invalid number of spaces \"" + xlsx_detail::lossy(scratch_) + "\" in text:c");
      count = *n;
    }
  }
  // A collapsed space waiting from earlier text comes first: "a", a space, text:s and "b" give two
  // spaces between the letters. A text:c of 0 adds nothing itself but still writes the waiting
  // space.
  if (cell_.pending_space) {
    if (auto r = push_repeated(' ', 1); !r) return r;
    cell_.pending_space = false;
  }
  cell_.text_seen = true;
  return push_repeated(c, count);
}

// The white space state lives in the cell, not in this call, so runs collapse across spans and
// references: "a " followed by " b" in a span gives "a b". White space at the end of a paragraph
// stays pending and is never written.
Result<void, IoError> Import::append(std::string_view text) {
  CellDraft& c = cell_;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    std::size_t j = i;
    while (j < n && is_space(text[j])) ++j;
    if (j > i) {
      // Leading white space of a paragraph disappears; inner runs become one space, written
      // only when more text follows.
      if (c.text_seen) c.pending_space = true;
      i = j;
      continue;
    }
    while (j < n && !is_space(text[j])) ++j;
    if (c.pending_space) {
      if (auto r = push_repeated(' ', 1); !r) return r;
      c.pending_space = false;
    }
    if (auto r = push_text(text.substr(i, j - i)); !r) return r;
    c.text_seen = true;
    i = j;
  }
  return {};
}

}  // namespace quorvane::ods
