#include "vorel/ws_connector.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "connector_fixture.hpp"
#include "gateway_test_server.hpp"
#include "server_frame.hpp"
#include "transport/transport_error.hpp"
#include "util/address_sanitizer.hpp"
#include "vorel/methods/services.hpp"
#include "vorel/receive_side.hpp"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::BareBody;
using testing::EventDrain;
using testing::Peer;
using testing::RecordingSink;
using testing::TestBody;
using testing::TestGateway;

// Answers every call with {"symb": <the request's symb>} after its header.
void echo(Peer& peer, const std::string& text) {
  auto [header, body] = testing::split_method_call(text);
  peer.send(testing::reply_text(header["_requestID"], {{"symb", body.value("symb", "")}}));
}

Command<TestBody> command(std::string symb) { return Command<TestBody>{std::nullopt, std::nullopt, TestBody{symb}, 1}; }

class FakeSigner : public RequestSigner {
 public:
  std::string serial_text() const override { return "258"; }
  std::string sign_text(std::string_view text) const override { return "sig:" + std::string(text); }
};

struct Rig {
  explicit Rig(TestGateway::Handler handler, transport::PingSettings ping = {},
               std::shared_ptr<RecordingSink> callbacks = std::make_shared<RecordingSink>())
      : sink(std::move(callbacks)), gateway(std::move(handler)) {
    ConnectorSettings s;
    s.url = gateway.url();
    s.ping = ping;
    connector = std::make_unique<WsConnector>(s, sink, drain.sender);
  }
  ~Rig() { connector.reset(); }

  EventDrain drain;
  std::shared_ptr<RecordingSink> sink;
  TestGateway gateway;
  std::unique_ptr<WsConnector> connector;
};

bool is_closed(const Error& e) { return transport::is_connection_closed(e); }

TEST(WsConnector, RequestIdentifiersHeadersAndBodies) {
  Rig rig(echo);
  auto& c = *rig.connector;
  // Not connected yet: refused without drawing an identifier.
  auto refused = c.call_method(command("A"), gateway::kOrderQuery);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(is_closed(refused.error()));

  ASSERT_TRUE(c.connect().ok());
  EXPECT_TRUE(rig.drain.wait_for(SdkEvent::Kind::Connected));
  auto first = c.call_method(command("A"), gateway::kOrderQuery);
  ASSERT_TRUE(first.ok()) << first.error().text();
  EXPECT_EQ((*first)["symb"], "A");
  auto second = c.call_method(BareBody{"P1"}, gateway::kRecoverEvent);
  ASSERT_TRUE(second.ok());

  auto peer = rig.gateway.peer(0);
  auto sent = peer->received();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], R"({"_intf":"ICPXBF","_oprn":"GetXBFTXOrd","_requestID":"0"}{"_json":1,"symb":"A"})");
  // No interface code: no "_intf"; a bare record carries nothing of the envelope.
  EXPECT_EQ(sent[1], R"({"_oprn":"XCPRecover","_requestID":"1"}{"_json":1,"ptid":"P1"})");

  // The counter outlives a reconnect; a refused call draws nothing.
  c.disconnect();
  EXPECT_FALSE(c.call_method(command("B"), gateway::kOrderQuery).ok());
  ASSERT_TRUE(c.connect().ok());
  ASSERT_TRUE(c.call_method(command("C"), gateway::kOrderQuery).ok());
  auto again = rig.gateway.peer(1)->received();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(testing::split_method_call(again[0]).first["_requestID"], "2");
}

TEST(WsConnector, SignsOnlyServicesThatAskWhenASignerIsHeld) {
  Rig rig(echo);
  auto& c = *rig.connector;
  ASSERT_TRUE(c.connect().ok());
  // Asked, no signer: goes out unsigned.
  ASSERT_TRUE(c.call_method(command("A"), gateway::kConditionSet).ok());
  c.set_signer(std::make_shared<FakeSigner>());
  ASSERT_TRUE(c.call_method(command("B"), gateway::kConditionGet).ok());
  auto order = send_order(c, OrderService::PlaceOrder, command("C"));
  ASSERT_TRUE(order.ok());
  ASSERT_TRUE(wait_order_reply(std::move(order).value()).ok());

  auto sent = rig.gateway.peer(0)->received();
  ASSERT_EQ(sent.size(), 3u);
  auto unsigned_asked = testing::split_method_call(sent[0]).second;
  auto never_signed = testing::split_method_call(sent[1]).second;
  auto [order_header, order_body] = testing::split_method_call(sent[2]);
  EXPECT_FALSE(unsigned_asked.contains("_sign"));
  EXPECT_FALSE(never_signed.contains("_sigs"));
  EXPECT_EQ(order_header["_oprn"], "SetXBFTXOrd");
  EXPECT_EQ(order_body["_sigs"], "258");
  EXPECT_EQ(order_body["_sigf"], "_json,symb");
  EXPECT_EQ(order_body["_sign"], "sig:1,C");
}

