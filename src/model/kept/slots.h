// Slots: the references inside kept markup, found by their kind once when it is read, so that
// every edit carries them as it carries the model's own references.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// What a slot's value is, which says how an edit rewrites it.
enum class SlotKind : std::uint8_t {
  Ranges,   // ranges separated by spaces, on the sheet that keeps the item (`sqref`, a part's `ref`)
  Ref,      // one reference, its sheet written or not (`r`, `fmlaLink`, `fmlaRange`, `dataRef ref`)
  Formula,  // a formula, without its "=" or with it (`f`, `formula`, a shape's `textlink`, a sparkline group's `xm:f`)
  Sheet,    // a sheet's name (`dataRef sheet`): follows a rename; lost with its sheet
  // A zero-based row or column of a floating object's anchor (`xdr:row`, `xdr:col` inside `from`
  // or `to`): follows whole lines as the anchor's flags say (`KeptSlot::follows`), the bottom-right
  // corner beside its top-left one.
  AnchorLine,
  // A VML shape's anchor (`x:Anchor`): eight zero-based numbers, left column and its offset, top
  // row, right column, bottom row, each with its offset; follows whole lines as the control or
  // object of the same shape does (`KeptSlot::follows`, paired when read).
  VmlAnchor,
  // A formula written for the first cell of its item's first range (a kept rule's or validation's
  // `xm:f`, `formula1`): rebased onto the first cell left when the edit moves or deletes that cell,
  // as the sheet's own rules are; a reference it loses reads "#REF!", the item stays.
  RelativeFormula,
  // The line a page break stands after (a `brk`'s `id` in a `rowBreaks` or `colBreaks` list), a
  // row or a column as its list says: follows its line, and goes with it.
  BreakLine,
};

// How a floating object's anchor follows whole lines inserted and deleted, as its
// `moveWithCells` and `sizeWithCells` say: both corners with their lines (moved and sized), the
// top-left corner with its line and the size kept (moved only), or not at all.
enum class AnchorFollows : std::uint8_t { MoveAndSize, Move, Stay };

// Which number of an anchor a slot of kind `AnchorLine` is.
enum class AnchorPart : std::uint8_t { FromCol, FromRow, ToCol, ToRow };

// What an edit does with an item once the cells (or the sheet) a slot names are gone.
enum class SlotLoss : std::uint8_t {
  Drop,     // the item goes, and the edit says so (a mark over no cell, a scenario of deleted cells)
  Error,    // the slot reads as a reference error ("#REF!"), as a formula's reference does
  Nearest,  // the slot stays, on the nearest surviving cells, as a view does
};

// How a reader finds one kind of slot in an item's markup: every unprefixed attribute of that
// name (attributes of no namespace), or the text of every element of that namespace and local
// name, whatever prefix the file gave it. `within` keeps it to one element's own attributes or
// children (the `r` of an `inputCells`, not every `r`).
struct SlotRule {
  std::string_view name;
  std::string_view ns = {};  // an element's namespace; empty: an attribute
  SlotKind kind = SlotKind::Ranges;
  SlotLoss loss = SlotLoss::Drop;
  std::string_view within = {};  // the local name of the element holding it; empty: any
  // The element a loss that drops takes away: the nearest one of that local name holding the slot
  // (one `ignoredError` of an `ignoredErrors` list, one `scenario`); empty: the whole item.
  std::string_view drops = {};
  AnchorPart anchor = AnchorPart::FromCol;  // `AnchorLine`: the number of the anchor it is
  // The item stands on these cells (a rule's or a view's ranges) rather than naming them: a cut
  // pasted leaves them where they are, as the sheet's own rules and views stay (the paste carries
  // what stands on the cells it moves), while what names the cells follows them.
  bool stands = false;
};

// One slot found: where its value lies in the markup (as written, entities and all), its kind and
// what its loss does.
struct KeptSlot {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
  SlotKind kind = SlotKind::Ranges;
  SlotLoss loss = SlotLoss::Drop;
  // The element a loss that drops takes away, from its start tag to its end; empty: the item.
  std::uint32_t drop_at = 0;
  std::uint32_t drop_size = 0;
  // Anchor kinds: the number of the anchor it is, and how the anchor follows lines (its own flags,
  // or for a VML shape those of the control or object of the same shape id, found when read).
  AnchorPart anchor = AnchorPart::FromCol;
  AnchorFollows follows = AnchorFollows::MoveAndSize;
  bool stands = false;  // as its rule's `stands`
  bool operator==(const KeptSlot&) const = default;
};

