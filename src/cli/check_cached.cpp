// The cells of a package as a reader that does not calculate sees them: each worksheet's cached
// values straight from its XML, shared strings resolved, nothing recomputed or left out.
#include <algorithm>
#include <map>
#include <optional>

#include "cli/check_package.h"
#include "core/num.h"
#include "formats/package/package.h"
#include "formats/package/read_budget.h"
#include "formats/package/xml.h"
#include "formats/xlsx/cells/iso_datetime.h"

namespace quorvane::check {
namespace {

// Narrows the view at both ends without copying, so the result lives only as long as the text
// passed in; text of nothing but XML white space comes back empty.
std::string_view trim(std::string_view s) {
  while (!s.empty() && xml::is_xml_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && xml::is_xml_space(s.back())) s.remove_suffix(1);
  return s;
}

// Some producers separate the folders of entry names with backslashes.
std::string entry_key(std::string_view name) {
  // Names are only comparable when both sides went through here: listed() keys the path asked for
  // as well as each name of the package.
  std::string key = part_key(name);
  std::replace(key.begin(), key.end(), '\\', '/');
  return key;
}

// The listed name whose key matches, for packages that spell a path in another case.
const std::string* listed(std::span<const std::string> names, std::string_view path) {
  // The first match wins when several names share a key. The pointer returned points into `names`,
  // so it is valid only while that storage is unchanged; null means no such part.
  const std::string key = entry_key(path);
  for (const std::string& n : names)
    if (entry_key(n) == key) return &n;
  return nullptr;
}

// The entry of a listed part that declares more than max_part_bytes, if that is what `path` names.
std::optional<std::size_t> large_entry(const ZipReader& zip, std::span<const std::string> names, std::string_view path) {
  const std::string* name = listed(names, path);
  if (!name) return std::nullopt;
  // The listed spelling is compared exactly here, since it is the package's own. The first entry
  // of that name decides, and one declaring exactly max_part_bytes still counts as small enough to
  // read whole.
  for (std::size_t i = 0; i < zip.size(); ++i)
    if (zip.entry(i).name == *name) return zip.entry(i).usize > max_part_bytes ? std::optional(i) : std::nullopt;
  return std::nullopt;
}

// Streams the named elements of a listed part to `on`, each as nodes valid during the call (no
// tree is built per element). A part past the size read whole is scanned as it inflates, as the
// workbook reader reads it, so that a large valid part is neither cut short nor held whole.
Result<void, std::string> scan_listed(const ZipReader& zip, std::span<const std::string> names, std::string_view path,
                                      std::span<const std::string_view> streamed, const xml::OnNode& on) {
  // Just one of these two sources is filled, and refill tells them apart by whether `stream` holds
  // a value. Both must outlive the parse below, which pulls its input through refill.
  std::optional<ZipEntryStream> stream;
  std::string whole;
  if (const auto entry = large_entry(zip, names, path)) {
    auto data = zip.open_entry(*entry);
    if (!data) return Err{std::string(path) + ": " + data.error().text};
    stream.emplace(zip.entry(*entry), *data);
  } else {
    auto bytes = read_listed(zip, names, path);
    if (!bytes) return Err{bytes.error()};
    whole = std::move(*bytes);
  }
  std::size_t at = 0;
  // Appends up to `want` bytes and returns true, or returns false at the end of the input. From a
  // 10-byte `whole` with `want` 4, successive calls add 4, 4 and 2 bytes, then report the end;
  // `at` carries the position between calls.
  const xml::Refill refill = [&](std::string& piece, std::size_t want) -> Result<bool, IoError> {
    if (stream) {
      auto n = stream->read(piece, want);
      if (!n) return Err{IoError::zip(std::move(n).error())};
      return *n > 0;
    }
    if (at >= whole.size()) return false;
    const std::size_t n = std::min(want, whole.size() - at);
    piece.append(whole, at, n);
    at += n;
    return true;
  };
  auto done = xml::parse_streaming_nodes(refill, streamed, on);
  if (!done) return Err{std::string(path) + ": " + done.error().text()};
  return {};
}

// Turns the rows of one worksheet into raw cells. Row numbering carries over from row to row, so
// each sheet needs an object of its own, and the string table passed in must outlive it because
// only a reference is held.
class SheetScan {
 public:
  SheetScan(const std::vector<Value>& strings, DateSystem dates, IsoDays days)
      : strings_(strings), dates_(dates), days_(days) {}