TEST(WsConnector, ConcurrentOrderCallsEachGetTheirOwnReply) {
  constexpr int kCalls = 16;
  // The gateway holds every request until all are in, then answers in reverse order.
  std::vector<std::string> held;
  std::mutex held_mutex;
  Rig rig([&](Peer& peer, const std::string& text) {
    std::lock_guard lock(held_mutex);
    held.push_back(text);
    if (held.size() < kCalls) return;
    for (auto it = held.rbegin(); it != held.rend(); ++it) echo(peer, *it);
  });
  ASSERT_TRUE(rig.connector->connect().ok());

  std::mutex connector_mutex;
  std::vector<std::string> got(kCalls);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCalls; ++i) {
    threads.emplace_back([&, i] {
      Result<PendingReply> pending = [&] {
        std::lock_guard lock(connector_mutex);
        return send_order(*rig.connector, OrderService::PlaceOrder, command("S" + std::to_string(i)));
      }();
      ASSERT_TRUE(pending.ok());
      auto reply = wait_order_reply(std::move(pending).value());
      ASSERT_TRUE(reply.ok()) << reply.error().text();
      got[i] = (*reply)["symb"];
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kCalls; ++i) EXPECT_EQ(got[i], "S" + std::to_string(i));
  EXPECT_EQ(rig.connector->registry()->waiting_calls(), 0u);
}

TEST(WsConnector, LateReplyAfterAbandonedCallIsDroppedAndTheLineStays) {
  std::atomic<int> seen{0};
  Rig rig([&](Peer& peer, const std::string& text) {
    // The first request goes unanswered; the rest are answered at once.
    if (seen++ == 0) return;
    echo(peer, text);
  });
  auto& c = *rig.connector;
  ASSERT_TRUE(c.connect().ok());

  // A call that gives up: its registration goes with it.
  {
    auto pending = c.send_method_call(command("late"), gateway::kOrderQuery);
    ASSERT_TRUE(pending.ok());
    auto r = wait_reply(*pending, std::chrono::milliseconds(1));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "The event waited for never came");
  }
  EXPECT_EQ(c.registry()->waiting_calls(), 0u);

  auto peer = rig.gateway.peer(0);
  ASSERT_TRUE(peer->wait_received(1));
  echo(*peer, peer->received()[0]);  // the late reply
  auto next = c.call_method(command("next"), gateway::kOrderQuery);
  ASSERT_TRUE(next.ok()) << next.error().text();
  EXPECT_EQ((*next)["symb"], "next");
  EXPECT_TRUE(c.connected());
  auto events = rig.drain.events.items();
  EXPECT_EQ(std::count(events.begin(), events.end(), SdkEvent::Kind::Disconnect), 0);
}

TEST(WsConnector, GarbageTextsNeitherHangNorEndTheLine) {
  Rig rig([](Peer& peer, const std::string& text) {
    auto [header, body] = testing::split_method_call(text);
    std::string id = header["_requestID"];
    if (body["symb"] == "bad-body") {
      // The reply's header reads, its body does not: the call fails at once with the parse error.
      peer.send(R"({"_requestID":")" + id + R"(","Z":0,"_code":0}{"oops":)");
      return;
    }
    if (body["symb"] == "html") {
      peer.send(R"({"_requestID":")" + id + R"(","Z":0,"_code":0,"Content-Type":"text/html"}{})");
      return;
    }
    peer.send("not json at all");
    peer.send("{}");
    peer.send(R"({"_c":"x","_t":"a.NGCCALND","U":"u"}{"domn":1})");
    peer.send(R"({"_c":"x","_t":"no-dot","U":"u"}{})");
    peer.send(R"(["array header"]{})");
    echo(peer, text);
  });
  auto& c = *rig.connector;
  ASSERT_TRUE(c.connect().ok());

  auto bad = c.call_method(command("bad-body"), gateway::kOrderQuery);
  ASSERT_FALSE(bad.ok());
  ASSERT_NE(bad.error().sdk_error(), nullptr);
  EXPECT_EQ(bad.error().sdk_error()->kind, SdkError::Kind::ResponseParseError);

  auto html = c.call_method(command("html"), gateway::kOrderQuery);
  ASSERT_FALSE(html.ok());
  EXPECT_EQ(html.error().sdk_error()->kind, SdkError::Kind::ResponseProtocalError);

  auto fine = c.call_method(command("fine"), gateway::kOrderQuery);
  ASSERT_TRUE(fine.ok()) << fine.error().text();
  EXPECT_TRUE(c.connected());
  EXPECT_TRUE(rig.sink->pushes.items().empty());
}

