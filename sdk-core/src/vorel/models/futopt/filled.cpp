/*
 * Reads fills straight into FutOptFilledData, either one value or the rows of the fill-history
 * reply, and renders a fill on one line.
 */
#include "vorel/models/futopt/filled.hpp"

namespace vorel::models::futopt {

Result<FutOptFilledData> futopt_filled_from_value(const nlohmann::json& value) {
  return wire::read_record<FutOptFilledData>(value);
}

Result<std::vector<FutOptFilledData>> parse_futopt_filled_list(const nlohmann::json& reply) {
  return rec::read_reply_rows<FutOptFilledData>(reply, kFutOptFilledReply);
}

std::string futopt_filled_text(const FutOptFilledData& f) {
  return rec::record_text(f, rec::Style{.single_line = true, .optionals = rec::Optionals::Bare, .own_style = false});
}

}  // namespace vorel::models::futopt
