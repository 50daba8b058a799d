/*
 * Decodes the recovery reply, reads the row list nested under "RECs", and drops mode-10000 rows.
 * Each remaining row goes through finish, which derives its account and recovery types, before
 * being sliced to the public Recover.
 */
#include "vorel/models/recover.hpp"

#include <utility>

namespace vorel::models {

Result<RecoverResponse> read_recover_response(const nlohmann::json& body) {
  return wire::read_record<RecoverResponse>(body);
}

Result<std::vector<Recover>> parse_recover_response(RecoverResponse response) {
  // An absent outer "RECs" is EmptyTargetResponseError before any row reading.
  if (!response.RECs) return SdkError::of(SdkError::Kind::EmptyTargetResponseError);
  // Every row is read before any is filtered, so an unreadable mode-10000 row still fails the call.
  auto rows = rec::read_reply_rows<RecoverInner>(*response.RECs, kRecoverRows);
  if (!rows) return std::move(rows).error();
  std::vector<Recover> out;
  for (auto& row : rows.value())
    if (row.mode != 10000) out.push_back(recover_from_inner(std::move(row)));
  return out;
}

void RecoverInner::finish() {
  // domn 1 is stock, 2 is futopt, and anything else is empty. subj maps the same way, to order,
  // filled or empty.
  account_type = domn == 1 ? "stock" : domn == 2 ? "futopt" : "";
  recover_type = subj == "XBFTXORD" ? "order" : subj == "XBFTXFIL" ? "filled" : "";
}

Recover recover_from_inner(RecoverInner inner) {
  inner.finish();
  // finish must run before the slice, since it fills members of the public part.
  return std::move(static_cast<Recover&>(inner));
}

std::string text_form(const Recover& r) { return rec::line_text(r); }

}  // namespace vorel::models