TEST(WsConnector, RefusedReplyIsTheGatewaysCause) {
  Rig rig([](Peer& peer, const std::string& text) {
    auto [header, body] = testing::split_method_call(text);
    peer.send(testing::reply_text(
        header["_requestID"],
        {{"TAStatus", {{"date", "d"}, {"time", "t"}, {"code", 7}, {"count", 0}, {"cause", "餘額不足"}}}}));
  });
  ASSERT_TRUE(rig.connector->connect().ok());
  auto waited = rig.connector->call_method(command("A"), gateway::kOrderQuery);
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error().text(), "餘額不足");
  auto pending = send_order(*rig.connector, OrderService::CancelOrder, command("B"));
  ASSERT_TRUE(pending.ok());
  auto order = wait_order_reply(std::move(pending).value());
  ASSERT_FALSE(order.ok());
  EXPECT_EQ(order.error().sdk_error()->kind, SdkError::Kind::ResponseError);
}

TEST(WsConnector, GatewayClosingMidCallFailsEveryWaitingCall) {
  Rig rig([](Peer& peer, const std::string&) {
    // Close once the second request is in, answering neither.
    if (peer.received().size() == 2) peer.close();
  });
  auto& c = *rig.connector;
  ASSERT_TRUE(c.connect().ok());
  auto a = send_order(c, OrderService::PlaceOrder, command("A"));
  auto b = send_order(c, OrderService::BatchPlaceOrder, command("B"));
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok());
  auto ra = wait_order_reply(std::move(a).value());
  auto rb = wait_order_reply(std::move(b).value());
  ASSERT_FALSE(ra.ok());
  ASSERT_FALSE(rb.ok());
  EXPECT_EQ(ra.error().text(), "Unable to make method calls because underlying connection is closed");
  EXPECT_TRUE(is_closed(rb.error()));
  EXPECT_TRUE(rig.drain.wait_for(SdkEvent::Kind::Disconnect));
  EXPECT_FALSE(c.connected());
  EXPECT_TRUE(is_closed(c.call_method(command("C"), gateway::kOrderQuery).error()));
  // A later connect works as before.
  ASSERT_TRUE(c.connect().ok());
  EXPECT_TRUE(c.connected());
}

TEST(WsConnector, DisconnectIsImmediateAndFailsWaitingCalls) {
  Rig rig([](Peer&, const std::string&) {});
  auto& c = *rig.connector;
  ASSERT_TRUE(c.connect().ok());
  auto pending = send_order(c, OrderService::PlaceOrder, command("A"));
  ASSERT_TRUE(pending.ok());
  c.disconnect();
  // Disconnected at once; the waiting call fails and the Disconnect event comes once the line is drained.
  EXPECT_FALSE(c.connected());
  auto r = wait_order_reply(std::move(pending).value(), std::chrono::seconds(30));
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(is_closed(r.error()));
  EXPECT_TRUE(rig.drain.wait_for(SdkEvent::Kind::Disconnect));
  // Twice is the same as once.
  c.disconnect();
  ASSERT_TRUE(c.connect().ok());
  EXPECT_TRUE(c.connected());
}

TEST(WsConnector, AForkedChildNeitherUsesNorEndsTheInheritedLine) {
#ifdef VOREL_ADDRESS_SANITIZER
  // That allocator is not made whole across fork(): the child, which allocates, could wait for ever on a
  // lock a thread of the gateway held at the fork. The plain build runs this test.
  GTEST_SKIP() << "a forked child can hang in the address sanitizer's allocator";
#endif
  Rig rig(echo);
  auto& c = *rig.connector;
  ASSERT_TRUE(c.connect().ok());
  ASSERT_TRUE(c.call_method(command("A"), gateway::kOrderQuery).ok());
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Whatever the child does with the connector, the line is not its own.
    int faults = c.connected() ? 1 : 0;
    auto sent = c.send_method_call(command("B"), gateway::kOrderQuery);
    if (sent.ok() || !is_closed(sent.error())) ++faults;
    c.disconnect();
    if (c.connect().ok()) ++faults;
    rig.connector.reset();
    ::_exit(faults);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Nothing of the child reached the gateway, and the parent's line carries its calls as before.
  EXPECT_TRUE(c.connected());
  auto after = c.call_method(command("C"), gateway::kOrderQuery);
  ASSERT_TRUE(after.ok()) << after.error().text();
  auto sent = rig.gateway.peer(0)->received();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[1].find(R"("symb":"C")"), std::string::npos) << sent[1];
  auto events = rig.drain.events.items();
  EXPECT_EQ(std::count(events.begin(), events.end(), SdkEvent::Kind::Disconnect), 0);
}

// Holds the first push until released, so that the texts behind it are still on their way when the
// connector is stopped.
class HoldingSink : public RecordingSink {
 public:
  bool send_push(PushMessage push) override {
    {
      std::unique_lock lock(mutex_);
      if (!held_) {
        held_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return released_; });
      }
    }
    return RecordingSink::send_push(std::move(push));
  }
  bool wait_holding() {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return held_; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool held_ = false;
  bool released_ = false;
};

