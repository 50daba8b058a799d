// The record layer on a small fixture: one description gives the reader (object and array form, array
// positions, a wire struct with finish(), a nested part kept out on a fault, flat groups) and both texts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "vorel/models/utils/record.hpp"
#include "vorel/models/utils/reply_reader.hpp"
#include "vorel/types/trading_enums.hpp"

namespace fixture {

using namespace vorel;

// Leg is the nested record. Each member gets a text name and a wire key ("name"/"n", "price"/"p").
// The first test shows a leg read either as an object keyed that way or as an array in member
// order, as with ["b", null].
struct Leg {
  std::string name;
  std::optional<double> price;
};

constexpr auto description(wire::Tag<Leg>) {
  using R = Leg;
  return rec::describe<R>("Leg", rec::member<&R::name>("name", "n"), rec::member<&R::price>("price", "p"));
}

// Only members given a second name appear on the wire. The array form here has three elements
// (qty, id, legs), as the length error below quotes. side and open appear only in the texts.
struct Trade {
  std::string id;
  std::int32_t qty = 0;
  std::optional<BSAction> side;
  bool open = false;  // from the wire-only status
  std::optional<std::vector<Leg>> legs;
};

// The quantity comes first on the wire, after the id in the texts.
constexpr auto description(wire::Tag<Trade>) {
  using R = Trade;
  using rec::member;
  // at() sets the array positions, so [7, "T2", null] reads as qty 7 and id "T2". Objects and both
  // texts keep declaration order. read_as gives the wire struct the name "TradeWire", which the
  // length errors quote. kept_out_on_fault lets a bad legs value leave legs empty instead of
  // failing the record.
  return rec::describe<R>("Trade", member<&R::id>("id", "i").at(1), member<&R::qty>("qty", "q").at(0),
                          member<&R::side>("side"), member<&R::open>("open"),
                          member<&R::legs>("legs", "L").kept_out_on_fault())
      .read_as("TradeWire");
}

// TradeHidden puts the wire-only status after Trade's wire members, so its array form has four
// elements. finish() turns status 1 into open = true, which is how open is ever set from a reply.
struct TradeHidden : Trade {
  using Public = Trade;
  std::int32_t status = 0;
  void finish() { open = status == 1; }
};

// wire_table appends status, under key "st", to Trade's wire table. The length error therefore
// names "TradeHidden" with 4 elements.
constexpr auto wire_record(wire::Tag<TradeHidden>) {
  using W = TradeHidden;
  return rec::wire_table<Trade, W>("TradeHidden", wire::field<&W::status>("st"));
}

}  // namespace fixture

namespace {

using nlohmann::json;
using namespace fixture;
using namespace vorel;

// Objects are matched by wire key in any order, and arrays by the at() positions. A string in the
// qty slot, a one-element array and a missing required key each fail with the exact text shown.
// legs may be absent from an object.
TEST(RecordDescription, ReadsObjectsAndArraysInTheirOrder) {
  auto r = wire::read_record<Trade>(json::parse(R"({"q": 5, "i": "T1", "L": [{"n": "a", "p": 1.5}, ["b", null]]})"));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->id, "T1");
  EXPECT_EQ(r->qty, 5);
  ASSERT_TRUE(r->legs);
  EXPECT_EQ((*r->legs)[1].name, "b");
  auto a = wire::read_record<Trade>(json::parse(R"([7, "T2", null])"));
  ASSERT_TRUE(a) << a.error().text();
  EXPECT_EQ(a->qty, 7);
  EXPECT_EQ(a->id, "T2");
  EXPECT_EQ(wire::read_record<Trade>(json::parse(R"(["T2", 7, null])")).error().text(),
            "invalid type: string \"T2\", expected i32");
  EXPECT_EQ(wire::read_record<Trade>(json::parse("[7]")).error().text(),
            "invalid length 1, expected struct TradeWire with 3 elements");
  EXPECT_EQ(wire::read_record<Trade>(json::parse(R"({"q": 1})")).error().text(), "missing field `i`");
}

