// The client's frame codec, from bytes alone: what it writes, what it reads, and every fault it refuses.
#include "transport/ws_frames.hpp"

#include <gtest/gtest.h>

#include <boost/beast/websocket/error.hpp>
#include <cstdint>
#include <string>
#include <vector>

using namespace vorel::transport::ws;
namespace websocket = boost::beast::websocket;

namespace {

// First bytes: FIN with an opcode, or the opcode alone for a fragment that more follow.
constexpr unsigned kFin = 0x80;
// Opcodes as they sit in the low four bits of the first byte, to be joined with kFin by bitwise
// OR: kFin | kText gives 0x81, while kText alone marks a first fragment that more will follow.
constexpr unsigned kText = 0x1, kBinary = 0x2, kCont = 0x0, kClose = 0x8, kPing = 0x9, kPong = 0xA;

// A frame as the gateway sends it: never masked. `len_form` 16 or 64 forces that length form even
// where a shorter one would do.
std::string frame(unsigned first, std::string_view payload, int len_form = 0) {
  // The first byte is written as given, so a test can set reserved bits or an undefined opcode to
  // build a faulty frame; the second byte never has the mask bit set.
  std::string out(1, static_cast<char>(first));
  const std::uint64_t n = payload.size();
  // Seven-bit form: the length itself is the second byte, so a 5-byte payload gives a header of
  // the first byte then 0x05; forcing 16 or 64 for a short payload builds the non-minimal lengths
  // the reader must refuse.
  if (len_form == 0 && n < 126) {
    out += static_cast<char>(n);
  } else if (len_form == 16 || (len_form == 0 && n <= 0xFFFF)) {
    // 126 announces a two-byte big-endian length; 300 bytes gives 0x01, 0x2C.
    out += static_cast<char>(126);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xFF);
  } else {
    // 127 announces an eight-byte big-endian length, written from the highest byte down; 70000
    // gives five zero bytes, then 0x01, 0x11, 0x70.
    out += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((n >> shift) & 0xFF);
  }
  out.append(payload);
  return out;
}

// The code goes first as two big-endian bytes and the reason follows as is; code 1000 gives 0x03,
// 0xE8.
std::string close_payload(std::uint16_t code, std::string_view reason = {}) {
  std::string p{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  p.append(reason);
  return p;
}

// Bytes that run through every value, so that a mask applied at the wrong offset shows.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  // Since 31 is odd, each run of 256 bytes holds every byte value once; for i = 0, 1, 2 the bytes
  // are 7, 38, 69. Most lengths therefore give text that is not valid UTF-8.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + 7) & 0xFF);
  return s;
}

// One client frame as a server reads it: header fields, the length form used, and the unmasked payload.
struct ClientFrame {
  bool fin = false;
  // The three reserved bits kept in place, unshifted, so any set bit makes this non-zero.
  unsigned rsv = 0;
  unsigned op = 0;
  bool masked = false;
  int len_form = 0;  // 7, 16 or 64
  // The four mask bytes in wire order read as one big-endian number, so it compares directly with
  // the mask handed to append_frame.
  std::uint32_t key = 0;
  std::string payload;
  std::size_t size = 0;  // bytes the frame took
};