TEST(WsConnector, TextsReceivedBeforeAStopAreStillHandled) {
  auto sink = std::make_shared<HoldingSink>();
  Rig rig(
      [](Peer& peer, const std::string& text) {
        echo(peer, text);
        for (int i = 0; i < 5; ++i)
          peer.send(R"({"_c":"x","_t":"p.XBFTXFIL","U":"u"}{"symb":")" + std::to_string(i) + "\"}");
      },
      {}, sink);
  auto& c = *rig.connector;
  ASSERT_TRUE(c.connect().ok());
  auto pending = send_order(c, OrderService::PlaceOrder, command("A"));
  ASSERT_TRUE(pending.ok());

  // The first fill is being delivered (it holds the reader), behind the reply; the stop comes while the
  // rest are still on the line.
  ASSERT_TRUE(sink->wait_holding());
  std::thread stopper([&] { c.disconnect(); });
  // The connector reads disconnected as the stop begins.
  while (c.connected()) std::this_thread::yield();
  sink->release();
  stopper.join();
  EXPECT_TRUE(rig.gateway.peer(0)->wait_closed());

  std::vector<std::string> symbols;
  for (const auto& p : sink->pushes.items()) symbols.push_back(p.body["symb"]);
  EXPECT_EQ(symbols, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  auto reply = wait_order_reply(std::move(pending).value(), std::chrono::seconds(30));
  ASSERT_TRUE(reply.ok()) << reply.error().text();
  EXPECT_EQ((*reply)["symb"], "A");
  EXPECT_FALSE(c.connected());
  EXPECT_TRUE(rig.drain.wait_for(SdkEvent::Kind::Disconnect));
}

TEST(WsConnector, ASendOnALineClosedBeneathItFailsAndTakesItsRegistrationBack) {
  auto sink = std::make_shared<HoldingSink>();
  Rig rig(
      [](Peer& peer, const std::string&) {
        // A fill and the gateway's close in one read: the line has ended while the fill is still being
        // handed on, so the receive side has not marked the connector disconnected yet.
        peer.send_raw(server_frame(0x81, R"({"_c":"x","_t":"p.XBFTXFIL","U":"u"}{"symb":"2330"})") +
                      server_frame(0x88, std::string("\x03\xE8", 2)));
      },
      {}, sink);
  auto& c = *rig.connector;
  ASSERT_TRUE(c.connect().ok());
  auto first = send_order(c, OrderService::PlaceOrder, command("A"));
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(sink->wait_holding());
  ASSERT_TRUE(c.connected());

  auto refused = c.send_method_call(command("B"), gateway::kOrderQuery);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text(), "the WebSocket session is closed");
  // Only the first call is still registered; the refused one took its registration back.
  EXPECT_EQ(c.registry()->waiting_calls(), 1u);

  sink->release();
  auto r = wait_order_reply(std::move(first).value(), std::chrono::seconds(30));
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(is_closed(r.error()));
  EXPECT_TRUE(rig.drain.wait_for(SdkEvent::Kind::Disconnect));
  EXPECT_FALSE(c.connected());
}

TEST(WsConnector, SilentGatewayMissesPongsThenDisconnects) {
  transport::PingSettings ping;
  ping.first_ping_delay = std::chrono::milliseconds(5);
  ping.pong_interval = std::chrono::milliseconds(20);
  ping.missed_count = 2;
  Rig rig([](Peer& peer, const std::string&) { peer.stall(); }, ping);
  auto& c = *rig.connector;
  ASSERT_TRUE(c.connect().ok());
  // The request makes the gateway stop reading, so no pong comes back.
  auto pending = send_order(c, OrderService::PlaceOrder, command("A"));
  ASSERT_TRUE(pending.ok());
  auto r = wait_order_reply(std::move(pending).value());
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(is_closed(r.error()));
  EXPECT_TRUE(rig.drain.wait_for(SdkEvent::Kind::Disconnect));
  auto events = rig.drain.events.items();
  EXPECT_EQ(std::count(events.begin(), events.end(), SdkEvent::Kind::PongMissed), 2);
  EXPECT_FALSE(c.connected());
}

TEST(WsConnector, OnlyALineSilentForTheCallTimeoutIsGivenUp) {
  EventDrain drain;
  auto sink = std::make_shared<RecordingSink>();
  testing::TestGateway gateway(echo);
  ConnectorSettings settings;
  settings.url = gateway.url();
  settings.call_timeout = std::chrono::milliseconds(400);
  WsConnector c(settings, sink, drain.sender);
  ASSERT_TRUE(c.connect().ok());
  // Replies keep coming for more than twice the timeout: the line is alive.
  const auto busy_until = std::chrono::steady_clock::now() + 3 * settings.call_timeout;
  while (std::chrono::steady_clock::now() < busy_until) {
    auto r = c.call_method(command("A"), gateway::kOrderQuery);
    ASSERT_TRUE(r.ok()) << r.error().text();
  }
  EXPECT_TRUE(c.connected());
  // Then nothing: the line is given up.
  EXPECT_TRUE(drain.wait_for(SdkEvent::Kind::Disconnect));
  EXPECT_FALSE(c.connected());
  auto events = drain.events.items();
  EXPECT_EQ(std::count(events.begin(), events.end(), SdkEvent::Kind::Disconnect), 1);
}

