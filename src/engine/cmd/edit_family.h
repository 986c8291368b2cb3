// Kept for the families that include it for typed entry: the edit family's rows now live in
// engine/cmd/edit/family.h and typed entry in engine/edit/entry.h.
#pragma once

#include "engine/cmd/edit/family.h"
#include "engine/edit/entry.h"
