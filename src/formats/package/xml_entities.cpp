// Entities in XML kept as written: the prolog read to its end, and references to entities a saved
// part could not declare.
#include "formats/package/xml_entities.h"

#include <cstring>

#include "core/text.h"
#include "formats/package/xml.h"
#include "formats/package/xml_reader.h"

namespace quorvane::xml {
namespace {

constexpr std::string_view predefined[] = {"lt", "gt", "amp", "quot", "apos"};

bool foreign_name(std::string_view name) {
  if (name.empty() || name.front() == '#') return false;
  for (const std::string_view p : predefined)
    if (name == p) return false;
  return true;
}

// The next "&name;" at or after `from` in markup-free text or an attribute value: its position and
// name; a "&" not closed by ";" before "<", "&" or a quote is no reference.
struct Found {
  std::size_t at = std::string_view::npos;
  std::string_view name;
};
Found next_ref(std::string_view s, std::size_t from) {
  while (from < s.size()) {
    const void* p = std::memchr(s.data() + from, '&', s.size() - from);
    if (!p) break;
    const std::size_t amp = static_cast<std::size_t>(static_cast<const char*>(p) - s.data());
    std::size_t j = amp + 1;
    while (j < s.size() && s[j] != ';' && s[j] != '<' && s[j] != '&' && s[j] != '"' && s[j] != '\'' &&
           !is_xml_space(s[j]))
      ++j;
    if (j < s.size() && s[j] == ';') return Found{amp, s.substr(amp + 1, j - amp - 1)};
    from = amp + 1;
  }
  return {};
}

// Whether a raw scan finds a reference that could be foreign; most texts have none and need no
// tokenizing at all.
bool maybe_foreign(std::string_view text) {
  for (Found f = next_ref(text, 0); f.at != std::string_view::npos; f = next_ref(text, f.at + 1))
    if (foreign_name(f.name)) return true;
  return false;
}

// Calls `on(position, name)` for each foreign reference outside comments, CDATA, processing
// instructions and the document type declaration, in document order, until it answers false.
template <class On>
void each_foreign(std::string_view text, On&& on) {
  if (!maybe_foreign(text)) return;
  Reader reader(text);
  for (;;) {
    const Event e = reader.next();
    switch (e.kind) {
      case Tok::Eof: return;
      case Tok::Error:
        // A repeated attribute ends its tag and the scan goes on; anything else ends the text.
        if (reader.pos() >= text.size()) return;
        [[fallthrough]];
      case Tok::Start:
      case Tok::Empty:
      case Tok::End: {
        for (Found f = next_ref(e.raw, 0); f.at != std::string_view::npos; f = next_ref(e.raw, f.at + 1))
          if (foreign_name(f.name) && !on(e.offset + f.at, f.name)) return;
        break;
      }
      case Tok::Ref:
        if (foreign_name(e.name) && e.name.find_first_of(" \t\r\n") == std::string_view::npos &&
            !on(e.offset, e.name))
          return;
        break;
      default: break;
    }
  }
}

}  // namespace

Prolog read_prolog(std::string_view text) {
  Reader reader(text);
  for (;;) {
    const Event e = reader.next();
    switch (e.kind) {
      case Tok::Decl:
      case Tok::Pi:
      case Tok::Comment: continue;
      case Tok::Text:
        if (trim(e.raw).empty()) continue;
        return Prolog::NotXml;
      case Tok::Doctype: {
        // Past the root element's name, anything at all declares or points somewhere.
        const std::string_view body = trim(e.body);
        return body.find_first_of(" \t\r\n[") == std::string_view::npos ? Prolog::Plain : Prolog::Declares;
      }
      case Tok::Start:
      case Tok::Empty: return Prolog::Plain;
      case Tok::Error: {
        // A declaration left open to the end of the part is no harmless one either.
        const std::string_view rest = e.raw;
        return rest.size() >= 9 && iequals_ascii(rest.substr(0, 9), "<!DOCTYPE") ? Prolog::Declares : Prolog::NotXml;
      }
      default: return Prolog::NotXml;
    }
  }
}

std::optional<std::string> foreign_entity(std::string_view text) {
  std::optional<std::string> out;
  each_foreign(text, [&](std::size_t, std::string_view name) {
    // Callers name it in a message (entity_ref), which shows no more than this of it.
    out = std::string(name.substr(0, 256));
    return false;
  });
  return out;
}

std::string plain_entities(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  each_foreign(text, [&](std::size_t at, std::string_view) {
    if (out.empty()) out.reserve(text.size() + 16);
    out.append(text.substr(copied, at + 1 - copied));
    out += "amp;";
    copied = at + 1;
    return true;
  });
  if (copied == 0) return std::string(text);
  out.append(text.substr(copied));
  return out;
}

namespace {
constinit thread_local ForeignRefs* noting = nullptr;
}  // namespace

ForeignRefs::ForeignRefs() : prev_(noting) { noting = this; }
ForeignRefs::~ForeignRefs() { noting = prev_; }

void ForeignRefs::note(std::string_view name) {
  if (!noting || noting->first_) return;
  // As foreign_entity reads references: a name holding white space is no reference.
  if (!foreign_name(name) || name.find_first_of(" \t\r\n") != std::string_view::npos) return;
  noting->first_ = std::string(name.substr(0, 256));
}

void ForeignRefs::note_in_value(std::string_view raw) {
  if (!noting || noting->first_) return;
  for (Found f = next_ref(raw, 0); f.at != std::string_view::npos; f = next_ref(raw, f.at + 1))
    if (foreign_name(f.name)) {
      noting->first_ = std::string(f.name.substr(0, 256));
      return;
    }
}

std::string entity_ref(std::string_view name) {
  // A name may run to megabytes in a hostile part; the message shows its start.
  constexpr std::size_t shown = 64;
  if (name.size() <= shown) return "&" + std::string(name) + ";";
  std::size_t cut = shown;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return "&" + std::string(name.substr(0, cut)) + "\u2026;";
}

}  // namespace quorvane::xml
