/*
 * Both entry points share one decode step chosen by the push's kind: the delivering path turns the
 * decoded message and record into Python objects, while the undelivered path decodes only so that
 * a failure gets logged.
 */
#include "callback/push_record.hpp"

#include "py_model/futopt_order_results.hpp"
#include "py_model/stock_order_results.hpp"
#include "py_runtime/convert.hpp"
#include "util/log.hpp"
#include "vorel/events/push_routes.hpp"

namespace vorel::py {

namespace {

constexpr std::string_view kTarget = "vorel_qon::callback";

Result<DecodedPush> decoded(const PushRoute& route, const vorel::PushMessage& push) {
  auto parsed = route.decode(push.body);
  if (!parsed) log::error(kTarget, undecodable_push_text(parsed.error(), push.body));
  return parsed;
}

}  // namespace

std::optional<std::pair<Ref, Ref>> push_args_into_py(const vorel::PushMessage& push) {
  auto parsed = decoded(push_route(push.kind), push);
  if (!parsed) return std::nullopt;
  auto& [message, record] = parsed.value();
  // The record is a variant; the visitor moves whichever alternative it holds into into_py, so
  // each record type needs its own conversion.
  Ref py_record = std::visit([](auto& r) { return into_py(std::move(r)); }, record);
  return std::pair<Ref, Ref>{to_py(message), std::move(py_record)};
}

void note_undelivered_push(const vorel::PushMessage& push) {
  static_cast<void>(decoded(push_route(push.kind), push));  // logged when it does not decode
}

}  // namespace vorel::py
