// Where the tests find the source tree, the shared corpus and the built program. The values live
// in one generated file per build, so no test object depends on the checkout's location.
#pragma once

extern const char* const qv_test_source_dir;
extern const char* const qv_test_corpus_dir;
extern const char* const qv_test_cli_path;