  Result<void, std::string> run(const ZipReader& zip, std::span<const std::string> names, std::string_view path,
                                RawSheet& sheet) {
    std::deque<RawCell>& out = sheet.cells;
    TextBlocks& texts = sheet.texts;
    static constexpr std::string_view streamed[] = {"row"};
    return scan_listed(zip, names, path, streamed, [&](const xml::Node& row) -> Result<void, IoError> {
      if (row.name() != "row") return {};
      this->row(row, out, texts);
      // What is gathered here grows with the sheet: the check's budgets are looked at as it goes.
      if (steps_.step()) return Err{budget_stop()};
      return {};
    });
  }

 private:
  void row(const xml::Node& row, std::deque<RawCell>& out, TextBlocks& texts) {
    const auto r = row.attr_u32("r");
    // `r` counts from 1 and row_ from 0. A row without a usable number follows the one before it:
    // r="5" gives 4 and an unnumbered row after it gives 5, while an unnumbered first row gives 0.
    row_ = r && *r >= 1 ? *r - 1 : row_ + (first_ ? 0 : 1);
    first_ = false;
    std::uint32_t col = 0;
    for (xml::Node c = row.first_child(); c; c = c.next_sibling()) {
      if (c.name() != "c") continue;
      // The running position is only the fallback. A reference that parses replaces both row and
      // column, and later cells without one continue from its column but in this element's row:
      // after C2, the next such cell is in column D.
      CellRef at{row_, col};
      if (const auto ref = c.attr("r")) {
        if (const auto parsed = CellRef::parse(trim(*ref))) at = *parsed;
      }
      // Advanced before blank cells are dropped below, so that they still take up their column.
      col = at.col + 1;
      RawCell cell;
      cell.at = at;
      cell.value = value(c);
      if (const auto vm = c.attr("vm")) cell.vm = xml::parse_u32(trim(*vm));
      if (const xml::Node f = c.child("f")) {
        cell.formula = true;
        const std::string_view kind = f.attr("t").value_or("normal");
        // A shared formula's other cells may carry only the group index and no text, so an empty
        // element counts as an empty formula only for the other kinds.
        cell.empty_formula = trim(f.text()).empty() && kind != "shared";
        // Copied into the sheet's own storage, since the node's text is gone once this row's
        // callback returns.
        cell.text = texts.keep(trim(f.text()));
        if (kind == "shared") cell.shared = f.attr_u32("si");
        if (kind == "array") cell.block = RangeRef::parse(trim(f.attr("ref").value_or("")));
      }
      // A formula is kept even without a cached value; a cell with neither, such as one that only
      // carries a style, leaves no record.
      if (cell.formula || !cell.value.is_empty()) out.push_back(std::move(cell));
    }
  }

  // Reads the cached value by the cell's type attribute, a missing one meaning a number. Content
  // that does not parse as its type gives a fallback value rather than an error, so one odd cell
  // does not end the scan.
  Value value(const xml::Node& c) const {
    const std::string_view t = c.attr("t").value_or("n");
    if (t == "inlineStr") {
      const xml::Node is = c.child("is");
      return is ? Value::text(xml::rich_text(is)) : Value();
    }
    const xml::Node v = c.child("v");
    if (!v) return Value();
    // Not trimmed, unlike the types below, because white space is part of a string result.
    if (t == "str") return Value::text(xml::decode_xstring(v.text()));
    const std::string_view text = trim(v.text());
    if (t == "s") {
      // The bounds check matters because the index comes from the file: with 3 strings, index 3
      // gives an empty value.
      const auto i = xml::parse_u32(text);
      return i && *i < strings_.size() ? strings_[*i] : Value();
    }
    if (t == "b") return Value::boolean(text == "1" || text == "true" || text == "TRUE");
    if (t == "e") return Value::error(cell_error_parse(text).value_or(CellError::Value));
    if (t == "d") {
      const auto serial = parse_iso_datetime(text, dates_, days_);
      return serial ? Value::number(*serial) : Value::text(std::string(text));
    }
    if (text.empty()) return Value();
    const auto x = xml::parse_f64(text);
    // Text that is no number is kept as text, so that it stays visible to a comparison instead of
    // turning blank.
    return x ? Value::number(unsigned_zero(*x)) : Value::text(std::string(text));
  }

