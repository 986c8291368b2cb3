// Package reading: bounded part reads, relationship parts, content types and part-name rules.
#include "formats/package/package.h"
#include "core/text.h"

#include <algorithm>
#include <unordered_set>

#include "formats/package/read_budget.h"

namespace quorvane {
namespace package {

// Two spellings of one part must give one key here, since the index, the content types and the
// claimed parts are all looked up by it: /XL\Workbook.xml and xl/workbook.xml both become the
// latter. Normalizing a key again changes nothing.
std::string normalize(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size() && (name[i] == '/' || name[i] == '\\')) ++i;
  for (; i < name.size(); ++i) {
    char c = name[i];
    if (c == '\\') c = '/';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    out += c;
  }
  return out;
}

std::pair<std::string, std::string> split_dir(std::string_view name) {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  const std::size_t slash = name.rfind('/');
  if (slash == std::string_view::npos) return {std::string(), std::string(name)};
  return {std::string(name.substr(0, slash)), std::string(name.substr(slash + 1))};
}

std::string rels_part_name(std::string_view name) {
  auto [folder, file] = split_dir(name);
  if (folder.empty()) return "_rels/" + file + ".rels";
  return folder + "/_rels/" + file + ".rels";
}

// Segments are collected as views into base and t, then joined. With base xl/worksheets the target
// ../media/image1.png#x loses its fragment, pops worksheets and gives xl/media/image1.png.
std::string resolve(std::string_view base, std::string_view target) {
  std::string t(target);
  std::replace(t.begin(), t.end(), '\\', '/');
  // Done before segs takes any views, because they point into t and t must not change afterwards.
  if (const std::size_t hash = t.find('#'); hash != std::string::npos) t.resize(hash);
  std::vector<std::string_view> segs;
  auto split_into = [&](std::string_view s, bool walk) {
    std::size_t start = 0;
    while (start <= s.size()) {
      std::size_t slash = s.find('/', start);
      if (slash == std::string_view::npos) slash = s.size();
      const std::string_view seg = s.substr(start, slash - start);
      if (!seg.empty()) {
        if (walk && seg == ".") {
        } else if (walk && seg == "..") {
          if (!segs.empty()) segs.pop_back();
        } else {
          segs.push_back(seg);
        }
      }
      start = slash + 1;
    }
  };
  // A target with a leading slash starts at the package root and ignores base. One that was only a
  // fragment is empty by now and resolves to the base folder itself.
  if (t.empty() || t.front() != '/') split_into(base, false);
  split_into(t, true);
  std::string out;
  for (const auto& s : segs) {
    if (!out.empty()) out += '/';
    out += s;
  }
  return out;
}

// Trace: typed is a, b, c, claimed holds a, and three entries are unnamed. Entry 0 finds a claimed
// and takes b; entry 1 finds b taken and takes c; entry 2 finds c taken and gets none.
std::vector<std::optional<std::string>> parts_by_position(const std::vector<bool>& named,
                                                          std::span<const std::string> typed,
                                                          const std::unordered_set<std::string>& claimed) {
  std::vector<std::optional<std::string>> out(named.size());
  std::vector<bool> free(typed.size());
  for (std::size_t j = 0; j < typed.size(); ++j) free[j] = claimed.count(normalize(typed[j])) == 0;
  std::size_t next = 0;  // the first part that may still be free
  for (std::size_t i = 0; i < named.size(); ++i) {
    if (named[i]) continue;
    // The part at the entry's own position is preferred, so a list in the package's order keeps
    // its pairing even when earlier entries are named.
    std::size_t j = i;
    if (j >= typed.size() || !free[j]) {
      while (next < typed.size() && !free[next]) ++next;
      // next does not have to move back, because a part once not free stays so; the search over
      // all entries is a single pass through typed.
      j = next;
    }
    if (j >= typed.size()) continue;
    free[j] = false;
    out[i] = typed[j];
  }
  return out;
}

}  // namespace package

