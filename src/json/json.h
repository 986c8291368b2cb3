// The project's JSON layer: values, writers, the pull reader and typed record reading.
//
// - Json (json_value.h): a value built in memory or parsed whole (parse_json); objects keep
//   their keys in ascending byte order; integers stay exact (Int for negatives, UInt up to
//   2^64 - 1), anything with a fraction or exponent is a Float. dump() is compact,
//   dump_pretty() indents by two spaces.
// - JsonWriter (json_writer.h): writes keys in the caller's order, compact or pretty; the file
//   form of every record goes through it (w.field("key", value) in declaration order). Float
//   text: append_f64 / append_f32; strings: append_json_string.
// - JsonReader (json_reader.h): a pull reader over text in memory. Every fault is a JsonError
//   whose text() ends with " at line L column C". Values read into the model nest at most
//   json_max_depth (127) levels; skip() passes over values of any depth without recursion.
// - read_record, read_variant and the read_json overloads (json_read.h): the declarative
//   layer for record readers, with an example at the top of that header.
#pragma once

#include "json/json_read.h"
#include "json/json_reader.h"
#include "json/json_value.h"
#include "json/json_writer.h"
