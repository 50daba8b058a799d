// The connection end to end against a tiny WebSocket server in the test process: texts both ways,
// concurrent callers, the order of what goes out.
#include "line_test_support.hpp"

using namespace vorel::line_test;

TEST(WebSocketConnection, PlainConnectSendAndReceive) {
  std::promise<std::string> seen;
  TestServer server(ws_handler([&](Peer& peer) {
    std::string text;
    if (!peer.read(text)) return;
    seen.set_value(peer.target + (peer.had_user_agent ? " with User-Agent" : "") + " " + text);
    peer.write(reply_to(text));
    peer.write("\x80\xff", /*binary=*/true);
    while (peer.read(text)) {
    }
  }));
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(server.url("ws"), std::nullopt, channel_side(std::move(tx)), quiet());
  ASSERT_TRUE(conn.ok()) << conn.error().text();

  std::string call = method_call_text(build_request_header("0", "XCPRecover", ""), nlohmann::json{{"_json", 1}});
  ASSERT_TRUE((*conn)->send_text(call).ok());
  EXPECT_EQ(seen.get_future().get(), "/TASP/XCPXWS " + call);

  TransportMessage reply = next(rx);
  EXPECT_EQ(reply.kind, TransportMessage::Kind::Text);
  EXPECT_EQ(reply.text, reply_to(call));
  // A binary frame is read as UTF-8, invalid bytes replaced.
  EXPECT_EQ(next(rx).text, "\xEF\xBF\xBD\xEF\xBF\xBD");

  // Closing: the peer answers the close frame, the reader ends with exactly one Shutdown.
  (*conn)->shutdown_websocket();
  EXPECT_FALSE((*conn)->send_text("late").ok());
  EXPECT_EQ(next(rx).kind, TransportMessage::Kind::Shutdown);
  EXPECT_TRUE((*conn)->wait_until_finished(10s));
  TransportMessage none;
  EXPECT_EQ(rx.recv_for(none, 0s), RecvStatus::Disconnected);
}

TEST(WebSocketConnection, TextHandlerTakesTheTextsAndCanEndTheReading) {
  TestServer server(ws_handler([](Peer& peer) {
    peer.write("one");
    peer.write("\x80\xff", /*binary=*/true);
    peer.write("three");
    peer.write("four");
    std::string text;
    while (peer.read(text)) {
    }
  }));
  std::vector<std::string> seen;  // the I/O thread's until the Shutdown is out
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(server.url("ws"), std::nullopt, channel_side(std::move(tx), [&](std::string_view text) {
                                  seen.emplace_back(text);
                                  return seen.size() < 3;
                                }),
                                quiet());
  ASSERT_TRUE(conn.ok()) << conn.error().text();
  // The third text is refused: reading ends there, as when the receive side is gone. The channel
  // carries no text, only the Shutdown.
  EXPECT_EQ(next(rx).kind, TransportMessage::Kind::Shutdown);
  // A binary frame is read as UTF-8 here too.
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "\xEF\xBF\xBD\xEF\xBF\xBD", "three"}));
  EXPECT_FALSE((*conn)->send_text("late").ok());
  (*conn)->shutdown_websocket();
  EXPECT_TRUE((*conn)->wait_until_finished(10s));
}

TEST(WebSocketConnection, RepliesReachTheirCallsUnderConcurrency) {
  constexpr int kCalls = 16;
  TestServer server(ws_handler([&](Peer& peer) {
    // Collect every call, then answer in reverse order.
    std::vector<std::string> calls;
    std::string text;
    while (calls.size() < kCalls && peer.read(text)) calls.push_back(text);
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) peer.write(reply_to(*it));
    while (peer.read(text)) {
    }
  }));
  auto registry = WaitingCallRegistry::create();
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(server.url("ws"), std::nullopt, channel_side(std::move(tx)), quiet());
  ASSERT_TRUE(conn.ok()) << conn.error().text();
  Router router(std::move(rx), registry);
  router.connection = *conn;

  std::atomic<std::uint32_t> next_id{0};
  std::vector<std::thread> callers;
  std::vector<std::string> got(kCalls);
  for (int i = 0; i < kCalls; ++i) {
    callers.emplace_back([&, i] {
      std::string id = request_id_text(next_id++);
      // Register before sending, so that no reply can arrive unregistered.
      PendingReply pending = registry->register_call(id);
      std::string call = method_call_text(build_request_header(id, "GetXBFTXOrd", "ICPXBF"), nlohmann::json::object());
      ASSERT_TRUE((*conn)->send_text(call).ok());
      ReplyResult r = pending.wait_for(10s);
      got[i] = r.ok() ? id + "=" + r.value()["echo"].get<std::string>() : r.error().text();
    });
  }
  for (auto& t : callers) t.join();
  for (const auto& g : got) {
    auto eq = g.find('=');
    ASSERT_NE(eq, std::string::npos) << g;
    EXPECT_EQ(g.substr(0, eq), g.substr(eq + 1));
  }
  EXPECT_EQ(registry->waiting_calls(), 0u);
  (*conn)->shutdown_websocket();
}

TEST(WebSocketConnection, TextsOfConcurrentCallersAllGoOutInTheirOrderBeforeTheClose) {
  constexpr int kCallers = 4;
  constexpr int kEach = 300;
  std::promise<std::vector<std::string>> heard;
  TestServer server(ws_handler([&](Peer& peer) {
    // Everything until the client's close.
    std::vector<std::string> texts;
    std::string text;
    while (peer.read(text)) texts.push_back(text);
    heard.set_value(std::move(texts));
  }));
  auto [tx, rx] = make_channel<TransportMessage>();
  auto conn = connect_websocket(server.url("ws"), std::nullopt, channel_side(std::move(tx)), quiet());
  ASSERT_TRUE(conn.ok()) << conn.error().text();

  std::vector<std::thread> callers;
  for (int c = 0; c < kCallers; ++c) {
    callers.emplace_back([&, c] {
      for (int i = 0; i < kEach; ++i) EXPECT_TRUE((*conn)->send_text(std::to_string(c) + ":" + std::to_string(i)).ok());
    });
  }
  for (auto& t : callers) t.join();
  // Straight after the last send: the stop must still come behind every text already taken.
  (*conn)->shutdown_websocket();

  std::vector<std::string> texts = heard.get_future().get();
  ASSERT_EQ(texts.size(), std::size_t{kCallers * kEach});
  std::vector<int> next_of(kCallers, 0);
  for (const auto& text : texts) {
    int c = std::stoi(text.substr(0, text.find(':')));
    ASSERT_EQ(text, std::to_string(c) + ":" + std::to_string(next_of[c]));
    ++next_of[c];
  }
  EXPECT_EQ(next(rx).kind, TransportMessage::Kind::Shutdown);
  EXPECT_TRUE((*conn)->wait_until_finished(10s));
  EXPECT_FALSE((*conn)->send_text("late").ok());
}
