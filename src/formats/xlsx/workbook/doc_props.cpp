// The core properties part on writing: the model's properties over the part as read.
#include "formats/xlsx/workbook/doc_props.h"

#include <array>

#include "formats/package/ooxml_names.h"
#include "formats/package/xml.h"
#include "formats/package/xml_splice.h"

namespace quorvane::doc_props {
namespace {

constexpr std::string_view decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// One property the model holds: its element (local name, the prefix a new one is written with and
// that prefix's namespace) and its value.
struct Held {
  std::string_view local;
  std::string_view prefix;
  std::string_view ns;
  const std::string& value;
};

std::array<Held, 5> held(const DocProps& p) {
  return {{{"title", "dc", names::ns_dc, p.title},
           {"subject", "dc", names::ns_dc, p.subject},
           {"creator", "dc", names::ns_dc, p.author},
           {"keywords", "cp", names::ns_core_properties, p.keywords},
           {"description", "dc", names::ns_dc, p.description}}};
}

std::optional<std::string> merged(const DocProps& props, std::string_view as_read) {
  const auto spans = xml::Spans::parse(as_read);
  if (!spans || spans->at(spans->root()).local() != "coreProperties") return std::nullopt;
  xml::Splice splice(*spans);
  for (const Held& h : held(props)) {
    const auto found = spans->child(spans->root(), h.local);
    if (found && h.value.empty()) splice.remove(*found);
    else if (found && spans->text_of(*found) != h.value) splice.replace_inner(*found, xml::esc(h.value));
    // A new element declares its prefix itself: the root as read may bind it otherwise or not at all.
    else if (!found && !h.value.empty())
      splice.insert(spans->root(), {}, h.local,
                    "<" + std::string(h.prefix) + ":" + std::string(h.local) + " xmlns:" + std::string(h.prefix) +
                        "=\"" + std::string(h.ns) + "\">" + xml::esc(h.value) + "</" + std::string(h.prefix) + ":" +
                        std::string(h.local) + ">");
  }
  return splice.result();
}

}  // namespace

std::string core_xml(const DocProps& p) {
  std::string s(decl);
  s += "<cp:coreProperties xmlns:cp=\"" + std::string(names::ns_core_properties) + "\" xmlns:dc=\"" +
       std::string(names::ns_dc) + "\" xmlns:dcterms=\"" + std::string(names::ns_dcterms) + "\" xmlns:dcmitype=\"" +
       std::string(names::ns_dcmitype) + "\" xmlns:xsi=\"" + std::string(names::ns_xsi) + "\">";
  for (const Held& h : held(p))
    if (!h.value.empty())
      s += "<" + std::string(h.prefix) + ":" + std::string(h.local) + ">" + xml::esc(h.value) + "</" +
           std::string(h.prefix) + ":" + std::string(h.local) + ">";
  s += "</cp:coreProperties>";
  return s;
}

std::string core_xml(const Workbook& book) {
  const auto kept = book.kept_props.against(book.props);
  if (kept.holds) return *kept.markup;
  if (kept)
    if (auto text = merged(book.props, *kept.markup)) return std::move(*text);
  return core_xml(book.props);
}

}  // namespace quorvane::doc_props
