// WebSocket frames as a client writes and reads them: masked out, unmasked in, no extensions. Pure: no
// socket, so every rule of the framing is tested from bytes.
#pragma once

#include <boost/system/error_code.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorel::transport::ws {

enum class Opcode : std::uint8_t { Continuation = 0, Text = 1, Binary = 2, Close = 8, Ping = 9, Pong = 10 };

// The largest message taken from the gateway.
inline constexpr std::size_t kMessageMax = 16 * 1024 * 1024;

// Appends one whole frame (FIN set) carrying `payload`, masked with `mask`.
void append_frame(std::string& out, Opcode op, std::string_view payload, std::uint32_t mask);

// What a UTF-8 sequence that starts with `lead` still needs: its count of continuation bytes and the
// range allowed for the first of them (the others are 0x80 to 0xBF); nothing for a byte that starts none.
struct Utf8Lead {
  std::size_t continuations;
  unsigned char lo, hi;
};
inline std::optional<Utf8Lead> utf8_lead(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return Utf8Lead{1, 0x80, 0xBF};
  if (lead >= 0xE0 && lead <= 0xEF)
    return Utf8Lead{2, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                    static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
  if (lead >= 0xF0 && lead <= 0xF4)
    return Utf8Lead{3, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                    static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
  return std::nullopt;
}

// Whether `text` is well-formed UTF-8.
bool valid_utf8(std::string_view text);

// What the reader found in the bytes received so far.
struct FrameEvent {
  enum class Kind { None, Message, Ping, Pong, Close } kind = Kind::None;
  bool text = false;         // Message: text (else binary)
  std::string_view payload;  // Message, Ping, Pong; valid until the reader is used again
  // Message: assembled from fragments, in a buffer the next fragmented message reuses (else the
  // payload stays valid until more bytes are read).
  bool assembled = false;
  std::optional<std::uint16_t> close_code;
  std::string_view close_reason;
};

// Reads the frames of one incoming stream, whole messages at a time. A protocol fault is reported once
// through `ec` (the WebSocket error of the same name); nothing is read after it, since where the next
// frame would start is no longer known.
class FrameReader {
 public:
  explicit FrameReader(std::size_t message_max = kMessageMax) : message_max_(message_max) {}

  // Room for at least `n` more received bytes; then commit what was written there.
  char* prepare(std::size_t n);
  void commit(std::size_t n) { filled_ += n; }
  // Appends received bytes.
  void put(std::string_view bytes);
  // Memory the reader holds.
  std::size_t reserved() const { return in_.capacity() + message_.capacity(); }
  // Nothing more will be read: the buffers go, and what they held with them.
  void let_go() {
    std::string().swap(in_);
    std::string().swap(message_);
    filled_ = pos_ = 0;
    in_message_ = false;
  }

  // The next complete message or control frame; Kind::None when more bytes are needed, and always
  // once a fault was reported.
  FrameEvent next(boost::system::error_code& ec);

 private:
  FrameEvent next_frame(boost::system::error_code& ec);

  std::size_t message_max_;
  std::string in_;  // its size is the room; only the first filled_ bytes were received
  std::size_t filled_ = 0;
  std::size_t pos_ = 0;  // bytes of in_ consumed
  std::string message_;  // a fragmented message so far
  bool in_message_ = false;
  bool message_text_ = false;
  bool failed_ = false;
};

}  // namespace vorel::transport::ws
