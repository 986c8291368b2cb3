// Kept for the families not yet converted: the edit wrappers now live in engine/edit/edit.h.
#pragma once

#include "engine/edit/edit.h"
