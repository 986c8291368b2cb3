// The output collector, relationship lists and the text of their package parts.
#include "formats/package/write_out.h"

#include "core/work_budget.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/xml.h"

namespace quorvane::write {
namespace {
constexpr std::string_view xml_decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
}

void Out::part(std::string name, std::optional<std::string_view> content_type, std::string bytes) {
  // The part's text waits for the archive: it is noted against the memory budget, and the writer
  // fails before anything is written once the work is stopped. Each part is a piece of the save,
  // weighed by its text, so that a save of many small parts (tables, PivotTables, charts) looks
  // at the clock as often as one of a few large ones; the writers' loops end once it stopped.
  static_cast<void>(memory_budget::allow(bytes.size()));
  static_cast<void>(work::piece(bytes.size()));
  if (content_type) overrides.emplace_back("/" + name, std::string(*content_type));
  parts.emplace_back(std::move(name), std::move(bytes));
}

void Out::part(std::string name, std::optional<std::string_view> content_type, std::shared_ptr<const std::string> bytes) {
  held[name] = std::move(bytes);
  part(std::move(name), content_type, std::string());
}

void Out::default_type(std::string_view extension, std::string_view content_type) {
  defaults.emplace(std::string(extension), std::string(content_type));
}

std::string Out::content_types_xml() const {
  std::string s(xml_decl);
  s += "<Types xmlns=\"";
  s += names::ns_content_types;
  s += "\">";
  for (const auto& [ext, type] : defaults) {
    s += "<Default Extension=\"" + xml::esc_attr(ext) + "\" ContentType=\"" + xml::esc_attr(type) + "\"/>";
  }
  for (const auto& [name, type] : overrides) {
    s += "<Override PartName=\"" + xml::esc_attr(name) + "\" ContentType=\"" + xml::esc_attr(type) + "\"/>";
  }
  s += "</Types>";
  return s;
}

std::string Rels::push(std::string type, std::string_view target, bool external) {
  std::string id = "rId" + std::to_string(entries_.size() + 1);
  entries_.push_back(Entry{id, std::move(type), std::string(target), external});
  return id;
}

std::string Rels::add(std::string_view short_type, std::string_view target) {
  std::string type;
  if (short_type == "vbaProject") {
    type = names::rel_vba_project;
  } else if (short_type == "core-properties") {
    type = names::rel_core_properties;
  } else {
    type = std::string(names::rel_office) + "/" + std::string(short_type);
  }
  return push(std::move(type), target, false);
}

std::string Rels::add_uri(std::string_view type, std::string_view target) {
  return push(std::string(type), target, false);
}

std::string Rels::add_raw(std::string_view type, std::string_view target, bool external) {
  return push(xml::esc_attr(type), target, external);
}

std::string Rels::add_external(std::string_view short_type, std::string_view target) {
  return push(std::string(names::rel_office) + "/" + std::string(short_type), target, true);
}

std::string Rels::xml() const {
  std::string s(xml_decl);
  s += "<Relationships xmlns=\"";
  s += names::ns_package_rels;
  s += "\">";
  for (const Entry& e : entries_) {
    s += "<Relationship Id=\"" + e.id + "\" Type=\"" + e.type + "\" Target=\"" + xml::esc_attr(e.target) + "\"";
    if (e.external) s += " TargetMode=\"External\"";
    s += "/>";
  }
  s += "</Relationships>";
  return s;
}

}  // namespace quorvane::write
