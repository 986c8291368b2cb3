// placeholder
#include "functions/conditional.h"
namespace quorvane::math {
std::span<const FnSpec> conditional_specs() { return {}; }
}
