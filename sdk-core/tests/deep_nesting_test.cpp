// Gateway texts nested deeper than the limit are refused before anything recursive touches them: the
// reading thread survives them with the default stack, and a reply among them still ends
// its waiting call.
#include <gtest/gtest.h>

#include <thread>

#include "connector_fixture.hpp"
#include "vorel/incoming_message.hpp"
#include "vorel/receive_side.hpp"

using namespace vorel;

namespace {

std::string nested(std::size_t levels, bool objects, std::string_view inner = "1") {
  std::string s;
  s.reserve(levels * 6 + inner.size());
  for (std::size_t i = 0; i < levels; ++i) s += objects ? R"({"a":)" : "[";
  s += inner;
  for (std::size_t i = 0; i < levels; ++i) s += objects ? '}' : ']';
  return s;
}

constexpr const char* kFill = R"({"_c":"c","_t":"p.XBFTXFIL","U":"u"})";

}  // namespace

TEST(DeepNesting, LimitIsExact) {
  for (bool objects : {false, true}) {
    IncomingMessage ok = parse_incoming_message(kFill + nested(kMaxNesting, objects));
    EXPECT_EQ(kind_name(ok), push_kind_name(PushKind::OnFilled));
    // The header counts on its own: one level of its own plus what its members hold.
    IncomingMessage header_ok = parse_incoming_message(R"({"_c":"c","_t":"p.XBFTXFIL","U":"u","x":)" +
                                                       nested(kMaxNesting - 1, objects) + "}{}");
    EXPECT_EQ(kind_name(header_ok), push_kind_name(PushKind::OnFilled));

    IncomingMessage deep = parse_incoming_message(kFill + nested(kMaxNesting + 1, objects));
    ASSERT_EQ(deep.kind, IncomingMessage::Kind::Error);
    EXPECT_TRUE(deep.too_deep);
    EXPECT_EQ(deep.error->err, "中台回傳 body 錯誤(nested deeper than 256 levels)");
    EXPECT_EQ(deep.error->call_id, std::nullopt);
  }
  // Brackets inside texts are not nesting.
  IncomingMessage quoted = parse_incoming_message(std::string(kFill) + R"({"a":")" + std::string(1000, '[') + R"("})");
  EXPECT_EQ(kind_name(quoted), push_kind_name(PushKind::OnFilled));
}

TEST(DeepNesting, HostileTextsAreDroppedAndRepliesFail) {
  constexpr std::size_t kLevels = 100'000;
  for (bool objects : {false, true}) {
    SCOPED_TRACE(objects ? "objects" : "arrays");
    const std::string deep = nested(kLevels, objects);
    auto registry = transport::WaitingCallRegistry::create();
    auto sink = std::make_shared<vorel::testing::RecordingSink>();
    auto [events, event_rx] = make_channel<SdkEvent>();
    IncomingRouter router(registry, sink, events);

    transport::PendingReply header_reply = registry->register_call("7");
    transport::PendingReply body_reply = registry->register_call("8");
    const std::vector<std::string> texts = {
        kFill + deep,                                                             // a push
        R"({"_c":"c","_t":"S","Z":1,"_code":1,"_time":"t"})" + deep,              // a system message
        R"({"_c":"c","_t":"p.ABCDEFGH","U":"u"})" + deep,                         // an unknown topic
        R"({"_c":"c","_t":"p.XBFTXFIL","U":"u","x":)" + deep + "}{}",             // a push header
        R"({"_requestID":"7","Z":0,"_code":0,"value":)" + deep + R"(}{"ok":1})",  // a reply header's value
        R"({"_requestID":"8","Z":0,"_code":0})" + deep,                           // a reply body
        std::string(kFill) + R"({"symb":"2330"})",                                // and life goes on
    };
    // A thread of its own, with the default stack, as a reading thread has.
    std::thread([&] {
      for (const auto& text : texts) router.handle_text(text);
    }).join();

    auto pushes = sink->pushes.items();
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].body["symb"], "2330");
    for (auto* reply : {&header_reply, &body_reply}) {
      auto r = reply->try_take();
      ASSERT_TRUE(r.has_value()) << reply->request_id();
      ASSERT_FALSE(r->ok());
      const SdkError* e = r->error().sdk_error();
      ASSERT_NE(e, nullptr) << r->error().text();
      EXPECT_EQ(e->kind, SdkError::Kind::ResponseParseError);
      EXPECT_EQ(e->call_id, reply->request_id());
      EXPECT_NE(e->err.find("nested deeper than 256 levels"), std::string::npos) << e->err;
    }
  }
}
