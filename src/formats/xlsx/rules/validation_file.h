// Data validations between the model and the worksheet's dataValidations element.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/package/xml.h"
#include "model/features/validation.h"

namespace quorvane::validation_file {

// One dataValidation element, main or extension form; none when it yields no range.
std::optional<Validation> read_validation(const El& el);
// The element text of formula1 or formula2.
std::string validation_formula(std::string_view text);
// The same appended to `out`.
void append_validation_formula(std::string& out, std::string_view text);
// The dataValidations element of the validations that have a range, followed by `also` (`also_count`
// more elements); empty when there is none.
std::string validations_xml(std::span<const Validation> validations, std::string_view also = {},
                            std::size_t also_count = 0);
// The same appended to `s`, so that a long formula is not held in a text of its own as well.
void append_validations_xml(std::string& s, std::span<const Validation> validations, std::string_view also,
                            std::size_t also_count);

}  // namespace quorvane::validation_file