// Reads exactly one frame from the start of b; string_view::at throws std::out_of_range if the
// header runs past the end, so a header cut short fails the test instead of reading past the
// buffer.
ClientFrame read_client_frame(std::string_view b) {
  ClientFrame f;
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(b.at(i)); };
  f.fin = at(0) & 0x80;
  f.rsv = at(0) & 0x70;
  f.op = at(0) & 0x0F;
  f.masked = at(1) & 0x80;
  // Either the length itself or one of the markers 126 and 127 that pick a longer form.
  std::uint64_t n = at(1) & 0x7F;
  std::size_t h = 2;
  f.len_form = 7;
  if (n == 126) {
    n = (std::uint64_t(at(2)) << 8) | at(3);
    h = 4;
    f.len_form = 16;
  } else if (n == 127) {
    n = 0;
    for (int i = 0; i < 8; ++i) n = (n << 8) | at(2 + i);
    h = 10;
    f.len_form = 64;
  }
  unsigned char key[4] = {0, 0, 0, 0};
  if (f.masked) {
    for (int i = 0; i < 4; ++i) key[i] = at(h + i);
    f.key = (std::uint32_t(key[0]) << 24) | (std::uint32_t(key[1]) << 16) | (std::uint32_t(key[2]) << 8) | key[3];
    h += 4;
  }
  // substr clamps to what is left, so a payload cut short comes out shorter and is caught by the
  // check below rather than throwing.
  f.payload = std::string(b.substr(h, n));
  EXPECT_EQ(f.payload.size(), n) << "frame cut short";
  // Unmasked byte by byte, as plainly as the rule reads.
  for (std::size_t i = 0; i < f.payload.size(); ++i) f.payload[i] = static_cast<char>(f.payload[i] ^ key[i % 4]);
  // Header plus payload, which lets a caller check that the frame filled exactly the bytes
  // appended and nothing more.
  f.size = h + f.payload.size();
  return f;
}

// Every event the reader gives for `bytes`, fed `step` bytes at a time (0: all at once), as short
// descriptions; a fault ends the list as "error: <its message>".
std::vector<std::string> events_of(std::string_view bytes, std::size_t step = 0, std::size_t limit = kMessageMax) {
  // The reader is driven in two steps: put hands it bytes, next hands back one event at a time and
  // returns None once it needs more input.
  FrameReader reader(limit);
  std::vector<std::string> seen;
  // A step of 0 would never advance the loop; it becomes the whole input, or 1 for empty input,
  // where the loop then does not run at all.
  if (step == 0) step = bytes.size() ? bytes.size() : 1;
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    // substr clamps the last chunk, so 10 bytes at step 7 go in as 7 then 3, splitting headers and
    // payloads at arbitrary points.
    reader.put(bytes.substr(at, step));
    // One chunk can complete several frames or none, so events are drained until None before the
    // next chunk is put.
    for (;;) {
      boost::system::error_code ec;
      FrameEvent ev = reader.next(ec);
      if (ec) {
        // A fault comes with no event of its own.
        EXPECT_EQ(ev.kind, FrameEvent::Kind::None);
        seen.push_back("error: " + ec.message());
        // Nothing is read after a fault: not what was behind it, nor what comes later.
        reader.put(frame(kFin | kText, "later"));
        // Each of these calls gets a fresh error code, so the fault must not be reported again
        // either, even with a whole valid frame now buffered.
        for (int i = 0; i < 3; ++i) {
          boost::system::error_code again;
          EXPECT_EQ(reader.next(again).kind, FrameEvent::Kind::None);
          EXPECT_FALSE(again) << again.message();
        }
        return seen;
      }
      if (ev.kind == FrameEvent::Kind::None) break;
      switch (ev.kind) {
        case FrameEvent::Kind::Message:
          // The text flag only chooses the prefix; the payload is printed as received.
          seen.push_back((ev.text ? "text:" : "binary:") + std::string(ev.payload));
          break;
        case FrameEvent::Kind::Ping: seen.push_back("ping:" + std::string(ev.payload)); break;
        case FrameEvent::Kind::Pong: seen.push_back("pong:" + std::string(ev.payload)); break;
        case FrameEvent::Kind::Close:
          // A close with a code always ends with a colon, so code 1000 with an empty reason prints
          // as "close:1000:" and stays distinct from a close without any code.
          seen.push_back(ev.close_code ? "close:" + std::to_string(*ev.close_code) + ":" + std::string(ev.close_reason)
                                       : "close");
          break;
        case FrameEvent::Kind::None: break;
      }
    }
  }
  return seen;
}

// Builds the same "error: " line that events_of records, so expected lists compare as plain
// strings.
std::string error_text(websocket::error e) { return "error: " + boost::system::error_code(e).message(); }

}  // namespace

