// The estimated margin of a futures or options order: the public EstimateMargin the query returns, read
// from "XBFTXACC" through its wire struct.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "util/error.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/models/utils/reply_reader.hpp"

namespace vorel::models::futopt {

struct EstimateMargin {
  std::string date;
  std::string currency;
  double estimate_margin = 0;
};

constexpr auto description(wire::Tag<EstimateMargin>) {
  using R = EstimateMargin;
  using rec::member;
  return rec::describe<R>("EstimateMargin", member<&R::date>("date", "date"), member<&R::currency>("currency", "curr"),
                          member<&R::estimate_margin>("estimate_margin"));
}

struct EstimateMarginInner : EstimateMargin {
  using Public = EstimateMargin;
  std::optional<double> joco500, jodo500;
  // "joco500" - "jodo500", an absent amount counting 0.
  void finish() { estimate_margin = joco500.value_or(0.0) - jodo500.value_or(0.0); }
};

constexpr auto wire_record(wire::Tag<EstimateMarginInner>) {
  using W = EstimateMarginInner;
  using wire::field;
  return rec::wire_table<EstimateMargin, W>("EstimateMarginInner", field<&W::joco500>("joco500"),
                                            field<&W::jodo500>("jodo500"));
}

// "/XBFTXACC": EmptyTargetResponseError when missing, OtherError with the decoding text when it does
// not decode.
inline constexpr rec::Reply kEstimateMarginReply{.pointer = "/XBFTXACC", .fault = rec::Fault::Other};
Result<EstimateMargin> parse_estimate_margin_response(const nlohmann::json& reply);

// `EstimateMargin { date: "...", currency: "...", estimate_margin: 179000.0 }`: the Python str and repr.
std::string estimate_margin_text(const EstimateMargin& margin);

}  // namespace vorel::models::futopt
