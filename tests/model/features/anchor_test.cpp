// JSON form of floating-object anchors.
#include "model/features/anchor.h"

#include <gtest/gtest.h>

#include "../json_test_util.h"

namespace quorvane {
namespace {

using testing_json::file_form;
using testing_json::read_error;
using testing_json::read_text;

TEST(AnchorJson, Placeholder) { EXPECT_EQ(file_form(Anchor{}), R"({"cell":{"row":0,"col":0},"dx":0.0,"dy":0.0,"width":0.0,"height":0.0,"mode":"MoveAndSize"})"); }

}  // namespace
}  // namespace quorvane
