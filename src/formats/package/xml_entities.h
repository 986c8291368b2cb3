// Entities in XML kept as written: whether a part declares any, which references name an entity
// that is not one of the five every reader knows, and how such a reference becomes plain text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::xml {

// What the prolog of a part says about entities. The prolog is read to its end, however long its
// comments, processing instructions and spaces are. `text` is UTF-8 (`to_utf8`).
enum class Prolog {
  NotXml,    // the bytes do not begin as an XML document (a picture, a binary part)
  Plain,     // XML without a document type declaration, or with a bare one
  Declares,  // a <!DOCTYPE> with an internal subset or an outside definition (SYSTEM, PUBLIC)
};
Prolog read_prolog(std::string_view text);

// The name of the first reference in the text (character data or attribute values; comments,
// CDATA, processing instructions and the document type declaration do not count) to an entity
// other than "lt", "gt", "amp", "quot" and "apos"; character references are not entities. None
// when there is no such reference; a name of more than 256 bytes is given by its first 256, which is
// all a message shows of it. `text` is UTF-8.
std::optional<std::string> foreign_entity(std::string_view text);

// The text with every reference `foreign_entity` would find turned into the characters it is
// written with ("&e;" becomes "&amp;e;"), which is what readers here take it for; the text itself
// when it has none.
std::string plain_entities(std::string_view text);

// While alive, notes the first reference to an entity other than the five that a tree read on
// this thread keeps as written, in a text or an attribute value: a reader whose markup is written
// again from its tree (shared strings, styles) learns that its part used an entity a saved part
// cannot declare, whose reference the save writes as the text it was read as. Scopes nest; the
// innermost notes.
class ForeignRefs {
 public:
  ForeignRefs();
  ~ForeignRefs();
  ForeignRefs(const ForeignRefs&) = delete;
  ForeignRefs& operator=(const ForeignRefs&) = delete;

  // The first name noted (as foreign_entity gives it), if any.
  const std::optional<std::string>& first() const { return first_; }
  // A reference kept as written: noted when a scope is alive and it names an entity.
  static void note(std::string_view name);
  // An attribute value kept raw: its first foreign reference is noted.
  static void note_in_value(std::string_view raw);

 private:
  ForeignRefs* prev_;
  std::optional<std::string> first_;
};

// "&name;" for a message; a name past 64 bytes is shown by its start and "…".
std::string entity_ref(std::string_view name);

}  // namespace quorvane::xml