namespace {

// How large a streamed part may be to be inflated at once: `limit`, or nothing when the part would
// take more than half of what the memory budget has left (it is then read in pieces, as a larger
// one always is).
std::uint64_t whole_allowance(std::uint64_t limit, std::uint64_t declared) {
  // A size over the limit keeps the limit, which by itself rules out reading it at once; under 1
  // MiB the budget is not asked.
  if (declared > limit || declared < (std::uint64_t{1} << 20)) return limit;
  const std::uint64_t budget = memory_budget::limit(), held = memory_budget::in_use();
  // With a budget of 100 MiB and 40 held, 60 are left, so a part declaring 30 MiB may go whole and
  // one of 31 gets 0. The test held < budget comes first because the unsigned difference would
  // wrap.
  return held < budget && declared <= (budget - held) / 2 ? limit : 0;
}

std::string streamed_over_text(std::uint64_t cap) {
  return "the sheet data expands to more than " + std::to_string(cap) + " bytes";
}

}  // namespace

Result<Package, IoError> Package::open(std::string_view bytes, std::uint64_t streamed_cap) {
  auto zip = ZipReader::open(bytes, max_entries);
  if (!zip) {
    const ZipOpenError& e = zip.error();
    if (e.declared) return Err{IoError::too_large(std::to_string(e.declared) + " zip entries")};
    return Err{IoError::zip(e.text)};
  }
  Package p(std::move(*zip));
  // The minimum lets a caller lower the cap but not raise it above 4 GiB.
  p.streamed_cap_ = std::min(streamed_cap, max_streamed);
  p.index_.reserve(p.zip_.size());
  for (std::size_t i = 0; i < p.zip_.size(); ++i) {
    const std::string& name = p.zip_.entry(i).name;
    // emplace leaves an existing key alone, so the first entry of a name keeps its index and later
    // ones are set down in duplicates_ for the warnings.
    if (!p.index_.emplace(package::normalize(name), i).second) p.duplicates_.push_back(name);
  }
  return p;
}

void Package::warn_duplicates(ReadReport& report) const {
  for (const std::string& name : duplicates_)
    report.warn("the package holds more than one entry named " + name + "; the first was read, the others ignored");
}

bool Package::has(std::string_view name) const { return index_.count(package::normalize(name)) != 0; }

std::vector<std::string> Package::entry_names() const {
  std::vector<std::string> out;
  out.reserve(zip_.size());
  for (std::size_t i = 0; i < zip_.size(); ++i) out.push_back(zip_.entry(i).name);
  return out;
}

// Two outcomes have to be told apart: a missing part is a success holding no string, while a
// damaged, oversized or stopped read is an error.
Result<std::optional<std::string>, IoError> Package::read_limited(std::string_view name, std::uint64_t limit) {
  const std::uint64_t cap = std::min(limit, max_part);
  const auto it = index_.find(package::normalize(name));
  if (it == index_.end()) return std::optional<std::string>();
  const std::size_t i = it->second;
  auto data = zip_.open_entry(i);
  if (!data) return Err{IoError::zip(std::string(name) + ": " + data.error().text)};
  const ZipEntry& e = zip_.entry(i);
  // The declared size is refused before anything is inflated; the check on the real size comes
  // below, since a header may state less than the data holds.
  if (e.usize > cap)
    return Err{IoError::too_large(std::string(name) + " expands to " + std::to_string(e.usize) + " bytes")};
  const std::uint64_t remaining = total_ < max_total ? max_total - total_ : 0;
  const std::uint64_t allowed = std::min(cap, remaining);
  // The part is held whole: its room is asked of the memory budget first, and a stopped read
  // inflates nothing more.
  if (read_stopped_now() || ReadBudget::allocate(std::min(e.usize, allowed))) return Err{budget_stop()};
  // One byte more than allowed is requested, so that an overrun shows as a size above allowed and
  // a part of exactly allowed bytes still passes.
  auto bytes = zip_.inflate(i, *data, allowed + 1, max_reserve, read_stopped_now);
  if (!bytes && bytes.error() == ZipReader::stopped_text) return Err{budget_stop()};
  if (!bytes) return Err{IoError::zip(std::string(name) + ": " + bytes.error())};
  if (bytes->size() > allowed) {
    // Tells which limit was hit. With 900 MiB already read, 124 MiB remain, less than a cap of 512
    // MiB, so the package's total is to blame; with remaining at or above the cap it is the
    // part's.
    if (remaining >= cap)
      return Err{IoError::too_large(std::string(name) + " expands to more than " + std::to_string(cap) + " bytes")};
    return Err{IoError::too_large("package expands to more than 1 GB")};
  }
  total_ += bytes->size();
  return std::optional<std::string>(std::move(*bytes));
}