TEST(WsConnector, PushesAndApiKeyNoticesAreRouted) {
  Rig rig([](Peer& peer, const std::string& text) {
    auto notify = [&](const char* topic, const char* body) {
      peer.send(std::string(R"({"_c":"x","_t":"p.)") + topic + R"(","U":"u"})" + body);
    };
    notify("XBFTXORD", R"({"_oxtp":0,"symb":"2330"})");
    notify("XBFTXORD", R"({"_oxtp":15,"symb":"2330"})");
    notify("XBFTXFIL", R"({"symb":"2330"})");
    notify("XBFTXORD", R"({"domn":2,"_oxtp":0})");
    notify("XBFTXORD", R"({"domn":2,"_oxtp":30})");
    notify("XBFTXFIL", R"({"domn":2})");
    notify("XBSAUTHN", R"({"_oxtp":58.0,"aupt":"k"})");  // not an integer: nothing
    notify("XBSAUTHN", R"({"_oxtp":78,"aupt":"k"})");
    echo(peer, text);
  });
  ASSERT_TRUE(rig.connector->connect().ok());
  ASSERT_TRUE(rig.connector->call_method(command("A"), gateway::kOrderQuery).ok());
  ASSERT_TRUE(rig.sink->pushes.wait([](const auto& v) { return v.size() >= 6; }));
  auto pushes = rig.sink->pushes.items();
  std::vector<PushKind> kinds;
  for (const auto& p : pushes) kinds.push_back(p.kind);
  EXPECT_EQ(kinds,
            (std::vector<PushKind>{PushKind::OnOrder, PushKind::OnOrderChanged, PushKind::OnFilled,
                                   PushKind::OnFutoptOrder, PushKind::OnOrderFutoptChanged, PushKind::OnFutoptFilled}));
  EXPECT_EQ(pushes[0].body["symb"], "2330");
  EXPECT_TRUE(rig.drain.wait_for(SdkEvent::Kind::ApiKeyChanged));
  auto events = rig.drain.events.items();
  EXPECT_EQ(std::count(events.begin(), events.end(), SdkEvent::Kind::ApiKeyChanged), 1);
}

TEST(TextRoute, NothingIsHandledOnceClosedAndTheChannelEndsAreLetGo) {
  auto registry = transport::WaitingCallRegistry::create();
  auto sink = std::make_shared<RecordingSink>();
  auto [events, event_rx] = make_channel<SdkEvent>();
  TextRoute route(IncomingRouter(registry, sink, std::move(events)));
  const std::string fill = R"({"_c":"x","_t":"p.XBFTXFIL","U":"u"}{"symb":"2330"})";

  // The I/O thread's side: texts back to back until the route refuses one.
  std::size_t taken = 0;
  std::thread reader([&] {
    while (route.handle_text(fill)) ++taken;
  });
  ASSERT_TRUE(sink->pushes.wait([](const auto& v) { return v.size() >= 50; }));
  route.close();
  // A text in hand when the close came has been delivered by now; none comes after.
  const std::size_t delivered = sink->pushes.items().size();
  reader.join();
  EXPECT_EQ(sink->pushes.items().size(), delivered);
  EXPECT_EQ(taken, delivered);
  // The I/O thread may outlive the receive side: the route no longer holds the session's channels.
  EXPECT_EQ(sink.use_count(), 1);
  SdkEvent none = SdkEvent::of(SdkEvent::Kind::Error);
  EXPECT_EQ(event_rx.recv_for(none, std::chrono::seconds(0)), RecvStatus::Disconnected);
}

// Fails the first push the way an exhausted memory would.
class FailingOnceSink : public RecordingSink {
 public:
  bool send_push(PushMessage push) override {
    if (!failed_.exchange(true)) throw std::bad_alloc();
    return RecordingSink::send_push(std::move(push));
  }

 private:
  std::atomic<bool> failed_{false};
};

TEST(TextRoute, AFailureInsideHandlingLosesThatTextOnly) {
  auto registry = transport::WaitingCallRegistry::create();
  auto sink = std::make_shared<FailingOnceSink>();
  auto [events, event_rx] = make_channel<SdkEvent>();
  TextRoute route(IncomingRouter(registry, sink, std::move(events)));
  auto fill = [](const char* symb) {
    return std::string(R"({"_c":"x","_t":"p.XBFTXFIL","U":"u"}{"symb":")") + symb + "\"}";
  };
  // The reading thread goes on after the failure: the next push and a reply still arrive.
  EXPECT_TRUE(route.handle_text(fill("lost")));
  EXPECT_TRUE(route.handle_text(fill("kept")));
  PendingReply call = registry->register_call("5");
  EXPECT_TRUE(route.handle_text(testing::reply_text("5", {{"symb", "reply"}})));
  auto pushes = sink->pushes.items();
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0].body["symb"], "kept");
  auto reply = call.wait_for(std::chrono::seconds(0));
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ((*reply)["symb"], "reply");
}

