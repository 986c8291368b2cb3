// placeholder
#include "functions/lookup.h"
namespace quorvane::lookup {
std::span<const FnSpec> specs() { return {}; }
}
