// Any text from the gateway: classification and the log line written for it never crash or hang; the
// quick JSON reader reads what it takes as the library does, and compact text is the library's dump.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json_values.hpp"
#include "util/json_compact.hpp"
#include "util/json_quick.hpp"
#include "util/mask.hpp"
#include "vorel/incoming_message.hpp"

namespace {

// What the quick reader takes, the library reads alike.
void check_quick_reader(std::string_view text) {
  auto quick = vorel::quick_json(text);
  if (!quick) return;
  nlohmann::json lib;
  try {
    lib = nlohmann::json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception&) {
    __builtin_trap();  // taken, but the library refuses it
  }
  if (!vorel::testing::same_json(*quick, lib)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  vorel::IncomingMessage message = vorel::parse_incoming_message(text);
  (void)vorel::kind_name(message);
  if (message.error) (void)message.error->display();
  const std::string compact = vorel::compact_json_text(message.body);
  if (compact != message.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) __builtin_trap();
  (void)vorel::mask_secrets(compact);
  (void)vorel::mask_secrets(text);

  // A gateway text is a header and a body, each read on its own.
  check_quick_reader(text);
  if (auto cut = text.find("}{"); cut != std::string_view::npos) {
    check_quick_reader(text.substr(0, cut + 1));
    check_quick_reader(text.substr(cut + 1));
  }
  return 0;
}
