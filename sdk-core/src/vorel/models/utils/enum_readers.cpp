/*
 * Decodes integer codes from JSON into the trading enums. Each *_from_code forwards to from_code,
 * which returns a member and an optional log text. The parse_* readers read an i64 through
 * read_required, log any text through logged and store the member. Their optional forms treat JSON
 * null as absent. parse_opt_call_put_strict accepts only 0, 1 and 2 and fails on any other code.
 */
#include "vorel/models/utils/enum_readers.hpp"

#include <utility>

#include "util/log.hpp"

namespace vorel::models {
namespace {

template <class E>
E logged(CodeReading<E> r) {
  // A reading that carries info text still yields its member, so logging never fails the read.
  if (r.info) log::info(kEnumLogTarget, *r.info);
  return r.member;
}

template <class E>
Status read_required(const nlohmann::json& v, E& out) {
  std::int64_t code = 0;
  // A value that is not an integer returns read_i64's status and leaves out unchanged.
  if (auto s = wire::read_i64(v, code); !s) return s;
  out = logged(from_code<E>(code));
  return {};
}

template <class E>
Status read_optional(const nlohmann::json& v, std::optional<E>& out) {
  // Only JSON null means absent; any other non-integer still fails.
  if (v.is_null()) {
    out.reset();
    return {};
  }
  // Decoded into a local first so a failed read leaves out as it was.
  E e{};
  if (auto s = read_required(v, e); !s) return s;
  out = e;
  return {};
}

}  // namespace

CodeReading<BSAction> bs_action_from_code(std::int64_t code) { return from_code<BSAction>(code); }
CodeReading<TimeInForce> time_in_force_from_code(std::int64_t code) { return from_code<TimeInForce>(code); }
CodeReading<OrderType> order_type_from_code(std::int64_t code) { return from_code<OrderType>(code); }
CodeReading<FutOptOrderType> futopt_order_type_from_code(std::int64_t code) { return from_code<FutOptOrderType>(code); }
CodeReading<PriceType> price_type_from_code(std::int64_t code) { return from_code<PriceType>(code); }
CodeReading<FutOptPriceType> futopt_price_type_from_code(std::int64_t code) { return from_code<FutOptPriceType>(code); }
CodeReading<CallPut> call_put_from_code(std::int64_t code) { return from_code<CallPut>(code); }

Status parse_bs_action(const nlohmann::json& v, BSAction& out) { return read_required(v, out); }
Status parse_opt_bs_action(const nlohmann::json& v, std::optional<BSAction>& out) { return read_optional(v, out); }
Status parse_opt_time_in_force(const nlohmann::json& v, std::optional<TimeInForce>& out) {
  return read_optional(v, out);
}
Status parse_order_type(const nlohmann::json& v, OrderType& out) { return read_required(v, out); }
Status parse_opt_order_type(const nlohmann::json& v, std::optional<OrderType>& out) { return read_optional(v, out); }
Status parse_futopt_order_type(const nlohmann::json& v, FutOptOrderType& out) { return read_required(v, out); }
Status parse_opt_futopt_order_type(const nlohmann::json& v, std::optional<FutOptOrderType>& out) {
  return read_optional(v, out);
}
Status parse_opt_price_type(const nlohmann::json& v, std::optional<PriceType>& out) { return read_optional(v, out); }
Status parse_opt_futopt_price_type(const nlohmann::json& v, std::optional<FutOptPriceType>& out) {
  return read_optional(v, out);
}
Status parse_opt_call_put(const nlohmann::json& v, std::optional<CallPut>& out) { return read_optional(v, out); }

// Takes the same null and integer steps as parse_opt_call_put, but maps the three codes itself
// instead of using from_code.
Status parse_opt_call_put_strict(const nlohmann::json& v, std::optional<CallPut>& out) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  std::int64_t code = 0;
  if (auto s = wire::read_i64(v, code); !s) return s;
  switch (code) {
    case 0: out = CallPut::UnSupported; return {};
    case 1: out = CallPut::Call; return {};
    case 2: out = CallPut::Put; return {};
    default: break;
  }
  // A code such as 3 is both logged and returned as an error, with out left unchanged.
  log::info(kEnumLogTarget, std::to_string(code) + ", parse CallPut Undefined Enum");
  return Error::json(std::to_string(code) + " parse CallPut to Enum error");
}

}  // namespace vorel::models