TEST(WsConnector, ApiKeyOxtpReading) {
  struct Case {
    const char* body;
    std::int64_t oxtp;
  } cases[] = {{R"({"_oxtp":58})", 58},
               {R"({"_oxtp":78})", 78},
               {R"({"_oxtp":58.0})", 0},
               {R"({"_oxtp":"58"})", 0},
               {R"({})", 0},
               {R"([58])", 0},
               {R"({"_oxtp":18446744073709551615})", 0},
               {R"({"_oxtp":-3})", -3}};
  for (const auto& c : cases) EXPECT_EQ(api_key_oxtp(json::parse(c.body)), c.oxtp) << c.body;
}

TEST(WsConnector, FailedConnectLeavesTheConnectorAsItWas) {
  EventDrain drain;
  ConnectorSettings s;
  s.url = "ws://127.0.0.1:1/TASP/XCPXWS";
  {
    WsConnector c(s, std::make_shared<RecordingSink>(), drain.sender);
    EXPECT_FALSE(c.connect().ok());
    EXPECT_FALSE(c.connected());
  }
  EXPECT_TRUE(drain.events.items().empty());
}

// Answers nothing: a connect to it waits in its TCP handshake (the listener's queue is full), its TLS
// handshake (wss) or its upgrade (ws).
class MuteGateway {
 public:
  explicit MuteGateway(bool queue_full) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), n) != 0 || ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      ADD_FAILURE() << "no listening socket";
    port_ = ntohs(a.sin_port);
    // The one connection the queue holds: a later one's handshake is never answered.
    if (queue_full) {
      filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (::connect(filler_, reinterpret_cast<sockaddr*>(&a), n) != 0) ADD_FAILURE() << "the queue is not full";
    }
  }
  ~MuteGateway() {
    for (int fd : {client_, filler_, listener_})
      if (fd >= 0) ::close(fd);
  }
  std::string url(const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_) + "/TASP/XCPXWS";
  }
  // True once the client has connected (waits up to 20 s).
  bool take_client() {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 20000) != 1) return false;
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    return client_ >= 0;
  }
  // True once the client has let its end go (waits up to 20 s), whatever it wrote before.
  bool client_gone() {
    char buf[4096];
    for (;;) {
      pollfd p{client_, POLLIN, 0};
      if (::poll(&p, 1, 20000) != 1) return false;
      if (::recv(client_, buf, sizeof buf, 0) <= 0) return true;
    }
  }

 private:
  int listener_ = -1;
  int filler_ = -1;
  int client_ = -1;
  unsigned short port_ = 0;
};

std::size_t open_descriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// A connect on a thread of its own, its steps run as a holder runs them: begin and finish under the
// holder's lock, the line's opening without. Its wait check, asked between the slices of every wait,
// counts its calls and fails once told to interrupt.
class WatchedConnect {
 public:
  explicit WatchedConnect(WsConnector& connector)
      : thread_([this, &connector] {
          WaitCheckScope check([this]() -> Status {
            std::lock_guard lock(holder);
            ++asked_;
            asked_cv_.notify_all();
            if (interrupted_) return Error::message("interrupted");
            return {};
          });
          std::shared_ptr<detail::Opening> opening;
          {
            std::lock_guard lock(holder);
            opening = connector.begin_connect();
          }
          WsConnector::open_line(*opening);
          returned = std::chrono::steady_clock::now();
          std::lock_guard lock(holder);
          outcome = connector.finish_connect(*opening);
        }) {}
  // A test that failed early lets the connect go before it waits for it.
  ~WatchedConnect() {
    {
      std::lock_guard lock(holder);
      interrupted_ = true;
    }
    join();
  }

  // Once the check has been asked twice more (the connect waits, with the holder's lock free), ends
  // the connect by a disconnect or by failing the check, and waits for it; returns when it ended it.
  std::chrono::steady_clock::time_point end_while_waiting(WsConnector& connector, bool by_disconnect) {
    std::chrono::steady_clock::time_point ended_at;
    {
      std::unique_lock lock(holder);
      const int since = asked_;
      EXPECT_TRUE(asked_cv_.wait_for(lock, std::chrono::seconds(20), [&] { return asked_ >= since + 2; }));
      ended_at = std::chrono::steady_clock::now();
      if (by_disconnect)
        connector.disconnect();
      else
        interrupted_ = true;
    }
    join();
    return ended_at;
  }
  // The connect failed as its end says: closed by the disconnect, or with the check's error.
  void expect_ended(bool by_disconnect) const {
    ASSERT_TRUE(outcome.has_value());
    ASSERT_FALSE(outcome->ok());
    if (by_disconnect) {
      EXPECT_TRUE(is_closed(outcome->error())) << outcome->error().text();
    } else {
      EXPECT_EQ(outcome->error().text(), "interrupted");
    }
  }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

  std::mutex holder;  // free while the line opens
  std::optional<Status> outcome;
  std::chrono::steady_clock::time_point returned;  // from opening the line

