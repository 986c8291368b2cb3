// Conditional-format rules as the file wrote them: the rule elements and the extension rules
// linked to them (a data bar's solid fill and negative colours, an icon set of another kind), and
// the extension rules the model cannot hold, kept to be written back.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/xlsx/sheets/sheet_text.h"
#include "model/features/cond_format.h"
#include "model/kept_content/content.h"
#include "model/style.h"

namespace quorvane::cf_kept {

// The extension rules of one worksheet's extension list.
class ExtensionRules {
 public:
  explicit ExtensionRules(const SheetText* text);
  // The rule the id names, made self-contained; taken once, so that what is left is unlinked.
  std::optional<std::string> take(std::string_view id);
  // The rules no rule element took, each as a conditionalFormatting element of its own; taken
  // once, moved out rather than copied (a rule's text may be long).
  std::vector<std::string> take_lone();
  bool any() const { return !rules_.empty(); }

 private:
  struct Rule {
    std::string id;
    std::string text;   // the cfRule, self-contained
    std::string lone;   // the cfRule alone in its conditionalFormatting element, with its sqref
    bool taken = false;
  };
  std::vector<Rule> rules_;
  // The rules of each id in document order, made at the first take: a sheet may link hundreds of
  // thousands of rules, each looked up once.
  std::unordered_map<std::string_view, std::vector<std::size_t>> by_id_;
  bool indexed_ = false;
};

// The rule elements of one conditionalFormatting element as written (self-contained within the
// worksheet's namespace declarations), in document order.
std::vector<std::string> rule_texts(std::string_view element, const SheetText* text);

// The kept item of a rule read from `xml`, its extension rule taken from `ext` through the id in it.
Kept<CfSnapshot, CfMarkup> kept_rule(const CondFormat& read, std::string xml, ExtensionRules& ext);

// What one save writes of a sheet's rules: the rule elements and the extension list entry.
struct Written {
  std::string main;       // the conditionalFormatting elements
  std::string extension;  // the ext element of the worksheet's extension list, or ""
};

// The sheet's rules: a rule whose kept markup holds as its file's text, every other from the
// model; priorities 1, 2, 3, ... in the order of the rules and of the kept extension rules by
// their priorities. `model_rule` writes one rule from the model.
using ModelRule = std::string (*)(const CondFormat& cond, std::uint32_t priority, std::vector<Style>& dxfs);
Written write(std::span<const CondFormat> conds, const KeptContent* kept, std::vector<Style>& dxfs, ModelRule model_rule);

}  // namespace quorvane::cf_kept
