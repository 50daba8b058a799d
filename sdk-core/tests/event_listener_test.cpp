/*
 * Drives EventListener and its thread entry points with SdkEvent values and a recording
 * CallbackSink. The table tests call handle() directly through feed(), then read the SessionFlags
 * it shares with the session: logged_in, api_key_id and stop. The thread tests queue every event
 * on a channel before run_event_listener starts. Delivery order and the end conditions, a closed
 * channel or a set stop flag, can then be checked after join without depending on timing.
 */
#include "vorel/events/event_listener.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace vorel;
using K = SdkEvent::Kind;

namespace {

using Delivered = std::vector<std::pair<std::string, std::string>>;

// Records each forwarded event as its code and message under its own mutex. on_send runs while
// that lock is held, and the returned open flag tells the listener whether the receiving side
// still accepts events.
class RecordingSink : public CallbackSink {
 public:
  bool send_event(SdkEvent event) override {
    std::lock_guard lock(mutex);
    delivered.emplace_back(event_code(event), event_message(event));
    if (on_send) on_send();
    return open;
  }
  bool send_push(PushMessage) override { return open; }
  std::mutex mutex;
  Delivered delivered;
  std::function<void()> on_send;
  bool open = true;
};

// Keeps only the events that handle() hands back for forwarding; an event it swallows leaves no
// entry, which is how the tables express "not delivered".
Delivered feed(EventListener& listener, const std::vector<SdkEvent>& events) {
  Delivered out;
  for (const auto& e : events)
    if (auto f = listener.handle(e)) out.emplace_back(event_code(*f), event_message(*f));
  return out;
}

}  // namespace

TEST(EventListener, DisconnectIsReportedByTheLastSessionStep) {
  struct Case {
    const char* name;
    std::vector<SdkEvent> events;
    Delivered delivered;
  };
  const auto ev = [](K k) { return SdkEvent::of(k); };
  // In these cases LogoutAttempt and LoginFailed produce no delivery of their own; they only
  // decide how the next Disconnect is reported: 302 after a logout, the failure's 303 after a
  // failed login. A LoggedIn in between restores the plain 300. The logout mark is not used up, so
  // two later losses both read 302.
  const Case cases[] = {
      {"plain loss", {ev(K::Connected), ev(K::Disconnect)}, {{"100", "connected"}, {"300", "disconnect"}}},
      {"after failed login", {ev(K::LoginFailed), ev(K::Disconnect)}, {{"303", "login failed"}}},
      {"after logout",
       {ev(K::LoggedIn), ev(K::LogoutAttempt), ev(K::Disconnect)},
       {{"200", "logged in"}, {"302", "manual disconnect"}}},
      {"two losses after one logout",
       {ev(K::LogoutAttempt), ev(K::Disconnect), ev(K::Disconnect)},
       {{"302", "manual disconnect"}, {"302", "manual disconnect"}}},
      {"login after a failure resets",
       {ev(K::LoginFailed), ev(K::LoggedIn), ev(K::Disconnect)},
       {{"200", "logged in"}, {"300", "disconnect"}}},
      {"ignored kinds", {ev(K::ManualDisconnect), ev(K::Error), ev(K::LogoutAttempt), ev(K::LoginFailed)}, {}},
      {"forwarded unchanged",
       {ev(K::PongMissed), SdkEvent::message("m"), SdkEvent::user_def_too_long("abcdefghijk"),
        SdkEvent::user_def_invalid("#")},
       {{"301", "pong missed"},
        {"201", "m"},
        {"400", event_message(SdkEvent::user_def_too_long("abcdefghijk"))},
        {"401", event_message(SdkEvent::user_def_invalid("#"))}}},
  };
  for (const auto& c : cases) {
    SessionFlags flags;
    // Each case starts logged in, so the check below shows that any Disconnect, reported or
    // swallowed, clears logged_in and no other kind does.
    flags.logged_in->store(true);
    EventListener listener(flags);
    EXPECT_EQ(feed(listener, c.events), c.delivered) << c.name;
    bool disconnected = false;
    for (const auto& e : c.events) disconnected |= e.kind == K::Disconnect;
    EXPECT_EQ(flags.logged_in->load(), !disconnected) << c.name;
  }
}

// The listener may handle a connection's Disconnect after a logout and a new login over the next
// connection; only the connection the session logged in over ends the login.
TEST(EventListener, DisconnectEndsOnlyTheLoginOfItsOwnConnection) {
  struct Case {
    const char* name;
    std::uint64_t login_over;                 // 0: unknown connection
    std::vector<std::uint64_t> ended_before;  // Disconnects handled before the login is set
    std::vector<std::uint64_t> ended_after;
    bool logged_in;
  };
  // A mismatched number leaves the login alone (stale 1 against a login over 2), while 0 on either
  // side matches anything. Disconnects handled before set_for are remembered: a login over the
  // already ended connection 2 reads as logged out, but ending 1 and 2 before a login over 3 does
  // not.
  const Case cases[] = {
      {"stale disconnect after relogin", 2, {}, {1}, true},
      {"own connection ends", 2, {}, {1, 2}, false},
      {"unknown-number disconnect ends any login", 2, {}, {0}, false},
      {"unknown login ended by any disconnect", 0, {}, {1}, false},
      {"login over a connection already ended", 2, {2}, {}, false},
      {"older connection ended before login", 3, {1, 2}, {}, true},
  };
  for (const auto& c : cases) {
    SessionFlags flags;
    EventListener listener(flags);
    for (auto n : c.ended_before) listener.handle(SdkEvent::disconnect(n));
    flags.logged_in->set_for(c.login_over);
    for (auto n : c.ended_after) listener.handle(SdkEvent::disconnect(n));
    EXPECT_EQ(flags.logged_in->load(), c.logged_in) << c.name;
  }
}