TEST(WsFrames, WrittenFramesAreMaskedAndUseTheShortestLength) {
  // Sizes straddle the length-form edges at 125/126 and 65535/65536, and sit around 4, 8 and 16 so
  // the four-byte mask cycle ends at every offset; the last size, 65540, needs the 64-bit form.
  const std::size_t sizes[] = {0, 1, 3, 7, 8, 9, 15, 16, 17, 125, 126, 127, 65535, 65536, 65537 + 3};
  // Keys with four different bytes show whether the key is written in wire order; 0xFFFFFFFF flips
  // every bit of the payload.
  const std::uint32_t masks[] = {0x00000000u, 0x12345678u, 0xFFFFFFFFu, 0xA1B2C3D4u};
  for (std::size_t n : sizes) {
    for (std::uint32_t mask : masks) {
      const std::string payload = pattern(n);
      // Appended after what is already there, which stays as it was.
      std::string out = "before";
      append_frame(out, Opcode::Binary, payload, mask);
      // append_frame must add after the existing contents and leave those six bytes untouched.
      ASSERT_EQ(out.substr(0, 6), "before");
      ClientFrame f = read_client_frame(std::string_view(out).substr(6));
      SCOPED_TRACE("size " + std::to_string(n) + " mask " + std::to_string(mask));
      EXPECT_TRUE(f.fin);
      EXPECT_EQ(f.rsv, 0u);
      EXPECT_EQ(f.op, kBinary);
      EXPECT_TRUE(f.masked);
      // The shortest form is required: 125 gives 7, 126 and 65535 give 16, 65536 gives 64.
      EXPECT_EQ(f.len_form, n < 126 ? 7 : n <= 0xFFFF ? 16 : 64);
      EXPECT_EQ(f.key, mask);
      EXPECT_EQ(f.size, out.size() - 6);
      // Compared with EXPECT_TRUE, so a failure prints only the message and not payloads of up to
      // 65540 bytes.
      EXPECT_TRUE(f.payload == payload) << "payload differs after unmasking";
    }
  }
}

TEST(WsFrames, EveryOpcodeIsWrittenAsGiven) {
  const std::pair<Opcode, unsigned> ops[] = {{Opcode::Text, kText},
                                             {Opcode::Binary, kBinary},
                                             {Opcode::Close, kClose},
                                             {Opcode::Ping, kPing},
                                             {Opcode::Pong, kPong}};
  for (auto [op, code] : ops) {
    std::string out;
    // Payload and mask stay the same across opcodes, so only the opcode nibble may differ between
    // the frames.
    append_frame(out, op, "stop", 0x01020304u);
    ClientFrame f = read_client_frame(out);
    EXPECT_EQ(f.op, code);
    EXPECT_TRUE(f.fin);
    EXPECT_EQ(f.payload, "stop");
  }
}

TEST(WsFrames, EveryLengthFormIsReadBack) {
  for (std::size_t n : {std::size_t{0}, std::size_t{125}, std::size_t{126}, std::size_t{65535}, std::size_t{65536},
                        std::size_t{200000}}) {
    const std::string payload = pattern(n);
    for (unsigned first : {kFin | kBinary, kFin | kText}) {
      // The pattern is valid UTF-8 only at some lengths, such as 0, so text frames are tried only
      // there; the loop below covers text at each length form.
      if (first == (kFin | kText) && !valid_utf8(payload)) continue;
      // frame() picks the shortest form here, so 125, 126, 65535 and 65536 fall on both sides of
      // each edge and 200000 needs 64 bits.
      std::vector<std::string> seen = events_of(frame(first, payload));
      ASSERT_EQ(seen.size(), 1u) << n;
      EXPECT_TRUE(seen[0] == (first == (kFin | kText) ? "text:" : "binary:") + payload) << n;
    }
  }
  // A text payload at each length form, valid UTF-8.
  for (std::size_t n : {std::size_t{125}, std::size_t{126}, std::size_t{65535}, std::size_t{65536}}) {
    const std::string payload(n, 'x');
    EXPECT_EQ(events_of(frame(kFin | kText, payload)), std::vector<std::string>{"text:" + payload}) << n;
  }
}