// A legs value that is not a list, a leg whose name is a number, and a too-short array-form leg
// each still give a record, with legs left as nullopt. A fault in a member without
// kept_out_on_fault, here qty 1.5, fails the whole record.
TEST(RecordDescription, ANestedPartThatCannotBeReadIsLeftOut) {
  for (const char* text :
       {R"({"q": 1, "i": "x", "L": 5})", R"({"q": 1, "i": "x", "L": [{"n": 1}]})", R"([1, "x", [["a"]]])"}) {
    auto r = wire::read_record<Trade>(json::parse(text));
    ASSERT_TRUE(r) << text << ": " << r.error().text();
    EXPECT_EQ(r->legs, std::nullopt) << text;
  }
  // Any other fault still fails the record.
  EXPECT_FALSE(wire::read_record<Trade>(json::parse(R"({"q": 1.5, "i": "x", "L": 5})")));
}

// The static_assert pins that read_finished hands back the public Trade, not TradeHidden. Status 1
// at position 3 runs through finish() to give open true.
TEST(RecordDescription, AWireStructExtendsTheTableAndFinishes) {
  auto r = wire::read_finished<TradeHidden>(json::parse(R"([3, "T3", null, 1])"));
  ASSERT_TRUE(r) << r.error().text();
  static_assert(std::is_same_v<decltype(r.value()), Trade&>);
  EXPECT_TRUE(r->open);
  EXPECT_EQ(wire::read_finished<TradeHidden>(json::parse("[3]")).error().text(),
            "invalid length 1, expected struct TradeHidden with 4 elements");
}

// line_text writes Some(...)/None and keeps 66.0. block_text unwraps Some, prints 66, and puts one
// member per line with a trailing comma. Both escape the quote in the id. Resetting legs and side
// shows None in the block form.
TEST(RecordDescription, BothTextsComeFromTheDescription) {
  Trade t{"T\"1", 5, BSAction::Sell, true, std::vector<Leg>{{"a", 66.0}, {"b", std::nullopt}}};
  EXPECT_EQ(rec::line_text(t),
            "Trade { id: \"T\\\"1\", qty: 5, side: Some(Sell), open: true, legs: Some([Leg { name: \"a\", price: "
            "Some(66.0) }, Leg { name: \"b\", price: None }]) }");
  EXPECT_EQ(rec::block_text(t), R"(Trade {
    id: "T\"1",
    qty: 5,
    side: Sell,
    open: true,
    legs: [
        Leg {
            name: "a",
            price: 66,
        },
        Leg {
            name: "b",
            price: None,
        },
    ],
})");
  t.legs.reset();
  t.side.reset();
  EXPECT_EQ(rec::block_text(t),
            "Trade {\n    id: \"T\\\"1\",\n    qty: 5,\n    side: None,\n    open: true,\n"
            "    legs: None,\n}");
}

// The Reply finds rows under key "E" at pointer "/rows". Missing::EmptyList makes an absent, null,
// empty or non-list spot read as an empty list, and so does a top-level array. A string reply
// fails with the envelope name and a short row with the row struct name, both inside the fixed
// wrapper text.
TEST(RecordDescription, RepliesAsData) {
  const rec::Reply rows{.envelope = "Env", .key = "E", .pointer = "/rows", .missing = rec::Missing::EmptyList};
  auto ok = rec::read_reply_rows<Trade>(json::parse(R"({"E": {"rows": [[1, "a", null]]}})"), rows);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->size(), 1u);
  for (const char* empty : {"{}", R"({"E": null})", R"({"E": {}})", R"({"E": {"rows": 5}})", R"([{"rows": []}])"}) {
    auto r = rec::read_reply_rows<Trade>(json::parse(empty), rows);
    ASSERT_TRUE(r) << empty;
    EXPECT_TRUE(r->empty()) << empty;
  }
  EXPECT_EQ(rec::read_reply_rows<Trade>(json("x"), rows).error().text(),
            "回傳格式解析失敗: 原因 invalid type: string \"x\", expected struct Env 請洽所屬營業員");
  EXPECT_EQ(rec::read_reply_rows<Trade>(json::parse(R"({"E": {"rows": [[1]]}})"), rows).error().text(),
            "回傳格式解析失敗: 原因 invalid length 1, expected struct TradeWire with 3 elements 請洽所屬營業員");
  // With Fault::Other, a missing pointer gives the fixed no-data text. A wrongly typed value gives
  // the bare reader error, without the wrapper.
  const rec::Reply one{.pointer = "/t", .fault = rec::Fault::Other};
  EXPECT_EQ(rec::read_reply_one<Trade>(json::object(), one).error().text(), "查無資料");
  EXPECT_EQ(rec::read_reply_one<Trade>(json{{"t", 5}}, one).error().text(),
            "invalid type: integer `5`, expected struct TradeWire");
}

}  // namespace