TEST(EventListener, ApiKeyPushConcernsTheSessionOnlyForItsOwnOrNoIdentity) {
  struct Case {
    std::optional<std::string> session;
    std::optional<std::string> pushed;
    bool forced_out;
  };
  // Only a push naming no identity, or one matching the session's identity exactly and
  // case-sensitively, forces the logout. A forced logout is forwarded as code 304 and clears
  // logged_in; any other push is swallowed and leaves the login in place.
  const Case cases[] = {
      {std::nullopt, std::nullopt, true},  // naming no identity forces the logout whatever the session is
      {std::string("k1"), std::nullopt, true},
      {std::string("k1"), std::string("k1"), true},
      {std::string("k1"), std::string("k2"), false},
      {std::nullopt, std::string("k1"), false},  // personal or DMA login: ignored
      {std::string("k1"), std::string("K1"), false},
  };
  for (const auto& c : cases) {
    SessionFlags flags;
    flags.logged_in->store(true);
    flags.api_key_id->set(c.session);
    EventListener listener(flags);
    auto forwarded = listener.handle(SdkEvent::api_key_changed(c.pushed, ApiKeyChange::Revoked));
    EXPECT_EQ(forwarded.has_value(), c.forced_out);
    EXPECT_EQ(flags.logged_in->load(), !c.forced_out);
    if (forwarded) {
      EXPECT_EQ(event_code(*forwarded), "304");
    }
  }
}

TEST(EventListener, ThreadForwardsInOrderAndEndsWhenTheChannelCloses) {
  auto [tx, rx] = make_channel<SdkEvent>();
  auto sink = std::make_shared<RecordingSink>();
  SessionFlags flags;
  flags.logged_in->store(true);
  send_event(tx, SdkEvent::of(K::Connected));
  send_event(tx, SdkEvent::of(K::LoggedIn));
  send_event(tx, SdkEvent::of(K::LogoutAttempt));
  send_event(tx, SdkEvent::of(K::Disconnect));
  // The four events are already queued and the receiver is moved into the thread, so delivery
  // order is fixed whatever the scheduling.
  std::thread listener(run_event_listener, std::move(rx), sink, flags);
  { auto gone = std::move(tx); }
  // join can return only because the last sender was destroyed just above: the channel closes, and
  // the listener drains what is queued and ends.
  listener.join();
  EXPECT_EQ(sink->delivered, (Delivered{{"100", "connected"}, {"200", "logged in"}, {"302", "manual disconnect"}}));
  EXPECT_FALSE(flags.logged_in->load());
}

TEST(EventListener, StopIsTestedAfterEachEvent) {
  auto [tx, rx] = make_channel<SdkEvent>();
  auto sink = std::make_shared<RecordingSink>();
  SessionFlags flags;
  // The session goes away while the final disconnect is being forwarded: it is still delivered, the
  // next event is not, and the listener ends although a sender is still alive.
  sink->on_send = [stop = flags.stop] { stop->store(true); };
  send_event(tx, SdkEvent::of(K::Disconnect));
  send_event(tx, SdkEvent::of(K::Connected));
  // tx is still alive here and stays so until the test ends, so join returns only because stop was
  // set inside the first send_event.
  std::thread listener(run_event_listener, std::move(rx), sink, flags);
  listener.join();
  EXPECT_EQ(sink->delivered, (Delivered{{"300", "disconnect"}}));
}

TEST(EventListener, AGoneCallbackThreadLosesEventsButTheListenerGoesOn) {
  auto [tx, rx] = make_channel<SdkEvent>();
  auto sink = std::make_shared<RecordingSink>();
  // A sink reporting itself closed still records each call. The count of 2 shows the listener kept
  // handling after the first refusal, and the Disconnect still clears logged_in.
  sink->open = false;
  SessionFlags flags;
  flags.logged_in->store(true);
  send_event(tx, SdkEvent::of(K::Connected));
  send_event(tx, SdkEvent::of(K::Disconnect));
  std::thread listener(run_event_listener, std::move(rx), sink, flags);
  { auto gone = std::move(tx); }
  listener.join();
  EXPECT_EQ(sink->delivered.size(), 2u);
  EXPECT_FALSE(flags.logged_in->load());
}

TEST(EventListener, DetachedStartEndsWithItsChannel) {
  auto [tx, rx] = make_channel<SdkEvent>();
  auto sink = std::make_shared<RecordingSink>();
  std::promise<void> delivered;
  // on_send runs inside send_event while the sink holds its mutex, so locking that mutex after the
  // wait also waits for send_event to finish before delivered is read. Only one event is sent, so
  // set_value is called once.
  sink->on_send = [&delivered] { delivered.set_value(); };
  // start_event_listener reports ok and returns without waiting; the listener keeps running on its
  // own thread while the test sends through tx.
  ASSERT_TRUE(start_event_listener(std::move(rx), sink, SessionFlags{}).ok());
  send_event(tx, SdkEvent::of(K::Connected));
  delivered.get_future().wait();
  std::lock_guard lock(sink->mutex);
  EXPECT_EQ(sink->delivered, (Delivered{{"100", "connected"}}));
}
