// JSON forms of borders, alignment and the cell protection flags, in files and as values.
//
// A line is {"style", "color"}; borders {"left", "right", "top", "bottom", "diag_down",
// "diag_up"}; alignment {"h", "v", "wrap", "shrink", "indent", "rotation"}; protection
// {"locked", "hidden"}. Every key is required; each object may also be an array of its values.
#pragma once

#include <span>
#include <string_view>

#include "json/json.h"
#include "model/alignment.h"
#include "model/border.h"
#include "model/protection_flags.h"

namespace quorvane {

std::span<const std::string_view> json_variant_names(BorderStyle);
std::span<const std::string_view> json_variant_names(HAlign);
std::span<const std::string_view> json_variant_names(VAlign);

JsonStatus read_json(JsonReader& r, BorderLine& out);
JsonStatus read_json(JsonReader& r, Borders& out);
JsonStatus read_json(JsonReader& r, Alignment& out);
JsonStatus read_json(JsonReader& r, Protection& out);

void write_json(JsonWriter& w, const BorderLine& b);
void write_json(JsonWriter& w, const Borders& b);
void write_json(JsonWriter& w, const Alignment& a);
void write_json(JsonWriter& w, const Protection& p);

Json to_json(const BorderLine& b);
Json to_json(const Borders& b);
Json to_json(const Alignment& a);
Json to_json(const Protection& p);

}  // namespace quorvane
