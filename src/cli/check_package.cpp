// Raw package reading for the check tool, and the structural validation of written packages.
#include "cli/check_package.h"

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_set>

#include "core/date.h"
#include "core/text.h"
#include "formats/cfb/compound.h"
#include "formats/cfb/summary.h"
#include "formats/package/package.h"
#include "formats/package/utf8.h"
#include "formats/package/xml.h"
#include "formats/package/xml_reader.h"

namespace quorvane::check {
namespace {

// Reads a workbook zip package at the level of its parts: entry names are listed, single parts are
// inflated, and their XML is flattened into a plain list of tags. Most questions take the same
// path: zip_names gives the names, find_by_key picks an entry by its part_key, read_zip_part
// inflates it, xml_elements turns it into tags and attr reads them. On top of this stand the
// search for the main workbook part, the list of worksheets, the signs of the producing program,
// and validate_package, which opens the archive itself and cross-checks names, content types and
// relationships. No state is shared; the callers pass the open archive and its name list along.
bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The value 0 to 15 of a hexadecimal digit in either case, or -1, which resolve_target takes as
// "not an escape".
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Compares names exactly, case included, unlike find_by_key. Of several entries with one name, the
// first in the archive is taken.
std::optional<std::size_t> find_entry(const ZipReader& zip, std::string_view name) {
  for (std::size_t i = 0; i < zip.size(); ++i)
    if (zip.entry(i).name == name) return i;
  return std::nullopt;
}

// The first listed name whose part key equals `key`.
const std::string* find_by_key(std::span<const std::string> names, std::string_view key) {
  // Only the listed name is put through part_key, so `key` must already be lower case and without
  // a leading "/", or nothing matches. The pointer refers into `names` and lives no longer than
  // that list.
  for (const std::string& n : names)
    if (part_key(n) == key) return &n;
  return nullptr;
}

}  // namespace

Result<ZipReader, ZipOpenError> open_zip(std::string_view bytes) {
  // The largest size_t as the limit means that no entry count is refused here; zip_names applies
  // its own bound afterwards.
  return ZipReader::open(bytes, std::numeric_limits<std::size_t>::max());
}

Result<std::string, std::string> read_zip_part(const ZipReader& zip, std::string_view name) {
  auto at = find_entry(zip, name);
  if (!at) return Err{std::string(name) + ": no such entry in the archive"};
  auto data = zip.open_entry(*at);
  if (!data) return Err{std::string(name) + ": " + data.error().text};
  const std::uint64_t declared = zip.entry(*at).usize;
  // The declared size comes from the archive itself, so it is capped at max_part_bytes before it
  // is handed to inflate: an entry that declares 4 GB passes on 64 MB.
  auto bytes = zip.inflate(*at, *data, max_part_bytes, std::min(declared, max_part_bytes));
  if (!bytes) return Err{std::string(name) + ": " + bytes.error()};
  return std::move(*bytes);
}

Result<std::vector<XmlElement>, std::string> xml_elements(std::string_view bytes) {
  // The text and the names kept in `open` are views that may point into this buffer, so it has to
  // outlive the reader and the whole loop.
  std::string storage;
  const std::string_view text = xml::to_utf8(bytes, storage);
  xml::Reader reader(text);
  std::vector<XmlElement> out;
  std::vector<std::string_view> open;  // qualified names of the elements not yet ended
  for (;;) {
    const xml::Event ev = reader.next();
    switch (ev.kind) {
      case xml::Tok::Start:
      case xml::Tok::Empty: {
        El el = xml::start_el(ev);
        // The comparison goes by local names: a prefix a copy writes differently is no difference,
        // and namespace declarations are no attributes.
        Attrs attrs;
        attrs.reserve(el.attrs.size());
        for (auto& [name, value] : el.attrs)
          if (!xml::is_declaration(name)) attrs.emplace_back(std::string(xml::local_name(name)), std::move(value));
        out.push_back(XmlElement{std::move(el.name), std::move(attrs)});
        // An empty-element tag has no end tag to wait for, so only start tags are pushed. Pushing
        // both would make the next end tag look mismatched.
        if (ev.kind == xml::Tok::Start) open.push_back(ev.name);
        break;
      }
      case xml::Tok::End:
        if (open.empty()) return Err{"invalid XML: unexpected end tag </" + xlsx_detail::lossy(ev.name) + ">"};
        // Nesting is checked by qualified names, although the output holds local ones: <a:row>
        // closed by </b:row> is an error. The names pass through lossy before they enter the
        // message.
        if (open.back() != ev.name) {
          return Err{"invalid XML: expected </" + xlsx_detail::lossy(open.back()) + ">, found </" +
                     xlsx_detail::lossy(ev.name) + ">"};
        }
        open.pop_back();
        break;
      case xml::Tok::Error:
        return Err{"invalid XML: " + reader.error()};
      case xml::Tok::Eof:
        return out;
      default:
        break;
    }
  }
}

std::optional<std::string_view> attr(const Attrs& attrs, std::string_view name) {
  // The first match wins, which matters because prefixes are gone: "id" and "r:id" both appear as
  // "id". The result is a view into `attrs`, and an attribute that is present but empty differs
  // from one that is absent.
  for (const auto& [k, v] : attrs)
    if (k == name) return std::string_view(v);
  return std::nullopt;
}

std::string_view local_name(std::string_view qname) {
  const std::size_t colon = qname.rfind(':');
  // Cuts after the last colon: "r:id" gives "id", and a name without a colon comes back whole.
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// Works in three steps: decode the target, join it to `base`, then fold the segments. With base
// "xl/worksheets", the target "../drawings/drawing1.xml#a" loses "#a", becomes
// "xl/worksheets/../drawings/drawing1.xml" and ends as "xl/drawings/drawing1.xml".
std::string resolve_target(std::string_view base, std::string_view target) {
  target = target.substr(0, target.find('#'));
  std::string raw;
  for (std::size_t i = 0; i < target.size(); ++i) {
    // "%20" becomes 2 * 16 + 0 = 32, a space. A percent sign without two hexadecimal digits after
    // it is no escape and is kept as an ordinary character.
    if (target[i] == '%' && i + 2 < target.size()) {
      const int hi = hex_digit(target[i + 1]), lo = hex_digit(target[i + 2]);
      if (hi >= 0 && lo >= 0) {
        raw += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    // Some writers separate folders with backslashes, which readers take as "/".
    raw += target[i] == '\\' ? '/' : target[i];
  }
  // Runs only after all escapes are decoded, because one character can be spread over several of
  // them, as in "%C3%A9". Converting byte by byte would break it apart.
  const std::string decoded = xlsx_detail::lossy(raw);
  std::string path;
  if (!decoded.empty() && decoded[0] == '/') {
    path = decoded.substr(1);
  } else if (!base.empty()) {
    path = std::string(base) + "/" + decoded;
  } else {
    path = decoded;
  }
  // The segments are views into `path`, which must stay unchanged until they are joined below.
  std::vector<std::string_view> segs;
  std::string_view rest = path;
  for (;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view seg = rest.substr(0, slash);
    if (seg == "..") {
      // With no segment left to drop, ".." is ignored, so "../../a.xml" at the root gives "a.xml".
      if (!segs.empty()) segs.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segs.push_back(seg);
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  std::string out;
  for (std::size_t i = 0; i < segs.size(); ++i) {
    if (i) out += '/';
    out += segs[i];
  }
  return out;
}

std::string main_part_name(const ZipReader& zip, std::span<const std::string> names) {
  // The customary name serves as the fallback: it stays whenever the root relationships are
  // absent, unreadable, not valid XML, or name no main part with a target.
  std::string main_part = "xl/workbook.xml";
  if (const std::string* rels = find_by_key(names, "_rels/.rels")) {
    auto bytes = read_zip_part(zip, *rels);
    if (bytes) {
      auto els = xml_elements(*bytes);
      if (els) {
        for (const XmlElement& e : *els) {
          if (e.name != "Relationship") continue;
          auto type = attr(e.attrs, "Type");
          // Only the end of the type is compared, so the transitional and the strict form of the
          // relationship type both match.
          if (!type || type->size() < 15 || !ends_with(*type, "/officeDocument")) continue;
          if (auto target = attr(e.attrs, "Target")) main_part = resolve_target("", *target);
          // The first relationship of this type decides, even when it has no Target.
          break;
        }
      }
    }
  }
  return main_part;
}

std::vector<ListedSheet> listed_worksheets(const ZipReader& zip, std::span<const std::string> names,
                                           std::span<const XmlElement> book_els, const Relations& book_rels) {
  std::vector<ListedSheet> out;
  // `named` and `parts` run in parallel, with one entry for each sheet element in workbook order.
  // `named` tells whether the relationship was found, which is not the same as having a worksheet
  // part: a chart sheet is named but gets no part.
  std::vector<bool> named;
  std::vector<std::optional<std::string>> parts;
  std::unordered_set<std::string> claimed;
  for (const XmlElement& e : book_els) {
    if (e.name != "sheet") continue;
    // The "id" looked up is the relationship attribute, written "r:id" in the workbook, whose
    // prefix xml_elements has removed. A sheet without it searches for the empty id.
    const auto rel = book_rels.find(std::string(attr(e.attrs, "id").value_or("")));
    named.push_back(rel != book_rels.end());
    parts.emplace_back();
    if (rel == book_rels.end()) continue;
    // Done before the type is tested, so that the part of any listed sheet counts as taken, not
    // just a worksheet's, when parts are later given out by position.
    claimed.insert(package::normalize(rel->second.second));
    if (rel->second.first == "worksheet") parts.back() = rel->second.second;
  }
  // Content types are read only if some sheet lacks a relationship; otherwise every sheet is
  // already settled.
  if (std::find(named.begin(), named.end(), false) != named.end()) {
    ContentTypes types;
    if (const std::string* ct = find_by_key(names, "[content_types].xml"))
      if (auto bytes = read_zip_part(zip, *ct))
        if (auto root = xml::parse(*bytes)) types = ContentTypes::from_xml(*root);
    // The parts the content types name are kept only if the archive holds them. Both sides go
    // through package::normalize, so differences it evens out do not hide a part.
    std::unordered_set<std::string> present;
    for (const std::string& n : names) present.insert(package::normalize(n));
    std::vector<std::string> typed;
    for (std::string& p : types.parts_of("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml", names))
      if (present.count(package::normalize(p))) typed.push_back(std::move(p));
    const auto found = package::parts_by_position(named, typed, claimed);
    for (std::size_t i = 0; i < found.size(); ++i)
      if (found[i]) parts[i] = found[i];
  }
  // Walks the sheet elements a second time. `i` must advance for each of them, also for those left
  // out, or the names would be paired with the parts of other sheets.
  std::size_t i = 0;
  for (const XmlElement& e : book_els) {
    if (e.name != "sheet") continue;
    if (parts[i]) out.push_back(ListedSheet{std::string(attr(e.attrs, "name").value_or("")), *parts[i]});
    ++i;
  }
  return out;
}

namespace {

// The start and empty-element tags of a part found by its key, or none.
std::optional<std::vector<XmlElement>> part_elements(const ZipReader& zip, std::span<const std::string> names,
                                                    const std::string& key) {
  const std::string* part = find_by_key(names, key);
  if (!part) return std::nullopt;
  auto bytes = read_zip_part(zip, *part);
  // A part that is missing, unreadable or not valid XML gives the same empty result, so the
  // callers treat all three as "nothing known".
  if (!bytes) return std::nullopt;
  auto els = xml_elements(*bytes);
  if (!els) return std::nullopt;
  return std::move(*els);
}

}  // namespace

bool full_calc_on_load(const ZipReader& zip, std::span<const std::string> names) {
  // main_part_name returns the path as the relationship spells it, so it goes through part_key
  // before the search by key.
  auto els = part_elements(zip, names, part_key(main_part_name(zip, names)));
  if (!els) return false;
  for (const XmlElement& e : *els) {
    if (e.name != "calcPr") continue;
    auto v = attr(e.attrs, "fullCalcOnLoad");
    // Both spellings of an XML boolean are accepted. A missing attribute or any other value leaves
    // the answer false.
    if (v && (ascii_lower(*v) == "true" || *v == "1")) return true;
  }
  return false;
}

namespace {

// dcterms:modified of a core properties part ("2020-02-21T15:02:11Z"), in milliseconds since 1970.
std::optional<double> modified_ms(std::string_view core) {
  // The search is case-sensitive, so it passes over "lastModifiedBy", which has a capital M.
  const std::size_t tag = core.find("modified");
  if (tag == std::string_view::npos) return std::nullopt;
  const std::size_t from = core.find('>', tag);
  if (from == std::string_view::npos) return std::nullopt;
  // Nineteen characters reach from the year to the seconds, "2020-02-21T15:02:11". The zone mark
  // after them is not read, and the time is taken as UTC.
  const std::string_view t = core.substr(from + 1, 19);
  auto field = [&](std::size_t at, std::size_t n) -> std::optional<unsigned> {
    unsigned v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      // Text that ends too early fails here as well, so a bare date without a time gives no
      // result.
      if (i >= t.size() || t[i] < '0' || t[i] > '9') return std::nullopt;
      v = v * 10 + unsigned(t[i] - '0');
    }
    return v;
  };
  auto y = field(0, 4), mo = field(5, 2), d = field(8, 2), h = field(11, 2), mi = field(14, 2), s = field(17, 2);
  if (!y || !mo || !d || !h || !mi || !s || *mo < 1 || *mo > 12 || *d < 1 || *d > 31) return std::nullopt;
  // For 2020-02-21T15:02:11 this is 18313 days; 18313 * 24 + 15 = 439527 hours, then 26371622
  // minutes, and in the end 1582297331000 milliseconds.
  const double days = double(days_from_civil(*y, *mo, *d));
  return ((days * 24 + *h) * 60 + *mi) * 60'000.0 + *s * 1'000.0;
}

}  // namespace

Producer producer_of(const ZipReader& zip, std::span<const std::string> names) {
  Producer out;
  if (auto els = part_elements(zip, names, part_key(main_part_name(zip, names)))) {
    for (const XmlElement& e : *els) {
      if (e.name != "fileVersion") continue;
      // A missing or empty appName does not count as another program. Only the first fileVersion
      // element is looked at.
      if (auto app = attr(e.attrs, "appName")) out.other_program = !app->empty() && ascii_lower(*app) != "xl";
      break;
    }
  }
  if (const std::string* core = find_by_key(names, "docprops/core.xml")) {
    // Each source fills its own fields, so an unreadable part leaves just its own field at the
    // default.
    if (auto bytes = read_zip_part(zip, *core)) out.saved_ms = modified_ms(*bytes);
  }
  if (const std::string* app = find_by_key(names, "docprops/app.xml")) {
    if (auto bytes = read_zip_part(zip, *app)) {
      // The text of <Application>, whatever its namespace prefix.
      const std::string_view text = *bytes;
      const std::size_t tag = text.find("Application>");
      if (tag != std::string_view::npos) {
        // 12 is the length of "Application>". If no "<" follows, the count becomes very large and
        // substr stops at the end of the text.
        const std::size_t from = tag + 12;
        const std::string_view name = text.substr(from, text.find('<', from) - from);
        out.macintosh = name.find("Macintosh") != std::string_view::npos;
      }
    }
  }
  return out;
}

Producer producer_of_compound(std::string_view bytes) {
  Producer out;
  // An unreadable container, like missing summary information below, returns the defaults: no
  // Macintosh edition and no save time.
  if (!Compound::open(bytes)) return out;
  const std::optional<SummaryInfo> info = summary_info(bytes);
  if (!info) return out;
  out.macintosh = info->application.find("Macintosh") != std::string::npos;
  out.saved_ms = info->saved_ms;
  return out;
}

std::vector<std::string> zip_names(const ZipReader& zip) {
  std::vector<std::string> out;
  // The bound counts the entries looked at, not the names returned, so skipped folders use it up
  // too.
  const std::size_t n = std::min(zip.size(), max_zip_names);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string& name = zip.entry(i).name;
    auto located = zip.open_entry(i);
    // Encrypted or unusually compressed entries are still located; only a broken local
    // header or data past the end hides an entry.
    if (!located && located.error().kind == ZipEntryError::Kind::Invalid) continue;
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;
    out.push_back(name);
  }
  return out;
}

std::string part_key(std::string_view name) {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  // Letters outside ASCII and backslashes stay as they are, so "/xl/Workbook.xml" gives
  // "xl/workbook.xml" but "xl\a.xml" keeps its backslash.
  return ascii_lower(name);
}

// Two kinds of result: faults in the structure are collected as problems, while an archive,
// content types part or relationships part that can't be read or parsed ends the run with an error
// text.
Result<std::vector<std::string>, std::string> validate_package(std::string_view bytes) {
  auto zip = open_zip(bytes);
  if (!zip) return Err{"not a zip package: " + zip.error().text};
  const std::vector<std::string> names = zip_names(*zip);
  std::unordered_set<std::string> keys;
  for (const std::string& n : names) keys.insert(part_key(n));
  const std::string ct_key = "[content_types].xml";
  std::vector<std::string> problems;
  std::unordered_set<std::string> defaults;
  // An ordered set, because its entries are walked to report overrides without a part, and the
  // messages should come in a fixed order. `defaults` is only searched.
  std::set<std::string> overrides;
  if (const std::string* ct = find_by_key(names, ct_key)) {
    auto part = read_zip_part(*zip, *ct);
    if (!part) return Err{part.error()};
    auto els = xml_elements(*part);
    if (!els) return Err{"[Content_Types].xml: " + els.error()};
    for (const XmlElement& e : *els) {
      if (e.name == "Default") {
        if (auto ext = attr(e.attrs, "Extension")) defaults.insert(ascii_lower(*ext));
      } else if (e.name == "Override") {
        if (auto pn = attr(e.attrs, "PartName")) overrides.insert(part_key(*pn));
      }
    }
  } else {
    problems.emplace_back("no [Content_Types].xml");
  }
  // Sorting makes the order of the problems independent of the order of entries in the archive.
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& n : sorted) {
    const std::string key = part_key(n);
    if (key == ct_key) continue;
    // Only the last segment is searched for a dot, so one in a folder name is never taken for an
    // extension. Without a slash, rfind gives npos, and npos + 1 is 0, the whole key.
    const std::string_view seg = std::string_view(key).substr(key.rfind('/') + 1);
    const std::size_t dot = seg.rfind('.');
    bool typed = overrides.count(key) > 0;
    // An override for the part itself is enough; the extension matters only without one.
    // "xl/media/image1.png" is typed if there is a Default for "png".
    if (!typed && dot != std::string_view::npos) typed = defaults.count(std::string(seg.substr(dot + 1))) > 0;
    if (!typed) problems.push_back("part " + n + " has no content type");
  }
  for (const std::string& o : overrides)
    if (!keys.count(o)) problems.push_back("content type override for missing part /" + o);
  for (const std::string& n : sorted) {
    const std::string key = part_key(n);
    if (key.size() < 5 || !ends_with(key, ".rels")) continue;
    const std::string_view stem = std::string_view(key).substr(0, key.size() - 5);
    const std::size_t slash = stem.rfind('/');
    // Accepts only files directly inside a folder "_rels". For "xl/_rels/workbook.xml.rels" the
    // stem is "xl/_rels/workbook.xml", the slash is at 8, and the five characters before it are
    // "_rels".
    if (slash == std::string_view::npos || slash < 5 || stem.substr(slash - 5, 5) != "_rels") continue;
    const std::string_view file = stem.substr(slash + 1);
    std::string_view folder = stem.substr(0, slash - 5);
    while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
    // The part the relationships belong to: folder "xl" and file "workbook.xml" give
    // "xl/workbook.xml". For "_rels/.rels" both are empty, since the package itself is the source,
    // and the check for a missing part is skipped.
    const std::string source = folder.empty() ? std::string(file) : std::string(folder) + "/" + std::string(file);
    if (!source.empty() && !keys.count(source)) problems.push_back(n + " describes missing part " + source);
    auto part = read_zip_part(*zip, n);
    if (!part) return Err{part.error()};
    auto els = xml_elements(*part);
    if (!els) return Err{n + ": " + els.error()};
    std::unordered_set<std::string> ids;
    for (const XmlElement& e : *els) {
      if (e.name != "Relationship") continue;
      const std::string id(attr(e.attrs, "Id").value_or(""));
      // A relationship without an Id counts as having the empty one, so two of them are reported
      // as duplicates.
      if (!ids.insert(id).second) problems.push_back(n + ": duplicate relationship id " + id);
      auto mode = attr(e.attrs, "TargetMode");
      // External targets lie outside the package, so no part is expected for them. Their ids have
      // already been checked for duplicates.
      if (mode && ascii_lower(*mode) == "external") continue;
      // A target that is only a location ("#Sheet2!A1", a drawing's link to a cell) names no part.
      if (attr(e.attrs, "Target").value_or("").starts_with('#')) continue;
      const std::string target = resolve_target(folder, attr(e.attrs, "Target").value_or(""));
      // Compared in lower case like the keys, while the message below keeps the target's own
      // spelling.
      if (keys.count(ascii_lower(target))) continue;
      std::string short_type = "?";
      // The last segment of the type, such as "worksheet"; a type without a slash is shown whole.
      if (auto type = attr(e.attrs, "Type")) short_type = std::string(type->substr(type->rfind('/') + 1));
      problems.push_back(n + ": " + id + " (" + short_type + ") targets missing part " + target);
    }
  }
  return problems;
}

}  // namespace quorvane::check
