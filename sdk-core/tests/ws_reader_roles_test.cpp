// Callers that read the line for their replies: each gets its own, pushes keep wire order, and the
// reading passes between threads whole.
#include "line_test_support.hpp"

using namespace vorel::line_test;

TEST(WebSocketConnectionReading, ConcurrentCallersEachGetTheirOwnReplyAndEveryPushOnceInOrder) {
  constexpr int kCallers = 6;
  constexpr int kRounds = 12;
  for (LineCase lc : {LineCase{false, true}, LineCase{true, true}, LineCase{false, false}, LineCase{true, false}}) {
    SCOPED_TRACE(lc.name());
    auto server = serve(lc.secure, [&](Peer& peer) {
      std::mt19937 order(7);
      int seq = 0;
      std::string text;
      for (int round = 0; round < kRounds; ++round) {
        // Every caller waits before any is answered; then the replies go out shuffled, a push before each.
        std::vector<std::string> calls;
        while (calls.size() < kCallers && peer.read(text)) calls.push_back(text);
        if (calls.size() < kCallers) return;
        std::shuffle(calls.begin(), calls.end(), order);
        for (const auto& call : calls) {
          peer.write(push_text(seq++));
          peer.write(reply_to(call));
        }
      }
      while (peer.read(text)) {
      }
    });
    Line line;
    ASSERT_TRUE(line.connect(server->url(lc.secure ? "wss" : "ws"), lc.in_place));

    std::atomic<int> next_id{0};
    std::vector<std::vector<std::string>> got(kCallers);
    std::vector<std::thread::id> caller_ids(kCallers);
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
      callers.emplace_back([&, c] {
        caller_ids[c] = std::this_thread::get_id();
        for (int round = 0; round < kRounds; ++round) {
          std::string id = request_id_text(static_cast<std::uint32_t>(next_id++));
          got[c].push_back(id + " -> " + outcome(line.call(id, 60s)));
        }
      });
    }
    for (auto& t : callers) t.join();
    for (const auto& mine : got) {
      ASSERT_EQ(mine.size(), std::size_t{kRounds});
      for (const auto& g : mine) {
        std::string id = g.substr(0, g.find(' '));
        EXPECT_EQ(g, id + " -> echo " + id);
      }
    }
    std::vector<std::string> pushes = line.router.others();
    ASSERT_EQ(pushes.size(), std::size_t{kCallers * kRounds});
    for (int i = 0; i < kCallers * kRounds; ++i) EXPECT_EQ(pushes[i], push_text(i));
    if (lc.in_place) {
      // The callers did read the line: some texts were handled on their threads.
      std::size_t by_callers = 0;
      for (auto id : caller_ids) by_callers += line.router.read_on(id);
      EXPECT_GT(by_callers, 0u);
    }
    EXPECT_EQ(line.registry->waiting_calls(), 0u);
    line.end();
  }
}

TEST(WebSocketConnectionReading, AWaitThatTimesOutWhileReadingLeavesTheLineUsable) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "wss" : "ws");
    auto server = serve(secure, [](Peer& peer) {
      // The first call is answered only after the second one came: too late for its caller.
      std::string first, second, text;
      if (!peer.read(first) || !peer.read(second)) return;
      peer.write(reply_to(first));
      peer.write(push_text(0));
      peer.write(reply_to(second));
      while (peer.read(text)) {
      }
    });
    Line line;
    ASSERT_TRUE(line.connect(server->url(secure ? "wss" : "ws")));

    ReplyResult first = line.call("1", 200ms);
    ASSERT_FALSE(first.ok());
    EXPECT_TRUE(is_timeout(first.error())) << first.error().text();
    EXPECT_EQ(line.registry->waiting_calls(), 0u);  // the abandoned call left the registry

    // The late reply is dropped on the way; the next call reads its own.
    EXPECT_EQ(outcome(line.call("2", 60s)), "echo 2");
    EXPECT_EQ(line.router.others(), std::vector<std::string>{push_text(0)});
    EXPECT_EQ(line.registry->waiting_calls(), 0u);
    line.end();
  }
}

TEST(WebSocketConnectionReading, CancellingFromAnotherThreadEndsAReadingCallerAtOnce) {
  // The connection's end, and a later registration under the same identifier.
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "registered again" : "outstanding calls cancelled");
    std::atomic<std::thread::id> caller{};
    std::promise<void> caller_reads;
    Line line;
    TestServer server(ws_handler([&](Peer& peer) {
      peer.write(kFirstPush);
      std::string text;
      // The first call is never answered; the second one is.
      if (!peer.read(text)) return;
      if (push_until_read_by(peer, line.router, caller) < 0) return;
      caller_reads.set_value();
      if (!peer.read(text)) return;
      peer.write(reply_to(text));
      while (peer.read(text)) {
      }
    }));
    ASSERT_TRUE(line.open(server.url("ws")));

    std::promise<ReplyResult> result;
    std::thread waiting([&] {
      caller = std::this_thread::get_id();
      // The deadline is only a safety net: the cancel must end this wait long before it.
      result.set_value(line.call("1", 120s));
    });
    // Once a push was read on the caller's thread, it is inside its read of the line.
    caller_reads.get_future().wait();
    std::optional<PendingReply> again;
    if (replace)
      again.emplace(line.registry->register_call("1"));
    else
      line.registry->cancel_outstanding_calls();
    ReplyResult r = result.get_future().get();
    waiting.join();
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(is_connection_closed(r.error())) << r.error().text();
    again.reset();

    // Only the calls ended, not the line: the next call still reads its reply.
    EXPECT_EQ(outcome(line.call("2", 60s)), "echo 2");
    EXPECT_EQ(line.registry->waiting_calls(), 0u);
    line.end();
  }
}

