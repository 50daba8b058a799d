/*
 * Tests value_at, which looks up a slash-separated path in a reply and returns a pointer to the
 * found value or nullptr. Members are matched by key, with ~1 standing for a slash and ~0 for a
 * tilde. Array steps take plain decimal indices, and an empty path returns the reply itself.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "vorel/models/stock/reply.hpp"

namespace {

using nlohmann::json;
using vorel::models::stock::value_at;

TEST(StockReplyPointer, FindsMembersAndIndices) {
  const json reply = json::parse(R"({"A": {"A": [{"B": {"B": [1, 2]}}]}, "a/b": {"~": 7}, "s": "x"})");
  ASSERT_NE(value_at(reply, "/A/A/0/B/B"), nullptr);
  EXPECT_EQ(*value_at(reply, "/A/A/0/B/B"), json::parse("[1, 2]"));
  EXPECT_EQ(*value_at(reply, "/A/A/0/B/B/1"), json(2));
  EXPECT_EQ(*value_at(reply, "/a~1b/~0"), json(7));
  EXPECT_EQ(value_at(reply, ""), &reply);
}

TEST(StockReplyPointer, FindsNothing) {
  const json reply = json::parse(R"({"A": {"A": []}, "L": [10, 20], "s": "x", "n": null})");
  // Leading zeros, - and +, indices past the end or too large, steps into a string or null, and a
  // path without a leading slash all find nothing.
  for (const char* p :
       {"/B", "/A/A/0/B", "/L/2", "/L/01", "/L/-", "/L/+1", "/L/x", "/s/0", "/n/x", "A", "/L/99999999999999999999999"})
    EXPECT_EQ(value_at(reply, p), nullptr) << p;
  // A null member is found; the parser decides what null means.
  ASSERT_NE(value_at(reply, "/n"), nullptr);
  EXPECT_TRUE(value_at(reply, "/n")->is_null());
}

}  // namespace
