// JSON forms of Font and Fill and their kinds, in files (JsonWriter) and as values (to_json).
//
// A font is {"name", "size", "bold", "italic", "underline", "strike", "color", "vert"}; files
// write the size as a 32-bit float ("size": 10.1), values widen it to 64 bits
// (10.100000381469727); a size that is not finite is null in both. A fill is {"pattern", "fg",
// "bg"}. Kinds are their names; readers also take {"Name": null}.
#pragma once

#include <span>
#include <string_view>

#include "json/json.h"
#include "model/fill.h"
#include "model/font.h"

namespace quorvane {

std::span<const std::string_view> json_variant_names(Underline);
std::span<const std::string_view> json_variant_names(VertAlign);
std::span<const std::string_view> json_variant_names(PatternType);

JsonStatus read_json(JsonReader& r, Font& out);
JsonStatus read_json(JsonReader& r, Fill& out);

void write_json(JsonWriter& w, const Font& f);
void write_json(JsonWriter& w, const Fill& f);

Json to_json(const Font& f);
Json to_json(const Fill& f);

}  // namespace quorvane
