// The comparison operators of conditional formats and data validation, as callers name them.
#pragma once

#include "engine/typed/param.h"
#include "model/features/cf_values.h"

namespace quorvane {

// Compared exactly, letter case included; the longer spellings are synonyms of the short words.
inline constexpr auto cf_operators = choices<CfOperator>({
    {CfOperator::Between, "between"},
    {CfOperator::NotBetween, "notBetween"},
    {CfOperator::Equal, "equal"},
    {CfOperator::NotEqual, "notEqual"},
    {CfOperator::Greater, "greater"},
    {CfOperator::Less, "less"},
    {CfOperator::GreaterOrEqual, "greaterOrEqual"},
    {CfOperator::LessOrEqual, "lessOrEqual"},
});
inline constexpr Synonym cf_operator_spellings[] = {{"greaterThan", "greater"},
                                                    {"lessThan", "less"},
                                                    {"greaterThanOrEqual", "greaterOrEqual"},
                                                    {"lessThanOrEqual", "lessOrEqual"}};

}  // namespace quorvane
