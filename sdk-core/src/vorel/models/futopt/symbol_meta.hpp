// One row of the futures/options product lists that a login reads ("NFOMACOMS" inside "NFOMACOMS").
// The field names are the gateway's keys; the array form lists them in this order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/error.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"

namespace vorel::models::futopt {

struct FutOptSymbolMeta {
  std::string txsy;                 // the gateway's product code
  std::string symb;                 // the product's symbol
  std::optional<std::int32_t> sptp;  // options: the strike divisor / multiplier
  std::optional<std::string> orsy;
  std::string type;  // a JSON number as its shortest text ("1"); null gives the empty text
};

constexpr auto wire_record(wire::Tag<FutOptSymbolMeta>) {
  using wire::field;
  using R = FutOptSymbolMeta;
  return wire::record<R>("FutOptSymbolMeta", field<&R::txsy>("txsy"), field<&R::symb>("symb"),
                         field<&R::sptp>("sptp"), field<&R::orsy>("orsy"),
                         field<&R::type, number_or_null_to_text>("type"));
}

// The rows of a product-list reply, in order. EmptyTargetResponseError when nothing (or null) is at
// "/NFOMACOMS/NFOMACOMS"; OtherError with the reader's text when it is not a list or a row does not read.
Result<std::vector<FutOptSymbolMeta>> parse_future_option_mapping_response(const nlohmann::json& reply);

}  // namespace vorel::models::futopt