TEST(WsFrames, SameEventsFedByteByByteOrAllAtOnce) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> events;
  };
  const std::string big = std::string(300, 'b');
  // Control frames between fragments come out at once, ahead of the message they interrupt; a
  // UTF-8 character split across fragments is accepted, and a close between fragments ends the
  // list with the partial message never delivered.
  const Case cases[] = {
      {"one text", frame(kFin | kText, "hello"), {"text:hello"}},
      {"empty messages", frame(kFin | kText, "") + frame(kFin | kBinary, ""), {"text:", "binary:"}},
      {"fragmented text with controls between",
       frame(kText, "he") + frame(kFin | kPing, "p1") + frame(kCont, "ll") + frame(kFin | kPong, "q") +
           frame(kFin | kCont, "o"),
       {"ping:p1", "pong:q", "text:hello"}},
      {"fragmented binary, a long middle fragment",
       frame(kBinary, "\x80") + frame(kCont, big) + frame(kFin | kPing, "") + frame(kFin | kCont, "\xff"),
       {"ping:", "binary:\x80" + big + "\xff"}},
      {"empty fragments", frame(kText, "") + frame(kCont, "") + frame(kFin | kCont, ""), {"text:"}},
      {"a character split across fragments", frame(kText, "h\xC3") + frame(kFin | kCont, "\xA9!"), {"text:h\xC3\xA9!"}},
      {"a four-byte character split three ways",
       frame(kText, "\xF0\x9F") + frame(kCont, "\x98") + frame(kFin | kCont, "\x80"),
       {"text:\xF0\x9F\x98\x80"}},
      {"messages after a fragmented one",
       frame(kBinary, "a") + frame(kFin | kCont, "b") + frame(kFin | kText, "c") + frame(kFin | kBinary, "d"),
       {"binary:ab", "text:c", "binary:d"}},
      {"close without a code", frame(kFin | kClose, ""), {"close"}},
      {"close with a code", frame(kFin | kClose, close_payload(1000)), {"close:1000:"}},
      {"close with a reason", frame(kFin | kClose, close_payload(1001, "bye \xC3\xA9")), {"close:1001:bye \xC3\xA9"}},
      {"close between fragments", frame(kText, "a") + frame(kFin | kClose, close_payload(1000)), {"close:1000:"}},
      {"16-bit and 64-bit lengths in a row",
       frame(kFin | kText, big) + frame(kFin | kBinary, pattern(70000)),
       {"text:" + big, "binary:" + pattern(70000)}},
      {"control payloads of 125 bytes",
       frame(kFin | kPing, std::string(125, 'p')) + frame(kFin | kClose, close_payload(1000, std::string(123, 'r'))),
       {"ping:" + std::string(125, 'p'), "close:1000:" + std::string(123, 'r')}},
  };
  for (const auto& c : cases) {
    // The same bytes must give the same events whether fed whole, one byte at a time, or seven at
    // a time, so no result may depend on where a chunk happens to end.
    EXPECT_EQ(events_of(c.bytes), c.events) << c.what;
    EXPECT_EQ(events_of(c.bytes, 1), c.events) << c.what << ", byte by byte";
    EXPECT_EQ(events_of(c.bytes, 7), c.events) << c.what << ", seven bytes at a time";
  }
}

TEST(WsFrames, CloseCodes) {
  // Those a peer may send, as the previous stream took them.
  for (std::uint16_t code :
       {1000, 1001, 1002, 1003, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 3000, 3999, 4000, 4999, 5000, 65535}) {
    // Accepted: the listed codes between 1000 and 1013 and any code from 3000 up, including 5000
    // and 65535; each gives a close event with an empty reason.
    EXPECT_EQ(events_of(frame(kFin | kClose, close_payload(code))),
              std::vector<std::string>{"close:" + std::to_string(code) + ":"})
        << code;
  }
  // Never to be sent: unused, reserved, or meant only for local reports.
  for (std::uint16_t code : {0, 1, 999, 1004, 1005, 1006, 1014, 1015, 1016, 1100, 2000, 2999}) {
    // Each of these gives bad_close_code alone, with no close event reported before it.
    EXPECT_EQ(events_of(frame(kFin | kClose, close_payload(code))),
              std::vector<std::string>{error_text(websocket::error::bad_close_code)})
        << code;
  }
}

