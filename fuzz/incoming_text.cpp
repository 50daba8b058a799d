// Any text from the gateway: classification and the log line written for it never crash or hang; the
// quick JSON reader reads what it takes as the library does, and compact text is the library's dump.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json_values.hpp"
#include "util/json_quick.hpp"
#include "util/mask.hpp"
#include "vorel/incoming_message.hpp"
#include "vorel/method_call.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vorel::IncomingMessage message = vorel::parse_incoming_message(text);
  (void)vorel::kind_name(message.kind);
  if (message.error) (void)message.error->display();
  const std::string compact = vorel::compact_json_text(message.body);
  if (compact != message.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) __builtin_trap();
  (void)vorel::mask_secrets(compact);
  (void)vorel::mask_secrets(text);

  if (auto quick = vorel::quick_json(text)) {
    nlohmann::json lib;
    try {
      lib = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception&) {
      __builtin_trap();  // taken, but the library refuses it
    }
    if (!vorel::testing::same_json(*quick, lib)) __builtin_trap();
  }
  return 0;
}
