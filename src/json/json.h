// The project's JSON layer: values, writers, the pull reader and typed record reading.
#pragma once

#include "json/json_read.h"
#include "json/json_reader.h"
#include "json/json_value.h"
#include "json/json_writer.h"
