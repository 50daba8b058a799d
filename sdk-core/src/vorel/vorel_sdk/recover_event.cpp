#include "vorel/vorel_sdk/recover_event.hpp"

#include "util/log.hpp"
#include "vorel/command.hpp"
#include "vorel/methods/services.hpp"
#include "vorel/vorel_sdk/sdk_core.hpp"

namespace vorel {

Result<std::vector<models::Recover>> recover_event_data(SdkCore& core) {
  if (auto s = core.check_logged_in(); !s) return std::move(s).error();
  log::debug("sdk_core::vorel::vorel_sdk::event", "[recover_event_data]");
  Command<RecoverEvent> command{std::nullopt, core.stock_common(), RecoverEvent{}, 1};
  auto reply = core.call(WaitingService::RecoverEvent, command);
  if (!reply) return std::move(reply).error();
  auto response = models::read_recover_response(reply.value());
  // A reply that is not a record at all reads as no counts.
  if (!response) return std::vector<models::Recover>{};
  return models::parse_recover_response(std::move(response.value()));
}

}  // namespace vorel
