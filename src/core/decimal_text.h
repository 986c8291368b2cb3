// Plain decimal text of a float: the shortest digits that read back to it, never an exponent.
#pragma once

#include <string>

namespace quorvane {

// The shortest digits that read back to x, written positionally: 1e21 gives a 1 and 21 zeros,
// 1e-7 gives "0.0000001", 0.1 + 0.2 gives "0.30000000000000004". Zero of either sign gives "0";
// a value that is not finite gives "inf", "-inf" or "nan".
std::string plain_decimal_text(double x);

}  // namespace quorvane
