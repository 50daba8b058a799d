/*
 * Builds outgoing client frames and parses incoming ones. append_frame writes one unfragmented,
 * masked frame onto a string. FrameReader gathers bytes through prepare and commit, or put, and
 * next returns one event per call: a ping, pong, close or whole data message. An empty event means
 * no complete frame is buffered yet. After the first error, every later call returns empty. A
 * payload taken straight from the buffer stays valid only until the next prepare moves the bytes.
 */
#include "transport/ws_frames.hpp"

#include <boost/beast/websocket/error.hpp>
#include <cstring>

namespace vorel::transport::ws {

namespace websocket = boost::beast::websocket;

// The head is at most 14 bytes: two fixed, then 2 or 8 length bytes, then the four key bytes. For
// example, n = 300 gives 0x80|126, 0x01, 0x2C and then the key, so eight bytes in all.
void append_frame(std::string& out, Opcode op, std::string_view payload, std::uint32_t mask) {
  const std::size_t n = payload.size();
  unsigned char head[14];
  std::size_t h = 0;
  head[h++] = static_cast<unsigned char>(0x80 | static_cast<unsigned>(op));
  if (n < 126) {
    head[h++] = static_cast<unsigned char>(0x80 | n);
  } else if (n <= 0xFFFF) {
    head[h++] = 0x80 | 126;
    head[h++] = static_cast<unsigned char>(n >> 8);
    head[h++] = static_cast<unsigned char>(n);
  } else {
    head[h++] = 0x80 | 127;
    // The 64-bit length is written most significant byte first.
    for (int shift = 56; shift >= 0; shift -= 8) head[h++] = static_cast<unsigned char>(std::uint64_t(n) >> shift);
  }
  unsigned char key[4] = {static_cast<unsigned char>(mask >> 24), static_cast<unsigned char>(mask >> 16),
                          static_cast<unsigned char>(mask >> 8), static_cast<unsigned char>(mask)};
  std::memcpy(head + h, key, 4);
  h += 4;
  const std::size_t start = out.size();
  out.resize(start + h + n);
  char* dst = out.data() + start;
  std::memcpy(dst, head, h);
  dst += h;
  const char* src = payload.data();
  std::size_t i = 0;
  // Eight bytes at a time: the key repeats every four, so a doubled key masks a word.
  std::uint64_t key8;
  // Building the word byte by byte and copying it in keeps the key's byte order the same on any
  // host, so each word XOR matches key[i & 3] byte for byte.
  unsigned char k8[8] = {key[0], key[1], key[2], key[3], key[0], key[1], key[2], key[3]};
  std::memcpy(&key8, k8, 8);
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, src + i, 8);
    w ^= key8;
    std::memcpy(dst + i, &w, 8);
  }
  // The word loop only ever advances by 8, so i & 3 picks up the key where the loop left off.
  for (; i < n; ++i) dst[i] = static_cast<char>(src[i] ^ key[i & 3]);
}

bool valid_utf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    // ASCII runs, eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      // A set high bit in any of the eight bytes leaves the fast path; that byte is then checked
      // on its own below.
      if (w & 0x8080808080808080ull) break;
      p += 8;
    }
    if (p == end) break;
    unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    auto lead = utf8_lead(c);
    if (!lead) return false;
    const std::size_t need = lead->continuations;
    const unsigned char lo = lead->lo, hi = lead->hi;
    // Every continuation byte must lie inside the text. A lead needing two continuations with only
    // one byte after it is refused.
    if (static_cast<std::size_t>(end - p) <= need) return false;
    // Only the second byte has bounds that depend on the lead; the later ones need just the
    // 10xxxxxx form.
    if (p[1] < lo || p[1] > hi) return false;
    for (std::size_t j = 2; j <= need; ++j)
      if ((p[j] & 0xC0) != 0x80) return false;
    p += need + 1;
  }
  return true;
}

namespace {

// The codes the previous stream took: a gateway restarting may say so (1012, 1013) and its close must
// stay an orderly one. Unused, reserved and local-only codes are refused.
bool valid_close_code(std::uint16_t code) {
  // 1004 to 1006 and 1014 to 2999 fall through to false.
  if (code >= 1000 && code <= 1003) return true;
  if (code >= 1007 && code <= 1013) return true;
  return code >= 3000;
}

}  // namespace

char* FrameReader::prepare(std::size_t n) {
  // What was consumed is dropped before more is read, so the buffer holds at most one partial message.
  if (pos_ > 0) {
    // Unconsumed bytes move to the front, so pos_ is zero whenever new bytes are written.
    std::memmove(in_.data(), in_.data() + pos_, filled_ - pos_);
    filled_ -= pos_;
    pos_ = 0;
  }
  // The buffer only grows, never shrinks.
  if (in_.size() < filled_ + n) in_.resize(filled_ + n);
  return in_.data() + filled_;
}

void FrameReader::put(std::string_view bytes) {
  char* at = prepare(bytes.size());
  std::memcpy(at, bytes.data(), bytes.size());
  commit(bytes.size());
}

