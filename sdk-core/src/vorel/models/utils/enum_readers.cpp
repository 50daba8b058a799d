#include "vorel/models/utils/enum_readers.hpp"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "util/log.hpp"

namespace vorel::models {
namespace {

template <class E>
struct ReplyCodes {
  std::initializer_list<std::pair<std::int64_t, E>> regular;
  std::initializer_list<std::int64_t> unsupported;  // empty when no code reads as UnSupported
};

template <class E>
CodeReading<E> from_code(std::int64_t code, const ReplyCodes<E>& codes) {
  for (const auto& [c, m] : codes.regular)
    if (c == code) return {m, std::nullopt};
  std::string line = std::to_string(code) + ", parse ";
  line += enum_name<E>();
  if (std::find(codes.unsupported.begin(), codes.unsupported.end(), code) != codes.unsupported.end())
    return {E::UnSupported, line + " UnSupported Enum"};
  return {E::UnDefined, line + " Undefined Enum"};
}

template <class E>
E logged(CodeReading<E> r) {
  if (r.info) log::info(kEnumLogTarget, *r.info);
  return r.member;
}

template <class E, class FromCode>
Status read_required(const nlohmann::json& v, E& out, FromCode from) {
  std::int64_t code = 0;
  if (auto s = wire::read_i64(v, code); !s) return s;
  out = logged(from(code));
  return {};
}

template <class E, class FromCode>
Status read_optional(const nlohmann::json& v, std::optional<E>& out, FromCode from) {
  if (v.is_null()) {
    out.reset();
    return {};
  }
  E e{};
  if (auto s = read_required(v, e, from); !s) return s;
  out = e;
  return {};
}

}  // namespace

CodeReading<BSAction> bs_action_from_code(std::int64_t code) {
  using E = BSAction;
  return from_code<E>(code, {{{1, E::Buy}, {2, E::Sell}}, {3, 11, 12, 101, 102}});
}

CodeReading<TimeInForce> time_in_force_from_code(std::int64_t code) {
  using E = TimeInForce;
  return from_code<E>(code, {{{0, E::ROD}, {10, E::FOK}, {20, E::IOC}}, {100}});
}

CodeReading<OrderType> order_type_from_code(std::int64_t code) {
  using E = OrderType;
  return from_code<E>(code,
                      {{{0, E::Stock}, {3, E::Margin}, {4, E::Short}, {6, E::SBL}, {10, E::DayTrade}}, {5, 13, 14}});
}

CodeReading<FutOptOrderType> futopt_order_type_from_code(std::int64_t code) {
  using E = FutOptOrderType;
  // Auto comes back as 2 although it is requested with 6.
  return from_code<E>(code, {{{0, E::New}, {1, E::Close}, {2, E::Auto}, {4, E::FdayTrade}}, {3, 9}});
}

CodeReading<PriceType> price_type_from_code(std::int64_t code) {
  using E = PriceType;
  return from_code<E>(
      code, {{{0, E::Limit}, {10, E::Market}, {1, E::LimitUp}, {2, E::LimitDown}, {21, E::Reference}}, {15, 40, 41}});
}

CodeReading<FutOptPriceType> futopt_price_type_from_code(std::int64_t code) {
  using E = FutOptPriceType;
  return from_code<E>(code, {{{0, E::Limit}, {10, E::Market}, {15, E::RangeMarket}, {21, E::Reference}}, {1, 2, 40, 41}});
}

CodeReading<CallPut> call_put_from_code(std::int64_t code) {
  using E = CallPut;
  return from_code<E>(code, {{{1, E::Call}, {2, E::Put}}, {}});
}

Status parse_bs_action(const nlohmann::json& v, BSAction& out) { return read_required(v, out, bs_action_from_code); }
Status parse_opt_bs_action(const nlohmann::json& v, std::optional<BSAction>& out) {
  return read_optional(v, out, bs_action_from_code);
}
Status parse_opt_time_in_force(const nlohmann::json& v, std::optional<TimeInForce>& out) {
  return read_optional(v, out, time_in_force_from_code);
}
Status parse_order_type(const nlohmann::json& v, OrderType& out) { return read_required(v, out, order_type_from_code); }
Status parse_opt_order_type(const nlohmann::json& v, std::optional<OrderType>& out) {
  return read_optional(v, out, order_type_from_code);
}
Status parse_futopt_order_type(const nlohmann::json& v, FutOptOrderType& out) {
  return read_required(v, out, futopt_order_type_from_code);
}
Status parse_opt_futopt_order_type(const nlohmann::json& v, std::optional<FutOptOrderType>& out) {
  return read_optional(v, out, futopt_order_type_from_code);
}
Status parse_opt_price_type(const nlohmann::json& v, std::optional<PriceType>& out) {
  return read_optional(v, out, price_type_from_code);
}
Status parse_opt_futopt_price_type(const nlohmann::json& v, std::optional<FutOptPriceType>& out) {
  return read_optional(v, out, futopt_price_type_from_code);
}
Status parse_opt_call_put(const nlohmann::json& v, std::optional<CallPut>& out) {
  return read_optional(v, out, call_put_from_code);
}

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
  log::info(kEnumLogTarget, std::to_string(code) + ", parse CallPut Undefined Enum");
  return Error::json(std::to_string(code) + " parse CallPut to Enum error");
}

}  // namespace vorel::models