TEST(WsFrames, EveryProtocolFaultIsReportedOnce) {
  struct Case {
    std::string what;
    std::string bytes;
    websocket::error fault;
    // Only the size cases lower this, to 8.
    std::size_t limit = kMessageMax;
    std::vector<std::string> before = {};  // events read before the fault
  };
  using E = websocket::error;
  // Each case holds one fault. frame() never sets the mask bit, so masked frames are written as
  // raw bytes; the over-limit length cases announce more than 8 bytes with no payload behind them,
  // so the fault has to come from the header alone.
  std::vector<Case> cases = {
      {"reserved bit 1", frame(kFin | 0x40 | kText, "a"), E::bad_reserved_bits},
      {"reserved bit 2", frame(kFin | 0x20 | kBinary, "a"), E::bad_reserved_bits},
      {"reserved bit 3", frame(kFin | 0x10 | kPing, ""), E::bad_reserved_bits},
      {"reserved bit on a continuation", frame(kText, "a") + frame(kFin | 0x40 | kCont, "b"), E::bad_reserved_bits},
      {"masked server frame", std::string("\x81\x81\x01\x02\x03\x04", 6) + "\x60", E::bad_masked_frame},
      {"masked empty ping", std::string("\x89\x80\x00\x00\x00\x00", 6), E::bad_masked_frame},
      {"ping without FIN", frame(kPing, ""), E::bad_control_fragment},
      {"pong without FIN", frame(kPong, "x"), E::bad_control_fragment},
      {"close without FIN", frame(kClose, close_payload(1000)), E::bad_control_fragment},
      {"ping over 125 bytes", frame(kFin | kPing, std::string(126, 'p')), E::bad_control_size},
      {"close over 125 bytes", frame(kFin | kClose, close_payload(1000, std::string(124, 'r'))), E::bad_control_size},
      {"16-bit length for 125 bytes", frame(kFin | kText, std::string(125, 'x'), 16), E::bad_size},
      {"16-bit length for nothing", frame(kFin | kBinary, "", 16), E::bad_size},
      {"64-bit length for 65535 bytes", frame(kFin | kBinary, std::string(65535, 'x'), 64), E::bad_size},
      {"64-bit length for 126 bytes", frame(kFin | kBinary, std::string(126, 'x'), 64), E::bad_size},
      {"64-bit length with the top bit", std::string("\x82\x7f\x80\x00\x00\x00\x00\x00\x00\x00", 10), E::bad_size},
      {"continuation without a message", frame(kFin | kCont, "a"), E::bad_continuation},
      {"continuation after a whole message",
       frame(kFin | kText, "a") + frame(kCont, "b"),
       E::bad_continuation,
       kMessageMax,
       {"text:a"}},
      {"continuation after a fragmented message ended",
       frame(kText, "a") + frame(kFin | kCont, "b") + frame(kFin | kCont, "c"),
       E::bad_continuation,
       kMessageMax,
       {"text:ab"}},
      {"text frame inside a message", frame(kText, "a") + frame(kFin | kText, "b"), E::bad_data_frame},
      {"binary frame inside a message", frame(kBinary, "a") + frame(kBinary, "b"), E::bad_data_frame},
      {"message over the limit", frame(kFin | kText, "123456789"), E::message_too_big, 8},
      {"fragments over the limit", frame(kBinary, "12345") + frame(kFin | kCont, "6789"), E::message_too_big, 8},
      {"a length over the limit, before its payload", std::string("\x82\x7f\x00\x00\x00\x01\x00\x00\x00\x00", 10),
       E::message_too_big, 8},
      {"close payload of one byte", frame(kFin | kClose, "\x03"), E::bad_close_size},
      {"invalid close code", frame(kFin | kClose, close_payload(1005)), E::bad_close_code},
      {"invalid UTF-8 in a close reason", frame(kFin | kClose, close_payload(1000, "ok\xFF")), E::bad_close_payload},
      {"truncated UTF-8 in a close reason", frame(kFin | kClose, close_payload(1000, "\xE2\x82")),
       E::bad_close_payload},
      {"invalid UTF-8 in a text message", frame(kFin | kText, "ab\xC0\xAF"), E::bad_frame_payload},
      {"text message ending inside a character", frame(kFin | kText, "ab\xE2\x82"), E::bad_frame_payload},
      {"invalid UTF-8 split across fragments", frame(kText, "a\xC3") + frame(kFin | kCont, "("), E::bad_frame_payload},
      {"fragmented text ending inside a character", frame(kText, "a") + frame(kFin | kCont, "\xF0\x9F\x98"),
       E::bad_frame_payload},
      {"surrogate in a fragmented text", frame(kText, "\xED") + frame(kFin | kCont, "\xA0\x80"), E::bad_frame_payload},
  };
  // These are the opcodes left undefined. Without FIN, 11 to 15 would also be control fragments,
  // yet bad_opcode is expected, so the opcode check comes first.
  for (unsigned op : {3u, 4u, 5u, 6u, 7u, 11u, 12u, 13u, 14u, 15u}) {
    cases.push_back({"opcode " + std::to_string(op), frame(kFin | op, ""), E::bad_opcode});
    cases.push_back({"opcode " + std::to_string(op) + " without FIN", frame(op, "x"), E::bad_opcode});
  }
  for (const auto& c : cases) {
    // Events read before the fault, then the fault's own line, which must be the last.
    std::vector<std::string> expected = c.before;
    expected.push_back(error_text(c.fault));
    // Whatever follows the fault is never read.
    const std::string bytes = c.bytes + frame(kFin | kText, "after");
    EXPECT_EQ(events_of(bytes, 0, c.limit), expected) << c.what;
    EXPECT_EQ(events_of(bytes, 1, c.limit), expected) << c.what << ", byte by byte";
  }
}

