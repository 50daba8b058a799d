// The estimated margin of a futures or options order: the wire record under "XBFTXACC" and the public
// EstimateMargin the query returns.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "util/error.hpp"
#include "vorel/models/utils/json_reader.hpp"

namespace vorel::models::futopt {

struct EstimateMarginInner {
  std::string date;
  std::string curr;
  std::optional<double> joco500;
  std::optional<double> jodo500;
};

constexpr auto wire_record(wire::Tag<EstimateMarginInner>) {
  using R = EstimateMarginInner;
  using wire::field;
  return wire::record<R>("EstimateMarginInner", field<&R::date>("date"), field<&R::curr>("curr"),
                         field<&R::joco500>("joco500"), field<&R::jodo500>("jodo500"));
}

struct EstimateMargin {
  std::string date;
  std::string currency;
  double estimate_margin = 0;  // "joco500" - "jodo500", an absent amount counting 0
};

EstimateMargin estimate_margin_from_inner(EstimateMarginInner inner);

// "/XBFTXACC": EmptyTargetResponseError when missing, OtherError with the decoding text when it does
// not decode.
Result<EstimateMargin> parse_estimate_margin_response(const nlohmann::json& reply);

// `EstimateMargin { date: "...", currency: "...", estimate_margin: 179000.0 }`: the Python str and repr.
std::string estimate_margin_text(const EstimateMargin& margin);

}  // namespace vorel::models::futopt
