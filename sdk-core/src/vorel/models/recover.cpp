#include "vorel/models/recover.hpp"

#include "vorel/models/utils/text_form.hpp"

namespace vorel::models {

Result<RecoverResponse> read_recover_response(const nlohmann::json& body) {
  return wire::read_record<RecoverResponse>(body);
}

Result<std::vector<Recover>> parse_recover_response(RecoverResponse response) {
  auto empty = [] { return SdkError::of(SdkError::Kind::EmptyTargetResponseError); };
  if (!response.RECs || !response.RECs->is_object()) return empty();
  auto it = response.RECs->find("RECs");
  if (it == response.RECs->end() || !it->is_array()) return empty();
  // Every row is read before any is filtered, so an unreadable mode-10000 row still fails the call.
  auto rows = wire::read_rows<RecoverInner>(*it);
  if (!rows) return std::move(rows).error();
  std::vector<Recover> out;
  for (auto& row : rows.value())
    if (row.mode != 10000) out.push_back(recover_from_inner(std::move(row)));
  return out;
}

Recover recover_from_inner(RecoverInner inner) {
  Recover r;
  r.branch_no = std::move(inner.comp);
  r.account = std::move(inner.ptid);
  r.account_type = inner.domn == 1 ? "stock" : inner.domn == 2 ? "futopt" : "";
  r.recover_type = inner.subj == "XBFTXORD" ? "order" : inner.subj == "XBFTXFIL" ? "filled" : "";
  r.recover_count = inner.count;
  return r;
}

std::string text_form(const Recover& r) {
  return text::OneLine("Recover")
      .text("branch_no", r.branch_no)
      .text("account", r.account)
      .text("account_type", r.account_type)
      .text("recover_type", r.recover_type)
      .integer("recover_count", r.recover_count)
      .finish();
}

}  // namespace vorel::models