FrameEvent FrameReader::next(boost::system::error_code& ec) {
  if (failed_) return {};
  FrameEvent ev = next_frame(ec);
  if (ec) failed_ = true;
  return ev;
}

FrameEvent FrameReader::next_frame(boost::system::error_code& ec) {
  for (;;) {
    const auto* p = reinterpret_cast<const unsigned char*>(in_.data()) + pos_;
    const std::size_t avail = filled_ - pos_;
    // A header needs at least two bytes; until then nothing is consumed.
    if (avail < 2) return {};
    const bool fin = p[0] & 0x80;
    const unsigned op = p[0] & 0x0F;
    if (p[0] & 0x70) {
      ec = websocket::error::bad_reserved_bits;
      return {};
    }
    if (p[1] & 0x80) {
      ec = websocket::error::bad_masked_frame;
      return {};
    }
    std::uint64_t len = p[1] & 0x7F;
    std::size_t h = 2;
    if (len == 126) {
      if (avail < 4) return {};
      len = (std::uint64_t(p[2]) << 8) | p[3];
      h = 4;
      // A length must use its shortest form: a 16-bit length under 126, or a 64-bit length of
      // 0xFFFF or less or with its top bit set, is refused.
      if (len < 126) {
        ec = websocket::error::bad_size;
        return {};
      }
    } else if (len == 127) {
      if (avail < 10) return {};
      len = 0;
      for (int i = 0; i < 8; ++i) len = (len << 8) | p[2 + i];
      h = 10;
      if (len <= 0xFFFF || (len >> 63)) {
        ec = websocket::error::bad_size;
        return {};
      }
    }
    const bool control = op >= 8;
    if (control) {
      if (op > 10) {
        ec = websocket::error::bad_opcode;
        return {};
      }
      if (!fin) {
        ec = websocket::error::bad_control_fragment;
        return {};
      }
      if (len > 125) {
        ec = websocket::error::bad_control_size;
        return {};
      }
    } else if (op > 2) {
      ec = websocket::error::bad_opcode;
      return {};
    } else if (op == 0 && !in_message_) {
      ec = websocket::error::bad_continuation;
      return {};
    } else if (op != 0 && in_message_) {
      ec = websocket::error::bad_data_frame;
      return {};
    }
    // The limit is checked from the header alone, so an oversized message fails before its payload
    // arrives. Fragments count together with what is already gathered.
    if (!control && (in_message_ ? message_.size() : 0) + len > message_max_) {
      ec = websocket::error::message_too_big;
      return {};
    }
    // An incomplete payload leaves pos_ untouched, so the same header is parsed again once more
    // bytes come.
    if (avail - h < len) return {};
    std::string_view payload(reinterpret_cast<const char*>(p) + h, static_cast<std::size_t>(len));
    pos_ += h + static_cast<std::size_t>(len);

    FrameEvent ev;
    if (control) {
      if (op == 9) {
        ev.kind = FrameEvent::Kind::Ping;
        ev.payload = payload;
      } else if (op == 10) {
        ev.kind = FrameEvent::Kind::Pong;
        ev.payload = payload;
      } else {
        ev.kind = FrameEvent::Kind::Close;
        // A close may carry no payload, but never a lone byte.
        if (payload.size() == 1) {
          ec = websocket::error::bad_close_size;
          return {};
        }
        if (payload.size() >= 2) {
          auto code = static_cast<std::uint16_t>((static_cast<unsigned char>(payload[0]) << 8) |
                                                 static_cast<unsigned char>(payload[1]));
          if (!valid_close_code(code)) {
            ec = websocket::error::bad_close_code;
            return {};
          }
          ev.close_code = code;
          ev.close_reason = payload.substr(2);
          if (!valid_utf8(ev.close_reason)) {
            ec = websocket::error::bad_close_payload;
            return {};
          }
        }
      }
      return ev;
    }
    // A continuation frame keeps the type of the frame that began the message.
    if (op != 0) message_text_ = op == 1;
    if (fin && !in_message_) {
      // A message in one frame is handed on straight from the buffer.
      if (message_text_ && !valid_utf8(payload)) {
        ec = websocket::error::bad_frame_payload;
        return {};
      }
      ev.kind = FrameEvent::Kind::Message;
      ev.text = message_text_;
      ev.payload = payload;
      return ev;
    }
    // Control frames between fragments return above without touching the gathered message. A
    // fragment that is not the last loops straight on to the next buffered frame.
    if (!in_message_) message_.clear();
    in_message_ = true;
    message_.append(payload);
    if (!fin) continue;
    in_message_ = false;
    if (message_text_ && !valid_utf8(message_)) {
      ec = websocket::error::bad_frame_payload;
      return {};
    }
    ev.kind = FrameEvent::Kind::Message;
    ev.text = message_text_;
    ev.payload = message_;
    // This payload views message_, which stays as it is until the next fragmented message begins.
    ev.assembled = true;
    return ev;
  }
}

}  // namespace vorel::transport::ws
