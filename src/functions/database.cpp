// placeholder
#include "functions/database.h"
namespace quorvane::database {
std::span<const FnSpec> specs() { return {}; }
}
