/*
 * Tests transport helpers that need no live socket. These cover the ping/pong schedule's verdict
 * for each interval, the whole-second rule for counting a read as activity, and websocket URL
 * checking, parsing and redirect rules. They also cover lossy UTF-8 conversion and connection id
 * text.
 */
#include <gtest/gtest.h>

#include <thread>

#include "transport/ping_pong_schedule.hpp"
#include "transport/websocket_connection.hpp"
#include "transport/ws_url.hpp"

using namespace vorel::transport;
using namespace std::chrono_literals;
using V = PingPongSchedule::Verdict;

// A read in an interval resets the run and gives Alive. Silent intervals give PongMissed until
// missed_count of them come in a row, which gives GiveUp. With missed_count 1, the first silent
// interval gives up. With 0 or a negative count, such as -3, the schedule never gives up.
TEST(PingPongSchedule, SilentIntervalsInARow) {
  struct Case {
    std::int64_t missed_count;
    std::vector<bool> frames_read;  // one entry per interval
    std::vector<V> verdicts;
  };
  const Case cases[] = {
      {2, {false, false}, {V::PongMissed, V::GiveUp}},
      {2, {false, true, false, true}, {V::PongMissed, V::Alive, V::PongMissed, V::Alive}},
      {2, {true, false, false}, {V::Alive, V::PongMissed, V::GiveUp}},
      {1, {false}, {V::GiveUp}},
      {3,
       {false, false, true, false, false, false},
       {V::PongMissed, V::PongMissed, V::Alive, V::PongMissed, V::PongMissed, V::GiveUp}},
      {0, {false, false, false, false}, {V::PongMissed, V::PongMissed, V::PongMissed, V::PongMissed}},
      {-3, {false, false, false}, {V::PongMissed, V::PongMissed, V::PongMissed}},
  };
  for (const auto& c : cases) {
    // A fresh schedule per case keeps silent runs from carrying over between cases.
    PingPongSchedule s(c.missed_count);
    for (std::size_t i = 0; i < c.frames_read.size(); ++i)
      EXPECT_EQ(s.interval_ended(c.frames_read[i]), c.verdicts[i])
          << "missed_count " << c.missed_count << " step " << i;
  }
}