TEST(WsFrames, TheLimitHoldsTheWholeMessage) {
  // Exactly at the limit passes, in one frame or in several.
  EXPECT_EQ(events_of(frame(kFin | kText, "12345678"), 0, 8), std::vector<std::string>{"text:12345678"});
  // With a limit of 8 the fragments add up to 4 + 4 = 8 and pass; the empty ping between them does
  // not count towards the limit.
  EXPECT_EQ(events_of(frame(kBinary, "1234") + frame(kFin | kPing, "") + frame(kFin | kCont, "5678"), 0, 8),
            (std::vector<std::string>{"ping:", "binary:12345678"}));
  // Control frames do not count towards it, nor do earlier messages.
  EXPECT_EQ(events_of(frame(kFin | kText, "12345678") + frame(kFin | kText, "abcdefgh"), 1, 8),
            (std::vector<std::string>{"text:12345678", "text:abcdefgh"}));
}

TEST(WsFrames, AFaultInAHeaderIsReportedBeforeItsPayload) {
  // A gateway may send a header and never the payload behind it: the close must not wait for it.
  struct Case {
    const char* what;
    std::string bytes;
    websocket::error fault;
  };
  using E = websocket::error;
  // Every input stops at a header or inside a payload, so each fault has to be reported without
  // the rest arriving. The 16-bit case announces 126, a minimal length, so its only fault is 126 >
  // 8; the fragment case has 5 bytes buffered and announces 4 more, 9 > 8.
  const Case cases[] = {
      {"a 64-bit length over the limit", std::string("\x82\x7f\x00\x00\x00\x01\x00\x00\x00\x00", 10),
       E::message_too_big},
      {"a 16-bit length over the limit", std::string("\x81\x7e\x00\x7e", 4), E::message_too_big},
      {"a fragment taking the message over the limit", frame(kBinary, "12345") + std::string("\x80\x04", 2),
       E::message_too_big},
      {"a reserved bit", std::string("\xC1\x05", 2), E::bad_reserved_bits},
      {"a masked frame", std::string("\x81\x85", 2), E::bad_masked_frame},
      {"an unknown opcode", std::string("\x83\x05", 2), E::bad_opcode},
      {"a continuation without a message", std::string("\x80\x05", 2), E::bad_continuation},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(events_of(c.bytes, 0, 8), std::vector<std::string>{error_text(c.fault)}) << c.what;
    EXPECT_EQ(events_of(c.bytes, 1, 8), std::vector<std::string>{error_text(c.fault)}) << c.what << ", byte by byte";
  }
}

