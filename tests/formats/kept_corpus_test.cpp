// Real files: every part of a package that opens is still present after a save, modelled or kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "common/corpus.h"
#include "formats/package/package.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "test_files.h"

namespace quorvane {
namespace {

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool is_package(const std::filesystem::path& p) {
  const std::string ext = lower(p.extension().string());
  return ext == ".xlsx" || ext == ".xlsm" || ext == ".xltx" || ext == ".xltm";
}

// Every part of a package with its bytes and the kind of the first relationship reaching it
// (empty for a part that no relationship reaches).
struct Contents {
  std::map<std::string, std::string> bytes;  // normalised name -> bytes
  std::map<std::string, std::string> kind;   // normalised name -> lower-case kind
  std::map<std::string, std::string> parent; // normalised name -> the part whose relationship reaches it
  std::map<std::string, std::size_t> per_kind;
};

std::optional<Contents> contents(const std::string& data) {
  auto pkg = Package::open(data);
  if (!pkg) return std::nullopt;
  Contents c;
  ReadReport quiet;
  std::vector<std::string> names = pkg->entry_names();
  for (const std::string& name : names) {
    if (name.empty() || name.back() == '/') continue;
    auto b = pkg->read(name);
    if (b && *b) c.bytes.emplace(package::normalize(name), std::move(**b));
  }
  // Relationship parts: "_rels/.rels" for the package, "{folder}/_rels/{file}.rels" for a part.
  for (const std::string& name : names) {
    const std::string n = package::normalize(name);
    const std::size_t at = n.rfind("_rels/");
    if (at == std::string::npos || !n.ends_with(".rels") || (at > 0 && n[at - 1] != '/')) continue;
    const std::string source = n.substr(0, at) + n.substr(at + 6, n.size() - at - 6 - 5);
    auto rels = pkg->rels(source == "" ? std::string_view() : std::string_view(source), quiet);
    if (!rels) continue;
    for (const Rel& r : *rels)
      if (!r.external && c.kind.emplace(package::normalize(r.target), lower(r.kind)).second)
        c.parent.emplace(package::normalize(r.target), source);
  }
  for (const auto& [name, k] : c.kind)
    if (c.bytes.contains(name)) ++c.per_kind[k];
  return c;
}

// Parts the writer makes afresh from the model, under its own names: present when the saved
// package has at least as many parts of the kind.
const std::set<std::string> regenerated = {
    "officedocument", "worksheet", "styles", "theme", "sharedstrings", "core-properties", "extended-properties",
    "comments", "vmldrawing", "threadedcomment", "person", "table", "sheetmetadata", "vbaproject",
    "featurepropertybag", "drawing", "image", "chart", "chartex", "chartstyle", "chartcolorstyle",
    "pivottable", "pivotcachedefinition", "pivotcacherecords", "rdrichvalue", "rdrichvaluestructure",
    "rdrichvaluetypes", "richvaluerel", "rdrichvaluewebimage", "rdarray", "rdsupportingpropertybag",
    "rdsupportingpropertybagstructure",
};

// Kinds that no reader holds yet, so a save loses them; listed here so the loss stays visible
// and any other loss fails the test.
const std::set<std::string> known_unmodelled = {
    "",                                                         // parts no relationship reaches
    "calcchain",                                                // recalculated; never written
    "chartsheet", "dialogsheet", "xlmacrosheet",                // sheet kinds the reader skips
    "drawing", "chart", "chartex", "chartstyle", "chartcolorstyle", "chartusershapes", "image",  // drawings
    "pivottable", "pivotcachedefinition", "pivotcacherecords",  // pivot tables
    "slicer", "slicercache", "timeline", "timelinecache",       // slicers and timelines
    "powerpivotdata",                                           // data model
    "thumbnail",                                                // package thumbnail picture
    "revisionheaders", "revisionlog", "usernames",              // shared-workbook revision history
    "themeoverride", "hdphoto",                                 // parts of charts and drawings
    "vmldrawing",           // VML of header and footer pictures
    "vbaproject",           // macros of a file named .xlsx, which saves as .xlsx
    "sheetmetadata", "workbookmetadata",  // cell metadata other than dynamic arrays and cell pictures
    "rdrichvalue", "rdrichvaluestructure", "rdrichvaluetypes", "richvaluerel",  // rich values other than pictures
    "xmlmaps", "tablesinglecells",        // XML maps and their single-cell tables
    "customproperty",                     // sheet custom properties
    "classificationlabels",               // sensitivity labels of the document
    "origin", "signature",                // digital signatures, void after any save
    "querytable<-table",                  // query tables of tables: the table part is written afresh
    "customxml<-package",                 // custom XML related from the package instead of the workbook
};

// Kinds that keeping copies, but drops with a warning when their closure cannot be kept (it
// reaches a part the writer makes itself, a part is missing, …).
const std::set<std::string> kept_kinds = {
    "custom-properties", "extensibility", "webextensiontaskpanes", "webextension", "customxml", "customxmlprops",
    "connections", "externallink", "externallinkpath", "querytable", "oleobject", "package", "ctrlprop", "control",
    "activexcontrolbinary", "printersettings",
};

bool warned_drop(const std::vector<std::string>& warnings) {
  return std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
    return w.find(" was dropped: ") != std::string::npos || w.find(" were dropped: ") != std::string::npos ||
           w.find("could not be read and were dropped") != std::string::npos ||
           w.find("unmodelled content was dropped") != std::string::npos || w.find("is not kept on save") != std::string::npos;
  });
}

