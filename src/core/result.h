// Result<T, E> lives in the base layer, below the JSON layer that reports its faults with it.
#pragma once

#include "base/result.h"