TEST(WsFrames, ValidUtf8) {
  struct Case {
    const char* what;
    std::string text;
    bool valid;
  };
  // Valid cases are the lowest and highest of each sequence length and the edges around the
  // surrogates and U+10FFFF; invalid ones cover overlong forms, surrogates, values past U+10FFFF,
  // lead bytes that can never start a character, cut sequences and stray continuation bytes.
  const Case cases[] = {
      {"empty", "", true},
      {"ASCII", "a\x7f", true},
      {"two bytes, lowest", "\xC2\x80", true},
      {"two bytes, highest", "\xDF\xBF", true},
      {"three bytes, lowest", "\xE0\xA0\x80", true},
      {"before the surrogates", "\xED\x9F\xBF", true},
      {"after the surrogates", "\xEE\x80\x80", true},
      {"U+FFFF", "\xEF\xBF\xBF", true},
      {"four bytes, lowest", "\xF0\x90\x80\x80", true},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
      {"mixed", "h\xC3\xA9llo \xE4\xB8\xAD \xF0\x9F\x98\x80", true},
      {"lone continuation", "\x80", false},
      {"lone last continuation", "\xBF", false},
      {"overlong two bytes (C0)", "\xC0\x80", false},
      {"overlong two bytes (C1)", "\xC1\xBF", false},
      {"overlong three bytes", "\xE0\x9F\xBF", false},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
      {"overlong NUL in three", "\xE0\x80\x80", false},
      {"first surrogate", "\xED\xA0\x80", false},
      {"last surrogate", "\xED\xBF\xBF", false},
      {"over U+10FFFF", "\xF4\x90\x80\x80", false},
      {"F5 lead", "\xF5\x80\x80\x80", false},
      {"five bytes", "\xF8\x88\x80\x80\x80", false},
      {"FE", "\xFE", false},
      {"FF", "\xFF", false},
      {"two bytes cut", "\xC2", false},
      {"three bytes cut after two", "\xE2\x82", false},
      {"four bytes cut after three", "\xF0\x9F\x98", false},
      {"cut, then ASCII",
       "\xE2\x82"
       "a",
       false},
      {"bad second byte", "\xE2\x28\xA1", false},
      {"bad third byte", "\xE2\x82\x28", false},
      {"bad fourth byte", "\xF0\x90\x80\x41", false},
      {"continuation after a whole character", "\xC3\xA9\xA9", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(valid_utf8(c.text), c.valid) << c.what;
    // At every offset in and around an eight-byte ASCII run, and with ASCII after it.
    for (std::size_t pad = 0; pad <= 17; ++pad) {
      for (std::size_t tail : {std::size_t{0}, std::size_t{1}, std::size_t{9}}) {
        // With pad 8 the case starts right after one full eight-byte run, and a tail of 9 puts
        // more than a full run after it, so a cut sequence followed by ASCII must still be
        // refused.
        std::string t = std::string(pad, 'a') + c.text + std::string(tail, 'z');
        EXPECT_EQ(valid_utf8(t), c.valid) << c.what << " after " << pad << " ASCII bytes, " << tail << " after";
      }
    }
  }
}
