// placeholder
#include "functions/info.h"
namespace quorvane::info {
std::span<const FnSpec> specs() { return {}; }
}
