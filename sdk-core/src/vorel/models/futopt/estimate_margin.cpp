#include "vorel/models/futopt/estimate_margin.hpp"

#include <utility>

#include "vorel/models/stock/reply.hpp"
#include "vorel/models/utils/text_form.hpp"

namespace vorel::models::futopt {

EstimateMargin estimate_margin_from_inner(EstimateMarginInner inner) {
  return EstimateMargin{std::move(inner.date), std::move(inner.curr),
                        inner.joco500.value_or(0.0) - inner.jodo500.value_or(0.0)};
}

Result<EstimateMargin> parse_estimate_margin_response(const nlohmann::json& reply) {
  const nlohmann::json* target = stock::value_at(reply, "/XBFTXACC");
  if (!target) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  auto inner = wire::read_record<EstimateMarginInner>(*target);
  if (!inner) return SdkError::with_err(SdkError::Kind::OtherError, inner.error().text());
  return estimate_margin_from_inner(std::move(inner.value()));
}

std::string estimate_margin_text(const EstimateMargin& m) {
  text::OneLine t("EstimateMargin");
  t.text("date", m.date).text("currency", m.currency).real("estimate_margin", m.estimate_margin);
  return t.finish();
}

}  // namespace vorel::models::futopt
