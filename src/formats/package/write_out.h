// Out, the parts of one save with their content types, and Rels, the relationships of one part.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// In namespace write: the name Out is taken in the enclosing namespace by the number formatter.
namespace quorvane::write {

// The package side of the output collector; the workbook writer adds its own shared state.
struct Out {
  std::vector<std::pair<std::string, std::string>> parts;      // (name without "/", bytes)
  std::vector<std::pair<std::string, std::string>> overrides;  // ("/" + name, content type)
  std::map<std::string, std::string> defaults;                 // extension -> content type

  void part(std::string name, std::optional<std::string_view> content_type, std::string bytes);
  // A part whose bytes are held elsewhere (a part kept as read): written from there, not copied.
  void part(std::string name, std::optional<std::string_view> content_type, std::shared_ptr<const std::string> bytes);
  std::map<std::string, std::shared_ptr<const std::string>> held;  // by name; their `parts` entry holds no bytes
  // The first registration of an extension wins.
  void default_type(std::string_view extension, std::string_view content_type);
  // The text of "[Content_Types].xml".
  std::string content_types_xml() const;
};

// Ids are "rId" and the position from 1, fixed when an entry is added.
class Rels {
 public:
  struct Entry {
    std::string id;
    std::string type;  // as written; escaped already when it came through add_raw
    std::string target;
    bool external = false;
  };

  // "vbaProject" and "core-properties" have their own types; any other short name is appended
  // to the officeDocument relationships namespace.
  std::string add(std::string_view short_type, std::string_view target);
  std::string add_uri(std::string_view type, std::string_view target);
  std::string add_raw(std::string_view type, std::string_view target, bool external);
  std::string add_external(std::string_view short_type, std::string_view target);

  const std::vector<Entry>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  std::string xml() const;

 private:
  std::string push(std::string type, std::string_view target, bool external);
  std::vector<Entry> entries_;
};

}  // namespace quorvane::write
