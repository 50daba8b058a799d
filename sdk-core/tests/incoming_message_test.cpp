/*
 * Tests how gateway texts are classified: deserialize_headers tries each header record in turn and
 * takes the first that reads. parse_incoming_message reads a header object and a body value from
 * one text. From them it derives a kind (or a push kind for order, change and fill topics), the
 * body, the request id, or an error with its kind, text and call id. Classification rests on the
 * declared fields, their JSON types, and the topic name after its first dot.
 */
#include "vorel/incoming_message.hpp"

#include <gtest/gtest.h>

#include "vorel/incoming_headers.hpp"

using namespace vorel;
using Kind = IncomingMessage::Kind;

namespace {

// None stands for deserialize_headers returning no header at all, which is different from the
// catch-all Other record.
enum class H { Response, Notify, System, Other, None };

H header_kind(const char* text) {
  auto h = deserialize_headers(nlohmann::json::parse(text));
  if (!h) return H::None;
  if (std::holds_alternative<ResponseHeader>(*h)) return H::Response;
  // A push header holding a NotifyHeader is Notify; any other push header is reported as System.
  if (auto* p = std::get_if<PushHeaders>(&*h)) return std::holds_alternative<NotifyHeader>(*p) ? H::Notify : H::System;
  return H::Other;
}

}  // namespace

TEST(IncomingHeaders, FirstRecordThatReadsWins) {
  struct Case {
    const char* header;
    H expected;
  };
  // A field of the wrong type only drops the records that declare it. A numeric _requestID falls
  // through to Other, but a numeric _t fails every record. Z must be an integer within int64: 5.0
  // or 2^63 reads as nothing. When Response fails on a string Z, the Notify record can still take
  // the header.
  const Case cases[] = {
      {R"({})", H::Other},
      {R"({"_requestID":"1","Z":0,"_code":0})", H::Response},
      {R"({"_requestID":"1","Z":0,"_code":0,"_c":"c","_t":"a.XBFTXORD","U":"u"})", H::Response},
      {R"({"_c":"c","_t":"t","U":"u","Z":1,"_code":1,"_time":"x"})", H::Notify},
      {R"({"_c":"c","_t":"t","Z":1,"_code":1,"_time":"x"})", H::System},
      {R"({"_c":"c","_t":"t","Z":1,"_code":1})", H::Other},
      {R"({"_c":"c","_t":"t","Z":1,"_code":1,"_time":"x","U":5})", H::System},  // SystemHeader does not declare U
      {R"({"_c":"c","_t":5,"U":"u"})", H::None},                                // _t not text: every record declares it
      {R"({"_requestID":1,"Z":0,"_code":0})", H::Other},                        // Header does not declare _requestID
      {R"({"_requestID":"1","Z":0,"_code":0,"_mesg":null})", H::Response},
      {R"({"_requestID":null,"Z":0,"_code":0})", H::Other},
      {R"({"_requestID":"1","Z":-5,"_code":0})", H::Response},
      {R"({"_requestID":"1","Z":5.0,"_code":0})", H::None},
      {R"({"_requestID":"1","Z":9223372036854775807,"_code":0})", H::Response},
      {R"({"_requestID":"1","Z":9223372036854775808,"_code":0})", H::None},
      {R"({"_requestID":"1","Z":"5","_code":0,"_c":"c","_t":"t","U":"u"})", H::Notify},
      {R"({"_requestID":"1","Z":0,"_code":0,"_atom":5})", H::Response},
      {R"({"_requestID":"1","Z":0,"_code":0,"Content-Type":5})", H::Other},  // only the reply declares it
      {R"({"_requestId":"1","Z":0,"_code":0})", H::Other},                   // letter case matters: undeclared key
      {R"([])", H::None},
      {R"("text")", H::None},
      {R"(null)", H::None},
      {R"(1)", H::None},
  };
  for (const auto& c : cases) EXPECT_EQ(header_kind(c.header), c.expected) << c.header;
}

TEST(IncomingHeaders, RepeatedKeyTakesTheLaterValue) {
  // nlohmann keeps the last value of a repeated key, so the later _requestID "2" is used.
  auto h = deserialize_headers(nlohmann::json::parse(R"({"_requestID":"1","Z":0,"_code":0,"_requestID":"2"})"));
  ASSERT_TRUE(h);
  EXPECT_EQ(std::get<ResponseHeader>(*h).request_id, "2");
}

