// One row of the futures/options product lists that a login reads ("NFOMACOMS" inside "NFOMACOMS").
// The field names are the gateway's keys; the array form lists them in this order.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/futopt/account/account_rows.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/record.hpp"

namespace vorel::models::futopt {

struct FutOptSymbolMeta {
  std::string txsy;                  // the gateway's product code
  std::string symb;                  // the product's symbol
  std::optional<std::int32_t> sptp;  // options: the strike divisor / multiplier
  std::optional<std::string> orsy;
  std::string type;  // a JSON number as its shortest text ("1"); null gives the empty text
};

constexpr auto description(wire::Tag<FutOptSymbolMeta>) {
  using R = FutOptSymbolMeta;
  using rec::member;
  return rec::describe<R>("FutOptSymbolMeta", member<&R::txsy>("txsy", "txsy"), member<&R::symb>("symb", "symb"),
                          member<&R::sptp>("sptp", "sptp"), member<&R::orsy>("orsy", "orsy"),
                          member<&R::type, number_or_null_to_text>("type", "type"));
}

// The rows of a product-list reply, in order, read by read_account_rows. EmptyTargetResponseError when
// nothing (or null) is at "/NFOMACOMS/NFOMACOMS"; OtherError with the reader's text when it is not a list
// or a row does not read.
inline constexpr rec::Reply kFutOptMappingReply{
    .pointer = "/NFOMACOMS/NFOMACOMS", .fault = rec::Fault::Other, .non_list_is_missing = false};
Result<std::vector<FutOptSymbolMeta>> parse_future_option_mapping_response(const nlohmann::json& reply);

}  // namespace vorel::models::futopt
