#include "vorel/vorel_sdk/recover_event.hpp"

#include "util/log.hpp"
#include "vorel/command.hpp"
#include "vorel/methods/recover_body.hpp"
#include "vorel/vorel_sdk/operation.hpp"

namespace vorel {

Result<std::vector<models::Recover>> recover_event_data(SdkCore& core) {
  auto reply = query_call(core, WaitingService::RecoverEvent, [&]() -> Result<Command<RecoverEvent>> {
    if (auto s = core.check_logged_in(); !s) return std::move(s).error();
    log::debug("sdk_core::vorel::vorel_sdk::event", "[recover_event_data]");
    return Command<RecoverEvent>{std::nullopt, core.stock_common(), RecoverEvent{}, 1};
  });
  if (!reply) return std::move(reply).error();
  // A reply that is there but is not the record fails with its decoding text, as every reply does.
  auto response = models::read_recover_response(reply.value());
  if (!response) return std::move(response).error();
  return models::parse_recover_response(std::move(response.value()));
}

}  // namespace vorel