 private:
  std::condition_variable asked_cv_;
  int asked_ = 0;             // under holder
  bool interrupted_ = false;  // under holder
  std::thread thread_;
};

// A connect waiting on a gateway that never answers ends long before the handshake's limit, in each
// of its stages: at a disconnect from another thread (ConnectionClosed) or once the waiting thread's
// check fails (its error). The socket is let go, no event is queued, and the connector stays
// disconnected. Its steps run as a holder runs them: begin and finish under the holder's lock, the
// handshake without.
TEST(WsConnector, AStalledHandshakeEndsAtADisconnectOrAFailingWaitCheck) {
  struct Case {
    const char* stage;
    const char* scheme;
    bool queue_full;
  };
  for (const Case& c : {Case{"TCP", "ws", true}, Case{"TLS", "wss", false}, Case{"upgrade", "ws", false}}) {
    for (bool by_disconnect : {true, false}) {
      SCOPED_TRACE(std::string(c.stage) + (by_disconnect ? ", disconnect" : ", check"));
      const std::size_t descriptors = open_descriptors();
      {
        MuteGateway gateway(c.queue_full);
        EventDrain drain;
        ConnectorSettings s;
        s.url = gateway.url(c.scheme);
        s.handshake_timeout = std::chrono::seconds(60);
        WsConnector connector(s, std::make_shared<RecordingSink>(), drain.sender);
        WatchedConnect connecting(connector);
        if (!c.queue_full) {
          EXPECT_TRUE(gateway.take_client());
        }
        // The connect waits in the handshake.
        const auto ended_at = connecting.end_while_waiting(connector, by_disconnect);
        EXPECT_LT(std::chrono::steady_clock::now() - ended_at, std::chrono::seconds(10));
        connecting.expect_ended(by_disconnect);
        if (!c.queue_full) {
          EXPECT_TRUE(gateway.client_gone());
        }
        EXPECT_FALSE(connector.connected());
        EXPECT_TRUE(drain.events.items().empty());
      }
      EXPECT_EQ(open_descriptors(), descriptors);
    }
  }
}

// The promise of a connect's waits to a disconnect or Ctrl-C, and what a busy two-core machine under
// a sanitizer may add to it.
constexpr auto kBound = std::chrono::milliseconds(500);
constexpr auto kBusyMachineMargin = std::chrono::seconds(1);

// A reconnect waits for the retired line to end with no lock of the holder's held, and that wait ends
// at a disconnect from another thread (ConnectionClosed) or once the waiting thread's check fails (its
// error). No new line is opened meanwhile.
TEST(WsConnector, TheWaitForTheRetiredLineEndsAtADisconnectOrAFailingWaitCheck) {
  for (bool by_disconnect : {true, false}) {
    SCOPED_TRACE(by_disconnect ? "disconnect" : "check");
    EventDrain drain;
    TestGateway server(echo);
    ConnectorSettings s;
    s.url = server.url();
    // The gateway stops reading: the retired line drains until this bound (or the retire bound).
    s.stop_drain_bound = std::chrono::seconds(60);
    WsConnector connector(s, std::make_shared<RecordingSink>(), drain.sender);
    ASSERT_TRUE(connector.connect().ok());
    // The gateway answers a call, then one more after which it reads nothing (not even the close).
    ASSERT_TRUE(connector.call_method(command("A"), gateway::kOrderQuery).ok());
    server.peer(0)->stall();
    ASSERT_TRUE(connector.call_method(command("B"), gateway::kOrderQuery).ok());
    connector.disconnect();

    WatchedConnect connecting(connector);
    // The connect waits for the old line to drain.
    const auto ended_at = connecting.end_while_waiting(connector, by_disconnect);
    EXPECT_LT(connecting.returned - ended_at, kBound + kBusyMachineMargin);
    connecting.expect_ended(by_disconnect);
    EXPECT_EQ(server.peer(1, std::chrono::milliseconds(100)), nullptr);
    EXPECT_FALSE(connector.connected());
  }
}

// The client's socket of a connection, found among this process's descriptors by its port.
int client_socket(unsigned short port) {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0 && local.sin_family == AF_INET &&
        ntohs(local.sin_port) == port)
      return fd;
  }
  return -1;
}

// What a socket has received so far, counted by the kernel.
std::uint64_t bytes_received(int fd) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return 0;
  return info.tcpi_bytes_received;
}