Result<std::optional<PartStream>, IoError> Package::stream(std::string_view name, std::uint64_t limit) {
  const std::uint64_t cap = std::min(limit, max_part);
  const auto it = index_.find(package::normalize(name));
  if (it == index_.end()) return std::optional<PartStream>();
  const std::size_t i = it->second;
  auto data = zip_.open_entry(i);
  if (!data) return Err{IoError::zip(std::string(name) + ": " + data.error().text)};
  const ZipEntry& e = zip_.entry(i);
  if (e.usize > cap)
    return Err{IoError::too_large(std::string(name) + " expands to " + std::to_string(e.usize) + " bytes")};
  // total_ grows when a stream finishes, not while it is read, so remaining is a snapshot and does
  // not count streams still open.
  const std::uint64_t remaining = total_ < max_total ? max_total - total_ : 0;
  ZipEntryStream zs = zip_.stream(i, *data);
  // Within its limits and the memory budget's room a part of moderate size is inflated whole (see
  // ZipEntryStream::allow_whole); a larger one stays in pieces, so that a huge sheet is never held whole beside its cells.
  zs.allow_whole(whole_allowance(std::min({cap, remaining, max_whole_stream}), e.usize));
  return std::optional<PartStream>(
      PartStream(*this, std::string(name), std::move(zs), cap, remaining, PartStream::Budget::Whole));
}

Result<std::optional<PartStream>, IoError> Package::stream_items(std::string_view name) {
  // The same cap serves for the part and for all streams of items together, so remaining equals
  // cap until a first such part is finished.
  const std::uint64_t cap = streamed_cap_;
  const auto it = index_.find(package::normalize(name));
  if (it == index_.end()) return std::optional<PartStream>();
  const std::size_t i = it->second;
  auto data = zip_.open_entry(i);
  if (!data) return Err{IoError::zip(std::string(name) + ": " + data.error().text)};
  const ZipEntry& e = zip_.entry(i);
  if (e.usize > cap)
    return Err{IoError::too_large(std::string(name) + " expands to " + std::to_string(e.usize) + " bytes")};
  const std::uint64_t remaining = streamed_ < cap ? cap - streamed_ : 0;
  ZipEntryStream zs = zip_.stream(i, *data);
  zs.allow_whole(whole_allowance(std::min({cap, remaining, max_whole_stream}), e.usize));
  return std::optional<PartStream>(
      PartStream(*this, std::string(name), std::move(zs), cap, remaining, PartStream::Budget::Items));
}

Result<void, IoError> Package::check_budget(std::span<const std::string> names) const {
  std::vector<std::size_t> parts;
  std::uint64_t declared = streamed_;
  for (const std::string& name : names) {
    const auto it = index_.find(package::normalize(name));
    if (it == index_.end() || std::find(parts.begin(), parts.end(), it->second) != parts.end()) continue;
    parts.push_back(it->second);
    // Clamped to one over the cap: that is enough to push the sum past it, and sums of huge
    // declared sizes cannot overflow. With a cap of 100 a part declaring 500 adds 101.
    declared += std::min(zip_.entry(it->second).usize, streamed_cap_ + 1);
  }
  if (declared <= streamed_cap_) return {};
  std::uint64_t actual = streamed_;
  std::string scratch;
  scratch.reserve(256 * 1024);
  for (const std::size_t i : parts) {
    const ZipEntry& e = zip_.entry(i);
    auto data = zip_.open_entry(i);
    // Such a part is refused by its own read before it inflates, so it takes nothing from the
    // shared budget.
    if (!data || e.usize > streamed_cap_) continue;
    ZipEntryStream zs = zip_.stream(i, *data);
    bool ok = true;
    for (;;) {
      if (read_stopped_now()) return Err{budget_stop()};
      scratch.clear();
      auto got = zs.read(scratch, 256 * 1024);
      // A part larger than it declares fails by itself, and maybe first: leave it all to the reads.
      if (zs.produced() > e.usize) return {};
      if (!got) {
        ok = false;  // damaged: its read fails without counting
        break;
      }
      if (*got == 0) break;
      if (actual + zs.produced() > streamed_cap_) return Err{IoError::too_large(streamed_over_text(streamed_cap_))};
    }
    // Counted at the end of the part, so one that proved damaged halfway adds nothing; actual then
    // matches what finish() would put into streamed_.
    if (ok) actual += zs.produced();
  }
  return {};
}

