/*
 * Turns a stock push body into the two Python callback arguments, or only checks that the body
 * decodes. An OnFilled push goes through the fill parser and any other kind through the order
 * parser. A body that fails is logged at Error with secrets masked, then yields nothing or false.
 */
#include "stock/stock_push.hpp"

#include "py_model/stock_order_results.hpp"
#include "py_runtime/convert.hpp"
#include "util/log.hpp"
#include "util/mask.hpp"
#include "vorel/vorel_sdk/stock/push_parsers.hpp"

namespace vorel::py {

namespace {

constexpr std::string_view kTarget = "vorel_qon::callback";

template <class Record>
bool decoded(const Result<ParsedPush<Record>>& parsed, const vorel::PushMessage& push) {
  if (parsed) return true;
  // The compact dump replaces invalid UTF-8 instead of throwing, so a malformed body can still be
  // logged here.
  log::error(kTarget, "push body cannot be decoded: " + parsed.error().text() + ", body=" +
                          mask_secrets(push.body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  return false;
}

template <class Record>
std::optional<std::pair<Ref, Ref>> into_args(Result<ParsedPush<Record>>&& parsed, const vorel::PushMessage& push) {
  if (!decoded(parsed, push)) return std::nullopt;
  auto& [message, record] = parsed.value();
  return std::pair<Ref, Ref>{to_py(message), into_py(std::move(record))};
}

}  // namespace

std::optional<std::pair<Ref, Ref>> stock_push_into_py(const vorel::PushMessage& push) {
  if (push.kind == PushKind::OnFilled) return into_args(parse_filled_push(push.body), push);
  return into_args(parse_order_push(push.body), push);
}

bool stock_push_decodes(const vorel::PushMessage& push) {
  if (push.kind == PushKind::OnFilled) return decoded(parse_filled_push(push.body), push);
  return decoded(parse_order_push(push.body), push);
}

}  // namespace vorel::py