TEST(WebSocketConnectionReading, LongAndFragmentedRepliesReachTheCallerWhole) {
  const std::string big(1 << 20, 'x');
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "wss" : "ws");
    std::atomic<std::thread::id> caller{};
    std::promise<void> answered;
    Line line;
    auto server = serve(secure, [&](Peer& peer) {
      peer.write(kFirstPush);
      std::string text;
      // A whole MiB, as the test server's stream writes it: many TLS records.
      if (!peer.read(text) || push_until_read_by(peer, line.router, caller) < 0) return;
      peer.write(reply_to(text, R"(,"big":")" + big + "\""));
      // The same in one frame of a 64-bit length.
      if (!peer.read(text)) return;
      peer.raw(server_frame(0x81, reply_to(text, R"(,"big":")" + big + "\"")));
      // Fragments with a ping and a pong between them, written a few bytes at a time.
      if (!peer.read(text)) return;
      std::string reply = reply_to(text, R"(,"name":"h\u00e9 )"
                                         "\xC3\xA9"
                                         R"(")");
      std::size_t cut = reply.find("\xC3\xA9") + 1;  // inside the character
      std::string frames = server_frame(0x01, reply.substr(0, 10)) + server_frame(0x89, "are you there") +
                           server_frame(0x00, reply.substr(10, cut - 10)) + server_frame(0x8A, "unasked") +
                           server_frame(0x80, reply.substr(cut));
      peer.on_pong = [&](std::string_view payload) {
        if (payload == "are you there") answered.set_value();
      };
      for (std::size_t at = 0; at < frames.size(); at += 5) peer.raw(std::string_view(frames).substr(at, 5));
      while (peer.read(text)) {
      }
    });
    ASSERT_TRUE(line.open(server->url(secure ? "wss" : "ws")));

    std::vector<ReplyResult> results;
    std::thread waiting([&] {
      caller = std::this_thread::get_id();
      for (const char* id : {"1", "2", "3"}) results.push_back(line.call(id, 60s));
    });
    waiting.join();
    ASSERT_EQ(results.size(), 3u);
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(results[i].ok()) << results[i].error().text();
      EXPECT_EQ(results[i].value()["echo"], std::to_string(i + 1));
      EXPECT_TRUE(results[i].value()["big"] == big) << "reply " << i + 1 << " is not whole";
    }
    ASSERT_TRUE(results[2].ok()) << results[2].error().text();
    EXPECT_EQ(results[2].value()["name"], "h\xC3\xA9 \xC3\xA9");
    // The ping between the fragments was answered with its own payload.
    EXPECT_EQ(answered.get_future().wait_for(30s), std::future_status::ready);
    line.end();
  }
}

TEST(WebSocketConnectionReading, ABinaryReplyIsReadAsUtf8WithBadBytesReplaced) {
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "wss" : "ws");
    std::atomic<std::thread::id> caller{};
    Line line;
    auto server = serve(secure, [&](Peer& peer) {
      peer.write(kFirstPush);
      std::string text;
      if (!peer.read(text) || push_until_read_by(peer, line.router, caller) < 0) return;
      peer.write(reply_to(text, std::string(R"(,"raw":"a)") + "\x80\xFF" + "\""), /*binary=*/true);
      while (peer.read(text)) {
      }
    });
    ASSERT_TRUE(line.open(server->url(secure ? "wss" : "ws")));

    ReplyResult r = line.call_on_a_thread(caller, "1", 60s);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r.value()["raw"], "a\xEF\xBF\xBD\xEF\xBF\xBD");
    line.end();
  }
}

TEST(WebSocketConnectionReading, ATextLargerThanTheSocketTakesLeavesWholeWhileItsCallerReads) {
  const std::string pad(12 << 20, 'p');
  for (bool secure : {false, true}) {
    SCOPED_TRACE(secure ? "wss" : "ws");
    std::promise<void> sent;
    auto sent_at = sent.get_future().share();
    auto server = serve(secure, [&](Peer& peer) {
      // Nothing is read until the caller's text is out of its hands, so that most of it waits in ours.
      sent_at.wait();
      std::string call, text;
      if (!peer.read(call)) return;
      auto body_at = call.find(R"("pad":")");
      std::size_t pad_size = body_at == std::string::npos ? 0 : call.find('"', body_at + 7) - (body_at + 7);
      peer.write(reply_to(call, R"(,"pad_size":)" + std::to_string(pad_size)));
      while (peer.read(text)) {
      }
    });
    Line line;
    ASSERT_TRUE(line.connect(server->url(secure ? "wss" : "ws")));

    PendingReply pending = line.registry->register_call("1");
    ASSERT_TRUE(line.conn
                    ->send_text(method_call_text(build_request_header("1", "GetXBFTXOrd", "ICPXBF"),
                                                 nlohmann::json{{"pad", pad}}))
                    .ok());
    sent.set_value();
    pending.drive_with(line.conn->reply_driver());
    ReplyResult r = pending.wait_for(120s);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r.value()["echo"], "1");
    EXPECT_EQ(r.value()["pad_size"], pad.size());
    line.end();
  }
}
