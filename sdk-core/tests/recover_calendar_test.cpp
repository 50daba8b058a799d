/*
 * Checks how recover and calendar replies are read. Recover bodies go through
 * read_recover_response and then parse_recover_response, and each case compares the rows or the
 * exact error text. Rows may be objects or arrays, domn and subj become account and recover types,
 * rows with mode 10000 are dropped, and one bad row fails the whole call with a wrapped message.
 * Calendar replies, in object or array form, carry an optional c15 unit. A wrong type, an
 * out-of-range integer or a wrong array length each give a fixed message.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "vorel/models/calendar.hpp"
#include "vorel/models/recover.hpp"

using namespace vorel;
using namespace vorel::models;
using nlohmann::json;

namespace {

// recover chains the two steps and returns the first step's error unchanged. Tests see wrapper and
// row failures through one Result.
Result<std::vector<Recover>> recover(const char* body) {
  auto r = read_recover_response(json::parse(body));
  if (!r) return std::move(r).error();
  return parse_recover_response(std::move(r.value()));
}

// error_text yields "<ok>" on success, so a body that reads when it should fail shows as a text
// mismatch.
std::string error_text(const Result<std::vector<Recover>>& r) { return r.ok() ? "<ok>" : r.error().text(); }

}  // namespace

// Four rows give three records because the array row with mode 10000 is dropped. comp 6460.0 still
// gives branch_no "6460", and "extra" is ignored. domn 2 gives "futopt" and XBFTXFIL gives
// "filled". domn 3 and the lowercase "xbftxfil" both give empty strings.
TEST(Recover, RowsBecomeRecords) {
  auto r = recover(R"({"RECs":{"RECs":[
      {"ptid":"1234567","comp":6460,"domn":1,"mode":0,"subj":"XBFTXORD","count":3,"extra":[1]},
      {"ptid":"7654321","comp":6460.0,"domn":2,"mode":1,"subj":"XBFTXFIL","count":5},
      ["1",9,1,10000,"XBFTXORD",9],
      ["2",9,3,0,"xbftxfil",1]]}})");
  ASSERT_TRUE(r.ok()) << r.error().text();
  ASSERT_EQ(r->size(), 3u);
  const auto& a = (*r)[0];
  EXPECT_EQ(
      text_form(a),
      R"(Recover { branch_no: "6460", account: "1234567", account_type: "stock", recover_type: "order", recover_count: 3 })");
  EXPECT_EQ((*r)[1].branch_no, "6460");
  EXPECT_EQ((*r)[1].account_type, "futopt");
  EXPECT_EQ((*r)[1].recover_type, "filled");
  EXPECT_EQ((*r)[2].account_type, "");
  EXPECT_EQ((*r)[2].recover_type, "");
}

// An absent, null, empty or non-list RECs gives the no-data text. A bad row gives the reason
// inside the wrapper: a string comp, a float domn and a domn past the i32 range each fail.
TEST(Recover, Failures) {
  struct Case {
    const char* body;
    const char* text;
  };
  const Case cases[] = {
      {R"({})", "查無資料"},
      {R"({"RECs":null})", "查無資料"},
      {R"({"RECs":{}})", "查無資料"},
      {R"({"RECs":[]})", "查無資料"},
      {R"({"RECs":{"RECs":{"a":1}}})", "查無資料"},
      {R"({"RECs":{"RECs":"rows"}})", "查無資料"},
      {R"({"RECs":{"RECs":[{"comp":1,"domn":1,"mode":0,"subj":"s","count":1}]}})",
       "回傳格式解析失敗: 原因 missing field `ptid` 請洽所屬營業員"},
      {R"({"RECs":{"RECs":[{"ptid":"1","comp":"6460","domn":1,"mode":0,"subj":"s","count":1}]}})",
       "回傳格式解析失敗: 原因 invalid type: string \"6460\", expected f64 請洽所屬營業員"},
      {R"({"RECs":{"RECs":[{"ptid":"1","comp":1,"domn":2.0,"mode":0,"subj":"s","count":1}]}})",
       "回傳格式解析失敗: 原因 invalid type: floating point `2.0`, expected i32 請洽所屬營業員"},
      {R"({"RECs":{"RECs":[{"ptid":"1","comp":1,"domn":4294967296,"mode":0,"subj":"s","count":1}]}})",
       "回傳格式解析失敗: 原因 invalid value: integer `4294967296`, expected i32 請洽所屬營業員"},
      // A bad row fails the call even when an earlier row was good, and even when its mode is 10000.
      {R"({"RECs":{"RECs":[["1",9,1,0,"s",1],{"ptid":"1","comp":1,"domn":1,"mode":10000,"subj":"s"}]}})",
       "回傳格式解析失敗: 原因 missing field `count` 請洽所屬營業員"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_text(recover(c.body)), c.text) << c.body;

  // A list whose only row has mode 10000 reads as an empty list, not as the no-data error.
  auto empty = recover(R"({"RECs":{"RECs":[["1",9,1,10000,"s",1]]}})");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->empty());

  // A row that is a bare number fails with the unwrapped reason in sdk_error's err and with no
  // call_id.
  auto bad_row = recover(R"({"RECs":{"RECs":[5]}})");
  ASSERT_FALSE(bad_row.ok());
  EXPECT_EQ(bad_row.error().sdk_error()->err, "invalid type: integer `5`, expected struct RecoverInner");
  EXPECT_FALSE(bad_row.error().sdk_error()->call_id);
}

// The wrapper also reads as a one-element array. Zero or two elements and a string fail, and
// [{"RECs":[]}] sets RECs.
TEST(Recover, ResponseWrapperForms) {
  EXPECT_EQ(read_recover_response(json::parse("[]")).error().text(),
            "invalid length 0, expected struct RecoverResponse with 1 element");
  EXPECT_EQ(read_recover_response(json::parse("[1,2]")).error().text(),
            "invalid length 2, expected fewer elements in array");
  EXPECT_EQ(read_recover_response(json::parse("\"x\"")).error().text(),
            "invalid type: string \"x\", expected struct RecoverResponse");
  auto one = read_recover_response(json::parse(R"([{"RECs":[]}])"));
  ASSERT_TRUE(one.ok());
  EXPECT_TRUE(one->RECs);
}

// A missing or null c15 leaves it empty. An object in the array form's sixth slot fills c15, with
// extra keys ignored.
TEST(Calendar, Reads) {
  auto c = read_calendar(json::parse(R"({"domn":1,"sbdm":0,"lino":2,"mark":"TAI","sess":3,"other":{}})"));
  ASSERT_TRUE(c.ok()) << c.error().text();
  EXPECT_FALSE(c->c15);
  auto n = read_calendar(json::parse(R"({"domn":1,"sbdm":0,"lino":2,"mark":"TAI","sess":3,"c15":null})"));
  ASSERT_TRUE(n.ok());
  EXPECT_FALSE(n->c15);
  auto u = read_calendar(json::parse(
      R"([1,0,2,"TAI",3,{"tmno":1,"stts":2,"sust":3,"next":"n","prev":"p","start":"s","finish":"f","x":1}])"));
  ASSERT_TRUE(u.ok()) << u.error().text();
  ASSERT_TRUE(u->c15);
  EXPECT_EQ(u->c15->finish, "f");
}

// Each missing field, wrong type, i32 overflow and wrong array length fails with the message
// naming the struct and element counts. A seventh element is rejected even when null.
TEST(Calendar, ReadErrors) {
  struct Case {
    const char* body;
    const char* text;
  };
  const Case cases[] = {
      {R"({"domn":1,"sbdm":0,"lino":2,"mark":"TAI"})", "missing field `sess`"},
      {R"({"domn":1,"sbdm":0,"lino":2,"mark":"TAI","sess":3,
           "c15":{"tmno":1,"stts":2,"sust":3,"next":"n","prev":"p","start":"s"}})",
       "missing field `finish`"},
      {R"({"domn":1.5,"sbdm":0,"lino":2,"mark":"TAI","sess":3})", "invalid type: floating point `1.5`, expected i32"},
      {R"({"domn":"1","sbdm":0,"lino":2,"mark":"TAI","sess":3})", "invalid type: string \"1\", expected i32"},
      {R"({"domn":2147483648,"sbdm":0,"lino":2,"mark":"TAI","sess":3})",
       "invalid value: integer `2147483648`, expected i32"},
      {R"([1,0,2,"TAI",3])", "invalid length 5, expected struct Calendar with 6 elements"},
      {R"([1,0,2,"TAI",3,[1,2,3]])", "invalid length 3, expected struct CalendarUnit with 7 elements"},
      {R"([1,0,2,"TAI",3,null,null])", "invalid length 7, expected fewer elements in array"},
      {R"(true)", "invalid type: boolean `true`, expected struct Calendar"},
      {R"([1,0,2,"TAI",3,"c"])", "invalid type: string \"c\", expected struct CalendarUnit"},
  };
  for (const auto& c : cases) {
    auto r = read_calendar(json::parse(c.body));
    ASSERT_FALSE(r.ok()) << c.body;
    EXPECT_EQ(r.error().text(), c.text) << c.body;
  }
}