TEST(KeptCorpus, EveryPartOfAnOpenedPackageSurvivesASave) {
  const std::filesystem::path root = QV_CORPUS_DIR;
  if (!std::filesystem::exists(root)) QV_CORPUS_MISSING("no corpus");
  std::vector<std::filesystem::path> files;
  const char* only = std::getenv("QV_CORPUS_ONLY");
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file() && is_package(e.path()) && e.path().string().find(only ? only : "") != std::string::npos)
      files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::map<std::string, std::size_t> lost_by_kind;
  std::size_t checked = 0;
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const std::string bytes = test::read_file(path.string());
    auto first = read_xlsx(bytes);
    if (!first) continue;
    if (std::getenv("QV_CORPUS_VERBOSE"))
      for (const std::string& w : first->second.warnings())
        if (w.find(" dropped") != std::string::npos || w.find(" kept") != std::string::npos)
          std::fprintf(stderr, "%s: %s\n", path.c_str(), w.c_str());
    auto saved = write_xlsx(first->first, XlsxKind::from_path(path.string()));
    ASSERT_TRUE(saved) << saved.error().text();
    const auto before = contents(bytes);
    const auto after = contents(*saved);
    ASSERT_TRUE(before && after);
    ++checked;
    std::set<std::string> out_bytes;
    for (const auto& [n, b] : after->bytes) out_bytes.insert(b);
    // Each part of the original that the saved package lacks, by name and by bytes, and that the
    // writer did not make afresh under its own names, must be a known loss.
    std::map<std::string, std::string> missing;  // name -> kind
    for (const auto& [name, data] : before->bytes) {
      if (name == "[content_types].xml" || name.ends_with(".rels")) continue;
      if (after->bytes.contains(name) || out_bytes.contains(data)) continue;
      const auto k = before->kind.find(name);
      const std::string kind = k == before->kind.end() ? std::string() : k->second;
      if (regenerated.contains(kind)) {
        const auto a = after->per_kind.find(kind);
        if (a != after->per_kind.end() && a->second >= before->per_kind.at(kind)) continue;
      }
      missing.emplace(name, kind);
    }
    std::set<std::string> lost;
    auto label_of = [&](const std::string& name, const std::string& kind) {
      const auto p = before->parent.find(name);
      const std::string from = p == before->parent.end() ? std::string() : p->second;
      const auto pk = before->kind.find(from);
      if (from.empty()) return kind + "<-package";
      return kind + "<-" + (pk == before->kind.end() ? std::string() : pk->second);
    };
    for (const auto& [name, kind] : missing) {
      if (kept_kinds.contains(kind) && warned_drop(first->second.warnings())) {
        ++lost_by_kind[kind + " (dropped with a warning)"];
        lost.insert(name);
      } else if (known_unmodelled.contains(kind) || known_unmodelled.contains(label_of(name, kind))) {
        ++lost_by_kind[kind.empty() ? "(no relationship reaches it)" : label_of(name, kind)];
        lost.insert(name);
      }
    }
    // A part reached only through a lost part goes with it.
    for (bool more = true; more;) {
      more = false;
      for (const auto& [name, kind] : missing) {
        const auto p = before->parent.find(name);
        if (lost.contains(name) || p == before->parent.end() || !lost.contains(p->second)) continue;
        ++lost_by_kind["(reached through a lost part)"];
        lost.insert(name);
        more = true;
      }
    }
    for (const auto& [name, kind] : missing)
      if (!lost.contains(name)) ADD_FAILURE() << "lost " << name << " (" << label_of(name, kind) << ")";
  }
  std::string summary = "parts still lost on save, by kind:";
  for (const auto& [k, n] : lost_by_kind) summary += " " + k + "=" + std::to_string(n);
  std::fprintf(stderr, "%s (%zu packages checked)\n", summary.c_str(), checked);
  EXPECT_GT(checked, 0u);
}

}  // namespace
}  // namespace quorvane