// A read counts when its whole Unix second is not earlier than the ping's. For example, a read at
// 999 ms and a ping at 1000 ms fall in seconds 1700000000 and 1700000001, so the read does not
// count although they are 1 ms apart.
TEST(PingPongSchedule, ActivityCountsInWholeUnixSeconds) {
  using std::chrono::system_clock;
  const system_clock::time_point second{std::chrono::seconds(1'700'000'000)};
  struct Case {
    std::chrono::milliseconds read, ping;  // after `second`
    bool counts;
  };
  const Case cases[] = {
      {100ms, 900ms, true},                            // earlier in the ping's own second
      {900ms, 100ms, true},   {999ms, 1000ms, false},  // the second before the ping's
      {2500ms, 1000ms, true}, {0ms, 0ms, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(read_since_ping(second + c.read, second + c.ping), c.counts) << c.read.count() << " " << c.ping.count();
}

// The check accepts any absolute URL with a scheme, including mailto and https, and leaves scheme
// choice to the connect. It rejects relative URLs, the empty string, a scheme starting with a
// digit, spaces, an empty authority, a port above 65535 and an unclosed IPv6 bracket.
TEST(WsUrl, AbsoluteUrlCheck) {
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"wss://gateway.example/TASP/XCPXWS", true},
      {"https://gateway.example/", true},  // absolute, of another scheme: the connect refuses it
      {"http://127.0.0.1:8080", true},
      {"mailto:desk@example.com", true},
      {"ws://[::1]:9/x", true},
      {"gateway.example/TASP/XCPXWS", false},
      {"/TASP/XCPXWS", false},
      {"", false},
      {"1ws://h/", false},
      {"ws://h/a b", false},
      {"ws://", false},
      {"https://h:99999/", false},
      {"ws://[::1/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(check_absolute_url(c.text).ok(), c.ok) << c.text;
}

// Only ws and wss parse. The scheme and host are lowercased, and the port defaults to 80 or 443.
// The target defaults to "/", keeps the query and drops the fragment. host_header leaves out a
// default port even when it is written explicitly (":443" under wss), and it re-brackets an IPv6
// host. User info, non-numeric or out-of-range ports and an empty host are refused.
TEST(WsUrl, Parsing) {
  struct Case {
    const char* text;
    bool ok;
    bool secure = false;
    const char* host = "";
    const char* port = "";
    const char* target = "";
    const char* host_header = "";
  };
  const Case cases[] = {
      {"wss://gateway.example/TASP/XCPXWS", true, true, "gateway.example", "443", "/TASP/XCPXWS", "gateway.example"},
      {"ws://127.0.0.1:8080", true, false, "127.0.0.1", "8080", "/", "127.0.0.1:8080"},
      {"WSS://Host.Example:443/a?b=c#frag", true, true, "host.example", "443", "/a?b=c", "host.example"},
      {"ws://[::1]:9/x", true, false, "::1", "9", "/x", "[::1]:9"},
      {"ws://h?q", true, false, "h", "80", "/?q", "h"},
      {"https://gateway.example/", false, false, "", "", "", ""},
      {"gateway.example/path", false, false, "", "", "", ""},
      {"ws://user:pw@h/", false, false, "", "", "", ""},
      {"ws://h:99999/", false, false, "", "", "", ""},
      {"ws://h:x/", false, false, "", "", "", ""},
      {"ws:///path", false, false, "", "", "", ""},
      {"ws://h/a b", false, false, "", "", "", ""},
      {"ws://[::1/", false, false, "", "", "", ""},
  };
  for (const auto& c : cases) {
    auto r = parse_ws_url(c.text);
    // ASSERT stops a case whose outcome is wrong before r-> is dereferenced. Expected failures
    // skip the field checks.
    ASSERT_EQ(r.ok(), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(r->secure, c.secure) << c.text;
    EXPECT_EQ(r->host, c.host) << c.text;
    EXPECT_EQ(r->port, c.port) << c.text;
    EXPECT_EQ(r->target, c.target) << c.text;
    EXPECT_EQ(r->host_header(), c.host_header) << c.text;
  }
}

// A redirect must be an absolute URL with the current URL's scheme. Moving from secure to plain
// and from plain to secure are both refused, and so is a relative location.
TEST(WsUrl, RedirectionKeepsTheScheme) {
  auto secure = parse_ws_url("wss://a.example/x").value();
  EXPECT_TRUE(redirect_target(secure, "wss://b.example/y").ok());
  EXPECT_FALSE(redirect_target(secure, "ws://b.example/y").ok());
  EXPECT_FALSE(redirect_target(secure, "/relative").ok());
  auto plain = parse_ws_url("ws://a.example/x").value();
  EXPECT_TRUE(redirect_target(plain, "ws://b.example:81/y").ok());
  EXPECT_FALSE(redirect_target(plain, "wss://b.example/y").ok());
}

// R is the replacement character. The number of R's shows how bytes are grouped. A cut-short
// prefix of a valid sequence becomes one R, but each byte of an overlong form, a surrogate or a
// sequence beyond U+10FFFF gets its own R. An embedded NUL passes through, which is why that case
// builds its string with an explicit length of 2.
TEST(Utf8Lossy, InvalidSequencesBecomeReplacementCharacters) {
  const std::string R = "\xEF\xBF\xBD";
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"中文", "中文"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + R + "b"},
      {"\xC0\xAF", R + R},  // overlong lead byte
      {"\xE4\xB8", R},      // truncated at the end
      {"\xE4\xB8"
       "x",
       R + "x"},                            // truncated in the middle
      {"\xED\xA0\x80", R + R + R},          // surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // beyond U+10FFFF
      {std::string("\0a", 2), std::string("\0a", 2)},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out);
}

// An absent id prints as "None" and a present one as "Some(n)".
TEST(ConnectionId, Text) {
  EXPECT_EQ(connection_id_text(std::nullopt), "None");
  EXPECT_EQ(connection_id_text(7u), "Some(7)");
}