PartStream::PartStream(Package& pkg, std::string name, ZipEntryStream zs, std::uint64_t cap, std::uint64_t remaining,
                       Budget budget)
    : pkg_(&pkg), name_(std::move(name)), zs_(std::move(zs)), cap_(cap), remaining_(remaining),
      allowed_(std::min(cap, remaining)), budget_(budget) {}

// The error is kept in error_, so later calls to more(), drain() and finish() return it and do not
// read on.
Result<bool, IoError> PartStream::fail_with(std::string text) {
  error_ = IoError::zip(name_ + ": " + text);
  return Err{*error_};
}

Result<bool, IoError> PartStream::more(std::string& out, std::size_t want) {
  if (error_) return Err{*error_};
  // A piece is large enough that the clock is read for each one.
  if (read_stopped_now()) return Err{budget_stop()};
  std::size_t appended = 0;
  while (appended < want) {
    const std::size_t at = out.size();
    auto got = zs_.read(out, want - appended);
    if (!got) return fail_with(got.error());
    if (*got == 0) break;
    appended += *got;
    if (zs_.produced() > allowed_ || zs_.produced() > zs_.entry().usize) {
      // Past the cap, or past the size the directory declares: the part fails either way, and how
      // it fails is settled without keeping or parsing any more of it.
      out.resize(at);
      // Past the declared size but within the cap, a stream of items stops here; a whole read goes
      // on in drain(), where passing the cap decides the message before the size mismatch does.
      if (budget_ == Budget::Items && zs_.produced() <= allowed_) return Err{past_declared_size()};
      auto r = drain();
      if (!r) return Err{std::move(r).error()};
      return fail_with("invalid Zip archive: entry size does not match its header");
    }
  }
  // A short last piece still gives true; the next call then appends nothing and gives false.
  return appended != 0;
}

Result<void, IoError> PartStream::drain() {
  if (error_) return Err{*error_};
  std::string scratch;
  for (;;) {
    if (zs_.produced() > allowed_) {
      if (remaining_ >= cap_)
        error_ = IoError::too_large(name_ + " expands to more than " + std::to_string(cap_) + " bytes");
      else if (budget_ == Budget::Items)
        error_ = IoError::too_large(streamed_over_text(cap_));
      else
        error_ = IoError::too_large("package expands to more than 1 GB");
      return Err{*error_};
    }
    if (budget_ == Budget::Items && zs_.produced() > zs_.entry().usize) return Err{past_declared_size()};
    if (read_stopped_now()) return Err{budget_stop()};
    scratch.clear();
    auto got = zs_.read(scratch, 256 * 1024);
    if (!got) {
      (void)fail_with(got.error());
      return Err{*error_};
    }
    if (*got == 0) return {};
  }
}

IoError PartStream::past_declared_size() {
  error_ = IoError::too_large(name_ + " expands to more than " + std::to_string(zs_.entry().usize) + " bytes");
  return *error_;
}

Result<void, IoError> PartStream::finish() {
  // A second call must not add the part to the budget again.
  if (counted_) return {};
  if (auto r = drain(); !r) return r;
  // produced() covers what more() handed out and what drain() threw away, so the total is the same
  // however much the reader used; a failed part is not added.
  counted_ = true;
  (budget_ == Budget::Items ? pkg_->streamed_ : pkg_->total_) += zs_.produced();
  return {};
}

Result<std::optional<El>, IoError> Package::read_xml(std::string_view name) { return read_xml(name, {}); }

Result<std::optional<El>, IoError> Package::read_xml(std::string_view name, std::span<const std::string_view> skip) {
  auto bytes = read_limited(name, max_part);
  if (!bytes) return Err{std::move(bytes).error()};
  if (!*bytes) return std::optional<El>();
  auto tree = xml::parse(**bytes, skip);
  if (!tree) {
    IoError e = std::move(tree).error();
    if (e.kind == IoError::Xml) e.detail = std::string(name) + ": " + e.detail;
    return Err{std::move(e)};
  }
  return std::optional<El>(std::move(*tree));
}

