// The contract keys a futures/options order and a margin estimate write alike: the same keys for the
// same members, the second leg's keys only when that leg is set.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "vorel/types/enum_info.hpp"

namespace vorel::methods::futopt {

// `suffix` is "" for a single body and the item's position inside a batch.
template <class R>
void write_contract_keys(const R& r, const std::string& suffix, nlohmann::json& o) {
  auto code = [](auto member) { return std::string(request_code(member)); };
  o["lino" + suffix] = code(r.market_type);
  o["losh" + suffix] = code(r.buy_sell);
  o["symb" + suffix] = r.symbol;
  o["mark" + suffix] = r.market;
  o["exdt" + suffix] = r.expired_date;
  o["txsh" + suffix] = r.lot ? nlohmann::json(*r.lot) : nlohmann::json(nullptr);
  if (r.call_put) o["capu" + suffix] = code(*r.call_put);
  if (r.exercise_price) o["stpr" + suffix] = *r.exercise_price;
  if (r.second_symbol) o["sesy" + suffix] = *r.second_symbol;
  if (r.second_expired_date) o["seed" + suffix] = *r.second_expired_date;
  if (r.second_buy_sell) o["sels" + suffix] = code(*r.second_buy_sell);
  if (r.second_call_put) o["secp" + suffix] = code(*r.second_call_put);
  if (r.second_exercise_price) o["sesp" + suffix] = *r.second_exercise_price;
}

}  // namespace vorel::methods::futopt