// A piece of kept markup (one item: an element as written, made self-contained) beside the slots
// found in it. Shared between copies of the workbook and never changed once made: an edit that
// moves a slot makes a new one (`with_values`), and one that moves none leaves it, so markup
// without slots, or whose slots no edit touched, goes back byte for byte. Compared by its markup.
class KeptText {
 public:
  KeptText() = default;
  explicit KeptText(std::string markup, std::vector<KeptSlot> slots = {});

  bool empty() const { return !body_ || body_->markup.empty(); }
  std::string_view markup() const { return body_ ? std::string_view(body_->markup) : std::string_view(); }
  // The markup as shared bytes, for a part whose body this is (`KeptPart::bytes`): no copy.
  std::shared_ptr<const std::string> shared_markup() const;
  std::span<const KeptSlot> slots() const {
    return body_ ? std::span<const KeptSlot>(body_->slots) : std::span<const KeptSlot>();
  }
  // A slot's value as written (entities as they stand).
  std::string_view value(const KeptSlot& slot) const { return markup().substr(slot.at, slot.size); }
  // A slot's value made plain (entities and character references resolved, model/kept/codec.h):
  // what an edit reads, whatever quoting the file chose.
  std::string plain(const KeptSlot& slot) const;

  // The item with some slots' values replaced by plain values: `values[i]` for `slots()[i]`, each
  // written for where its slot stands (an element's text, or an attribute in either quotes); none
  // leaves that one. What an edit gives back: it never escapes markup itself.
  KeptText with_plain(std::span<const std::optional<std::string>> values) const;
  // The same, and the elements of the slots `lost[i]` marks taken away, as `edited` does.
  KeptText edited_plain(std::span<const std::optional<std::string>> values, std::span<const bool> lost) const;

  // The item with some slots' values replaced: `values[i]`, as written (entities escaped), for
  // `slots()[i]`; none leaves that one. The slots after a changed one move along.
  KeptText with_values(std::span<const std::optional<std::string>> values) const;
  // The same, and the elements of the slots `lost[i]` marks taken away (each slot's `drop_at`,
  // `drop_size`), with every slot inside them. Meant for slots whose drop is an element; the
  // caller drops the whole item for the others.
  KeptText edited(std::span<const std::optional<std::string>> values, std::span<const bool> lost) const;

  bool operator==(const KeptText& o) const { return body_ == o.body_ || markup() == o.markup(); }

 private:
  struct Body {
    std::string markup;
    std::vector<KeptSlot> slots;
  };
  std::shared_ptr<const Body> body_;
};

// A kept field's declaration: the slots its items hold (the rules a reader finds them by), or,
// for a field without any, why it names no cells or which row of the structure register carries
// what it names. The register's guard fails on a field of a kept type declared neither way, and on
// kept markup read from a file that holds a reference-bearing attribute its field did not declare.
struct KeptContent;  // model/kept_content/content.h: where a declared list of items lies
struct KeptSlotDecl {
  std::string_view field;  // "Type::field"
  std::span<const SlotRule> rules;
  std::string_view without = {};  // no slots: why
  // The reference-bearing names its markup may hold that no slot carries (`without` says what
  // carries them, or why they stay), separated by spaces: attributes by name, elements as "<name>".
  std::string_view carried_elsewhere = {};
  // A field of kept content holding items with slots: the element an edit names when it drops an
  // item, and the list in a kept content. Every list the register's row for slots walks is one of
  // these, so a field declared with rules and a list is carried by every edit with nothing more.
  std::string_view element = {};
  std::vector<KeptText>* (*list)(KeptContent&) = nullptr;
};
// Every declaration: kept content's own fields (model/kept_content/decls.cpp) and those of the
// types kept items are made of.
std::span<const KeptSlotDecl> kept_slot_decls();
// The declarations of the types kept items are made of, the part of the above this folder holds.
std::span<const KeptSlotDecl> kept_type_decls();
// The rules of a field's slots ("KeptCells::ignored_errors"); empty when it has none.
std::span<const SlotRule> slot_rules(std::string_view field);

}  // namespace quorvane