Result<std::vector<Rel>, IoError> Package::rels(std::string_view name, ReadReport& report) {
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  // Targets are relative to the folder of the source part, not to the _rels folder the
  // relationships lie in.
  const auto [folder, file] = package::split_dir(name);
  const std::string part = package::rels_part_name(name);
  auto bytes = read_limited(part, max_part);
  if (!bytes) return Err{std::move(bytes).error()};
  std::vector<Rel> out;
  if (!*bytes) return out;
  auto tree = xml::parse(**bytes);
  if (!tree) {
    // Every part these relationships lead to is lost; say so instead of staying silent.
    report.warn("skipped " + part + ": " + IoError::xml(part + ": " + tree.error().detail).text());
    return out;
  }
  // Every reader takes the first relationship of an id: a later one of the same id leads nowhere,
  // and the part it names is lost. One warning per relationships part says so.
  std::unordered_set<std::string_view> ids;
  bool warned = false;
  for (const El& r : tree->kids("Relationship")) {
    const auto id = r.attr("Id");
    const auto target = r.attr("Target");
    if (!id || !target) continue;
    // Warned once, but a repeated id is still added to the result below, after the first; a lookup
    // from the front meets the first.
    if (!ids.insert(*id).second && !warned) {
      warned = true;
      report.warn(part + " gives the relationship id " + std::string(*id) +
                  " to more than one part; only the first was read, and what the others lead to was dropped");
    }
    Rel rel;
    rel.id = std::string(*id);
    if (const auto type = r.attr("Type")) {
      // A type ending in /relationships/chartsheet gives chartsheet; without a slash the whole
      // type is kept, and without a Type the kind stays empty.
      const std::size_t slash = type->rfind('/');
      rel.kind = std::string(slash == std::string_view::npos ? *type : type->substr(slash + 1));
    }
    const auto mode = r.attr("TargetMode");
    if (iequals_ascii(mode.value_or(""), "external")) {
      rel.external = true;
      // External targets are kept as written: resolving would cut off a fragment and collapse the
      // double slash of a URL as if it were a part name.
      rel.target = std::string(*target);
    } else {
      rel.target = package::resolve(folder, *target);
    }
    out.push_back(std::move(rel));
  }
  return out;
}

namespace {

// A name as the package's parts are named: "/" between folders, no leading "/"; letter case kept.
std::string part_name_of(std::string_view name) {
  while (!name.empty() && (name.front() == '/' || name.front() == '\\')) name.remove_prefix(1);
  std::string out(name);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace

ContentTypes ContentTypes::from_xml(const El& root) {
  ContentTypes ct;
  for (const El& c : root.children) {
    if (c.name == "Override") {
      const auto part = c.attr("PartName");
      const auto type = c.attr("ContentType");
      // The order list grows only when the map took the entry, so both hold the same parts and the
      // first Override of a part wins.
      if (part && type && ct.overrides_.emplace(package::normalize(*part), std::string(*type)).second)
        ct.override_order_.emplace_back(part_name_of(*part), std::string(*type));
    } else if (c.name == "Default") {
      const auto ext = c.attr("Extension");
      const auto type = c.attr("ContentType");
      // Keys are lower-cased like those of() cuts from a part name, so an Extension of PNG serves
      // image1.png.
      if (ext && type) ct.defaults_.emplace(package::normalize(*ext), std::string(*type));
    }
  }
  return ct;
}

std::vector<std::string> ContentTypes::parts_of(std::string_view type,
                                                std::span<const std::string> entry_names) const {
  std::vector<std::string> out;
  std::unordered_set<std::string> listed;
  for (const auto& [name, t] : override_order_)
    if (iequals_ascii(t, type) && listed.insert(package::normalize(name)).second) out.push_back(name);
  for (const std::string& name : entry_names) {
    if (name.empty() || name.back() == '/' || name.back() == '\\') continue;
    const std::string key = package::normalize(name);
    // An entry with an Override is settled by it, whatever its extension's Default says; those of
    // the wanted type were listed in the first loop.
    if (listed.count(key) || overrides_.count(key)) continue;
    const auto t = of(key);
    if (t && iequals_ascii(*t, type) && listed.insert(key).second) out.push_back(part_name_of(name));
  }
  return out;
}

std::optional<std::string> ContentTypes::of(std::string_view part_name) const {
  const std::string key = package::normalize(part_name);
  if (const auto it = overrides_.find(key); it != overrides_.end()) return it->second;
  const std::size_t slash = key.rfind('/');
  const std::size_t dot = key.rfind('.');
  // The dot must lie in the file name: xl.d/file has none there and gets no type, while
  // _rels/.rels has the extension rels.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  if (const auto it = defaults_.find(key.substr(dot + 1)); it != defaults_.end()) return it->second;
  return std::nullopt;
}

}  // namespace quorvane