  work::Steps steps_{work::steps_per_look, work::steps_per_look};  // rows
  const std::vector<Value>& strings_;  // shared by every cell that refers to one
  DateSystem dates_;
  IsoDays days_;
  std::uint32_t row_ = 0;
  // Keeps an unnumbered first row at index 0; without it that row would land at 1.
  bool first_ = true;
};

}  // namespace

Result<std::string, std::string> read_listed(const ZipReader& zip, std::span<const std::string> names,
                                             std::string_view path) {
  const std::string* name = listed(names, path);
  if (!name) return Err{std::string(path) + ": no such part"};
  return read_zip_part(zip, *name);
}

// A relationship part that is absent or does not parse gives an empty map, not an error, and
// raw_sheets then goes on with its defaults. A repeated Id keeps its last entry.
Relations relations(const ZipReader& zip, std::span<const std::string> names, std::string_view part) {
  Relations out;
  auto bytes = read_listed(zip, names, package::rels_part_name(part));
  if (!bytes) return out;
  auto els = xml_elements(*bytes);
  if (!els) return out;
  const std::string base = package::split_dir(part).first;
  for (const XmlElement& e : *els) {
    if (e.name != "Relationship") continue;
    const std::string_view type = attr(e.attrs, "Type").value_or("");
    // Only the last segment of the type URI is kept, so ".../relationships/sharedStrings" becomes
    // "sharedStrings". Without a slash, rfind gives npos, which plus 1 wraps to 0 and keeps the
    // whole text.
    out[std::string(attr(e.attrs, "Id").value_or(""))] = {
        std::string(type.substr(type.rfind('/') + 1)), resolve_target(base, attr(e.attrs, "Target").value_or(""))};
  }
  return out;
}

// Copies the text into the current block and returns a view of the copy. Blocks are never resized,
// so earlier views stay valid as more are added, for as long as the blocks themselves live.
std::string_view TextBlocks::keep(std::string_view text) {
  if (text.empty()) return {};
  // With 10 bytes left, a 12-byte text opens a new block and those 10 stay unused.
  if (text.size() > room_ - used_) {
    // A text longer than a block takes one of its own.
    const std::size_t size = std::max(block_size, text.size());
    blocks_.push_back(std::unique_ptr<char[]>(new char[size]));
    used_ = 0;
    room_ = size;
  }
  char* at = blocks_.back().get() + used_;
  std::copy(text.begin(), text.end(), at);
  used_ += text.size();
  return {at, text.size()};
}

// The order of steps matters: the string table and the workbook's date settings must be complete
// before a worksheet is scanned, since cells are resolved as they are read. A worksheet that fails
// to scan fails the whole result.
Result<std::vector<RawSheet>, std::string> raw_sheets(std::string_view bytes) {
  auto zip = open_zip(bytes);
  if (!zip) return Err{"not a zip package: " + zip.error().text};
  const std::vector<std::string> names = zip_names(*zip);
  // Stands when the package's root relationships name no main part.
  std::string main_part = "xl/workbook.xml";
  for (const auto& [id, rel] : relations(*zip, names, ""))
    if (rel.first == "officeDocument") main_part = rel.second;
  auto book = read_listed(*zip, names, main_part);
  if (!book) return Err{book.error()};
  auto book_els = xml_elements(*book);
  if (!book_els) return Err{main_part + ": " + book_els.error()};
  const auto rels = relations(*zip, names, main_part);

  // Cells refer to these by position, so every `si` element must add an entry, even an empty one.
  std::vector<Value> strings;
  for (const auto& [id, rel] : rels) {
    if (rel.first != "sharedStrings") continue;
    static constexpr std::string_view streamed[] = {"si"};
    auto done = scan_listed(*zip, names, rel.second, streamed, [&](const xml::Node& si) -> Result<void, IoError> {
      if (si.name() == "si") strings.push_back(Value::text(xml::rich_text(si)));
      return {};
    });
    if (!done) return Err{done.error()};
    // Only the first such relationship in map order is read. With none, the table stays empty and
    // cells that index it come out blank.
    break;
  }

  DateSystem dates = DateSystem::D1900;
  IsoDays days = IsoDays::Compatible;
  std::vector<RawSheet> out;
  for (const XmlElement& e : *book_els) {
    if (e.name == "workbookPr") {
      const std::string_view d = attr(e.attrs, "date1904").value_or("");
      if (d == "1" || d == "true") dates = DateSystem::D1904;
      const std::string_view c = attr(e.attrs, "dateCompatibility").value_or("");
      if (c == "0" || c == "false") days = IsoDays::Calendar;
    }
  }
  for (const ListedSheet& listed : listed_worksheets(*zip, names, *book_els, rels)) {
    RawSheet sheet{listed.name, listed.part, {}, {}};
    auto scanned = SheetScan(strings, dates, days).run(*zip, names, listed.part, sheet);
    if (!scanned) return Err{scanned.error()};
    out.push_back(std::move(sheet));
  }
  return out;
}

}  // namespace quorvane::check
