// Writing the styles part: fonts, fills, borders, cell formats, named styles, differential formats.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/style.h"
#include "model/workbook.h"

namespace quorvane {

// The custom number formats of one save, ids from 164 in registration order.
class NumFmts {
 public:
  std::uint32_t id(std::string_view code);
  // The id this save gives a code without registering it: its built-in id, else the id it was
  // registered under; none for a custom code never registered. Other parts that name formats by
  // id (pivot tables) map their codes through this, so they agree with the styles part.
  std::optional<std::uint32_t> find(std::string_view code) const;
  // The formats written in the styles part: the codes of their own ids, and the accounting formats.
  const std::vector<std::pair<std::uint32_t, std::string>>& custom() const { return list_; }

 private:
  std::vector<std::pair<std::uint32_t, std::string>> list_;  // in the order of their ids
  std::map<std::string, std::uint32_t, std::less<>> ids_;
  std::uint32_t custom_count_ = 0;
};

// The position of an equal differential format, appending a copy when there is none.
std::uint32_t dxf_id(std::vector<Style>& dxfs, const Style& style);
std::string color_attrs(const Color& color);
std::string font_xml(const Font& font, bool differential);
// The font element of a differential format, empty when its font sets nothing a rule can.
std::string dxf_font_xml(const Font& font);
std::string fill_xml(const Fill& fill, bool differential);
std::string border_xml(const Borders& borders);
std::string line_xml(std::string_view name, const BorderLine& line);
std::string alignment_xml(const Alignment& alignment);

// The styles part text. `extra_codes` are number formats other parts need listed (pivot data
// fields); `kept_extensions` the entries of its extension list kept as read, ids renumbered.
std::string write_styles(const Workbook& book, std::span<const Style> dxfs, NumFmts& num_fmts,
                         std::span<const std::string> extra_codes = {}, std::string_view kept_extensions = {});

}  // namespace quorvane