TEST(IncomingMessage, Classification) {
  // A kind, or for an order report, change or fill, its push kind.
  struct Classified {
    // Each case can name either a Kind or a PushKind; a PushKind sets the kind to Push.
    Classified(Kind kind) { as.kind = kind; }
    Classified(PushKind push) {
      as.kind = Kind::Push;
      as.push = push;
    }
    IncomingMessage as;
  };
  struct Case {
    const char* text;
    Classified kind;
    const char* body;        // compact body, for kinds that carry one
    const char* request_id;  // Response only
  };
  // Leading whitespace and anything after the body value are ignored. A Content-Type header does
  // not cause an error when the body reads as JSON. The topic must be a prefix, a dot and an
  // exact, case-sensitive record name: "p.q.XBFTXORD" and "p.xbftxord" fall to OtherNotify. For
  // order pushes, domn and _oxtp pick the push kind as these rows list. A string or floating _oxtp
  // such as "30" or 30.0 classifies like one absent.
  const Case cases[] = {
      {R"({"_requestID":"12","Z":0,"_code":0}{"TAStatus":{"code":0}})", Kind::Response, R"({"TAStatus":{"code":0}})",
       "12"},
      {R"( {"_requestID":"3","Z":0,"_code":0}   [1,2]  trailing garbage {{)", Kind::Response, "[1,2]", "3"},
      {R"({"_requestID":"4","Z":0,"_code":0,"Content-Type":"text/html; charset=utf-8"}{})", Kind::Response, "{}", "4"},
      {R"({"_requestID":"5","Z":0,"_code":0,"Content-Type":"TEXT/HTML"}{})", Kind::Response, "{}", "5"},
      {R"({"_c":"c","_t":"x","Z":1,"_code":1,"_time":"t"}{"m":1})", Kind::System, R"({"m":1})", ""},
      {R"({}{"a":1})", Kind::OtherHeader, R"({"a":1})", ""},
      {R"({"_c":"c","_t":"p.XBFTXORD","U":"u"}{"domn":2,"_oxtp":30})", PushKind::OnOrderFutoptChanged, nullptr, ""},
      {R"({"_c":"c","_t":"p.XBFTXORD","U":"u"}{"domn":2,"_oxtp":0})", PushKind::OnFutoptOrder, nullptr, ""},
      {R"({"_c":"c","_t":"p.XBFTXORD","U":"u"}{"_oxtp":90})", PushKind::OnOrder, nullptr, ""},
      {R"({"_c":"c","_t":"p.XBFTXORD","U":"u"}{"_oxtp":10})", PushKind::OnOrder, nullptr, ""},
      {R"({"_c":"c","_t":"p.XBFTXORD","U":"u"}{"_oxtp":"30"})", PushKind::OnOrder, nullptr, ""},
      {R"({"_c":"c","_t":"p.XBFTXORD","U":"u"}{"_oxtp":30.0})", PushKind::OnOrder, nullptr, ""},
      {R"({"_c":"c","_t":"p.XBFTXORD","U":"u"}{"_oxtp":15,"domn":1})", PushKind::OnOrderChanged, nullptr, ""},
      {R"({"_c":"c","_t":"p.XBFTXORD","U":"u"}{"_oxtp":-1,"domn":"2"})", PushKind::OnOrderChanged, nullptr, ""},
      {R"({"_c":"c","_t":"p.XBFTXORD","U":"u"}{"domn":0})", PushKind::OnFutoptOrder, nullptr, ""},
      {R"({"_c":"c","_t":"p.XBFTXORD","U":"u"}{"domn":null})", PushKind::OnOrder, nullptr, ""},
      {R"({"_c":"c","_t":"p.XBFTXORD","U":"u"}{"domn":18446744073709551615})", PushKind::OnOrder, nullptr, ""},
      {R"({"_c":"c","_t":"p.XBFTXFIL","U":"u"}[1,"a"])", PushKind::OnFilled, R"([1,"a"])", ""},
      {R"({"_c":"c","_t":"p.XBFTXFIL","U":"u"}{"domn":2})", PushKind::OnFutoptFilled, nullptr, ""},
      {R"({"_c":"c","_t":"p.NGCCALND","U":"u"}{"domn":1,"sbdm":0,"lino":2,"mark":"M","sess":3})", Kind::CalendarNotify,
       R"({"domn":1,"lino":2,"mark":"M","sbdm":0,"sess":3})", ""},
      {R"({"_c":"c","_t":"p.XBSAUTHN","U":"u"}{"_oxtp":58})", Kind::ApiKeyNotify, R"({"_oxtp":58})", ""},
      {R"({"_c":"c","_t":"p.q.XBFTXORD","U":"u"}{})", Kind::OtherNotify, "{}", ""},
      {R"({"_c":"c","_t":"p.","U":"u"}{})", Kind::OtherNotify, "{}", ""},
      {R"({"_c":"c","_t":"p.xbftxord","U":"u"}{})", Kind::OtherNotify, "{}", ""},
      {R"({"_c":"c","_t":"p.ABCDEFGH","U":"u"}5)", Kind::OtherNotify, "5", ""},
  };
  // Bodies are compared by compact dump, so an object body comes back with its keys in sorted
  // order, as the calendar row shows.
  for (const auto& c : cases) {
    IncomingMessage m = parse_incoming_message(c.text);
    EXPECT_EQ(kind_name(m), kind_name(c.kind.as)) << c.text;
    if (c.body) {
      EXPECT_EQ(m.body.dump(), c.body) << c.text;
    }
    EXPECT_EQ(m.request_id, c.request_id) << c.text;
    // A successfully classified message never carries an error.
    EXPECT_FALSE(m.error) << c.text;
  }
}

