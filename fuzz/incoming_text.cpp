// Any text from the gateway: classification and the log line written for it never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/mask.hpp"
#include "vorel/incoming_message.hpp"
#include "vorel/method_call.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vorel::IncomingMessage message = vorel::parse_incoming_message(text);
  (void)vorel::kind_name(message.kind);
  if (message.error) (void)message.error->display();
  (void)vorel::mask_secrets(vorel::compact_json_text(message.body));
  (void)vorel::mask_secrets(text);
  return 0;
}
