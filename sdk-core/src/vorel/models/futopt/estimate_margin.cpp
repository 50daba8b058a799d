/*
 * Reads the single "/XBFTXACC" estimate as an EstimateMarginInner and renders the public record on
 * one line.
 */
#include "vorel/models/futopt/estimate_margin.hpp"

namespace vorel::models::futopt {

Result<EstimateMargin> parse_estimate_margin_response(const nlohmann::json& reply) {
  return rec::read_reply_one<EstimateMargin>(reply, kEstimateMarginReply, wire::read_finished<EstimateMarginInner>);
}

std::string estimate_margin_text(const EstimateMargin& m) { return rec::line_text(m); }

}  // namespace vorel::models::futopt