TEST(IncomingMessage, Failures) {
  using K = SdkError::Kind;
  struct Case {
    const char* text;
    K kind;
    const char* err_prefix;
    std::optional<std::string> call_id;
  };
  const Case cases[] = {
      {"", K::ResponseFormatError, "Empty header", std::nullopt},
      {" \r\n\t ", K::ResponseFormatError, "Empty header", std::nullopt},
      {R"({"a":)", K::ResponseParseError, "中台回傳 header 錯誤(", std::nullopt},
      {R"(nonsense)", K::ResponseParseError, "中台回傳 header 錯誤(", std::nullopt},
      {R"([1]{})", K::ResponseParseError,
       "Failed to deserialize header: data did not match any variant of untagged enum Headers", std::nullopt},
      {R"({"_requestID":"8","Z":0,"_code":0,"Content-Type":"text/html"}<html>oops</html>)", K::ResponseProtocalError,
       "", "8"},
      {R"({"_requestID":"9","Z":0,"_code":0}   )", K::ResponseParseError, "empty body", "9"},
      {R"({"_requestID":"10","Z":0,"_code":0}{"a":tru})", K::ResponseParseError, "中台回傳 body 錯誤(", "10"},
      {R"({"_c":"c","_t":"p.XBFTXORD","U":"u"})", K::ResponseFormatError, "empty body", std::nullopt},
      {R"({}  )", K::ResponseFormatError, "empty body", std::nullopt},
      {R"({"_c":"c","_t":"p.UNKNOWNX","U":"u"}{bad})", K::ResponseParseError, "中台回傳 body 錯誤(", std::nullopt},
      {R"({"_c":"c","_t":"XBFTXORD","U":"u"}{})", K::ResponseFormatError, "無效的主題格式: XBFTXORD", std::nullopt},
      {R"({"_c":"c","_t":"p.NGCCALND","U":"u"}{"domn":1,"sbdm":0,"lino":2,"mark":"M"})", K::ResponseParseError,
       "Failed to deserialize calendar data: missing field `sess`", std::nullopt},
      {R"({"_c":"c","_t":"p.NGCCALND","U":"u"}[1,0,2,"M",3])", K::ResponseParseError,
       "Failed to deserialize calendar data: invalid length 5, expected struct Calendar with 6 elements", std::nullopt},
  };
  // call_id is set only when the header read as a response carrying a request id; other failures
  // leave it empty.
  for (const auto& c : cases) {
    IncomingMessage m = parse_incoming_message(c.text);
    ASSERT_EQ(m.kind, Kind::Error) << c.text << " gave " << kind_name(m);
    ASSERT_TRUE(m.error);
    EXPECT_EQ(m.error->kind, c.kind) << c.text;
    // rfind with position 0 is a starts-with test, and the empty prefix of the HTML case matches
    // any text.
    EXPECT_EQ(m.error->err.rfind(c.err_prefix, 0), 0u) << c.text << " err=" << m.error->err;
    EXPECT_EQ(m.error->call_id, c.call_id) << c.text;
  }
}

TEST(IncomingMessage, ReaderDescriptionFollowsThePrefix) {
  IncomingMessage m = parse_incoming_message(R"({"_requestID":"10","Z":0,"_code":0}{"a":tru})");
  ASSERT_TRUE(m.error);
  const std::string& err = m.error->err;
  // The reader's own description follows the prefix inside the parentheses and must not be empty.
  EXPECT_GT(err.size(), std::string("中台回傳 body 錯誤()").size());
  EXPECT_EQ(err.back(), ')');
  // The JSON library's exception tag is stripped from the description.
  EXPECT_EQ(err.find("[json.exception"), std::string::npos);
}