// Waits until the socket has received `n` bytes past `before` and holds none of them unread: a reader
// of the line has taken them.
bool read_by_the_line(int fd, std::uint64_t before, std::size_t n) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    int unread = -1;
    if (bytes_received(fd) >= before + n && ::ioctl(fd, SIOCINQ, &unread) == 0 && unread == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A connect left by an exception between opening its line and finishing it lets the line go: the
// line is stopped, its reader is not held back (it had read a text, or was reading), and nothing of
// the line is handed on or reported.
TEST(WsConnector, AConnectLeftBeforeFinishingLetsItsLineGo) {
  for (bool text_read : {true, false}) {
    SCOPED_TRACE(text_read ? "a text read" : "reading");
    Rig rig([](Peer&, const std::string&) {});
    try {
      auto opening = rig.connector->begin_connect();
      WsConnector::open_line(*opening);
      // Read while the connect holds the route back: the throw comes once the line has taken the text,
      // so its reader waits at the hold.
      if (text_read) {
        const std::string push = R"({"_c":"1","_t":"TASP.XBFTXFIL","U":"1"}{"fxse":"f0"})";
        const int fd = client_socket(rig.gateway.peer(0)->client_port());
        ASSERT_GE(fd, 0);
        const auto before = bytes_received(fd);
        rig.gateway.peer(0)->send(push);
        ASSERT_TRUE(read_by_the_line(fd, before, 2 + push.size()));  // an unmasked frame's head is 2 bytes
      }
      throw std::bad_alloc();
    } catch (const std::bad_alloc&) {
    }
    EXPECT_TRUE(rig.gateway.peer(0)->wait_closed(std::chrono::seconds(10)));
    EXPECT_FALSE(rig.connector->connected());
    // The next connect is an ordinary one.
    ASSERT_TRUE(rig.connector->connect().ok());
    EXPECT_TRUE(rig.drain.wait_for(SdkEvent::Kind::Connected));
    EXPECT_EQ(rig.drain.events.items(), std::vector<SdkEvent::Kind>{SdkEvent::Kind::Connected});
    EXPECT_TRUE(rig.sink->pushes.items().empty());
  }
}

TEST(WsConnector, FirstCharsCountsCharactersNotBytes) {
  EXPECT_EQ(first_chars("abc", 2), "ab");
  EXPECT_EQ(first_chars("交易所", 2), "交易");
  EXPECT_EQ(first_chars("a交", 5), "a交");
  EXPECT_EQ(first_chars("", 3), "");
}

TEST(Services, CodesOfEveryOperation) {
  struct Case {
    const OrderService& service;
    const char* oprn;
  } orders[] = {{OrderService::PlaceOrder, "SetXBFTXOrd"},
                {OrderService::FutoptModifyLot, "SetXBFTXOrd"},
                {OrderService::BatchCancelOrder, "BatXBFTXOrd"},
                {OrderService::FutoptBatchPlaceOrder, "BatXBFTXOrd"}};
  for (const auto& c : orders) {
    const ServiceEntry& e = c.service;
    EXPECT_EQ(e.function.oprn, c.oprn);
    EXPECT_EQ(e.function.intf, "ICPXBF");
    EXPECT_TRUE(e.function.need_sign);
  }
  struct W {
    const WaitingService& service;
    const char* oprn;
    const char* intf;
    bool sign;
  } waits[] = {
      {WaitingService::Maintenance, "MTMXPXFIAST", "XCPRAL", false},
      {WaitingService::HybridPosition, "GetOBBPosit", "TAOBBInvMgmt", false},
      {WaitingService::RecoverEvent, "XCPRecover", "", false},
      {WaitingService::ConditionSet, "AtxXBFTXORD", "LTWMORVAT", true},
      {WaitingService::ConditionGet, "GetXBFTXOrd", "LTWMORVAT", false},
      {WaitingService::FutoptItems, "GetNFOMacomExt", "TAOBOConMgmt", false},
      {WaitingService::ApikeyDmaAuthenticate, "AthAPIAUTHN", "", false},
      {WaitingService::DmaAuthenticate, "AthPWDAUTHN", "", false},
      {WaitingService::AuthEncrypt, "Ath3rdAUTHN", "", false},
      {WaitingService::BatchOrderList, "BatXBFTXOrd", "ICPXBF", false},
      {WaitingService::EstimateMargin, "WktXBFTXAcc", "ICPXBF", false},
      {WaitingService::MarginLoanQuota, "RepXBIFSINS", "ICPXBI", false},
      {WaitingService::SymbolSnapshot, "JetXPJDXJOB", "XCPRAL", false},
      {WaitingService::UnrealizedProfit, "RepXBBASLDR", "ICPXBB", false},
      {WaitingService::QuerySettlements, "RepXBBOPLDR", "ICPXBB", false},
      {WaitingService::FutoptOrderResults, "GetXBFTXOrd", "ICPXBF", false},
  };
  for (const auto& w : waits) {
    const ServiceEntry& e = w.service;
    SCOPED_TRACE(std::string(e.name));
    EXPECT_EQ(e.function.oprn, w.oprn);
    EXPECT_EQ(e.function.intf, w.intf);
    EXPECT_EQ(e.function.need_sign, w.sign);
  }
  EXPECT_EQ(WaitingService::FutoptOrderResults.name, "call_futopt_order_results");
  EXPECT_EQ(OrderService::FutoptBatchCancelOrder.name, "send_futopt_batch_cancel_order");
}

}  // namespace
}  // namespace vorel
