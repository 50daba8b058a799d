// Recovery counts: the reply of "XCPRecover" holds its rows at "RECs" inside "RECs"; each row names an
// account, its market domain, a notification topic and a count.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/models/utils/record.hpp"
#include "vorel/models/utils/reply_reader.hpp"

namespace vorel::models {

struct RecoverResponse {
  std::optional<nlohmann::json> RECs;  // kept unread; the rows lie at its own "RECs"
};

struct Recover {
  std::string branch_no;
  std::string account;
  std::string account_type;  // "stock", "futopt" or empty
  std::string recover_type;  // "order", "filled" or empty
  std::int64_t recover_count = 0;
};

constexpr auto description(wire::Tag<Recover>) {
  using R = Recover;
  using rec::member;
  return rec::describe<R>("Recover", member<&R::branch_no>("branch_no"), member<&R::account>("account"),
                          member<&R::account_type>("account_type"), member<&R::recover_type>("recover_type"),
                          member<&R::recover_count>("recover_count"));
}

constexpr auto wire_record(wire::Tag<RecoverResponse>) {
  return wire::record<RecoverResponse>("RecoverResponse", wire::field<&RecoverResponse::RECs>("RECs"));
}

// One row as sent: the domain and topic codes that name the account and recovery types beside it.
struct RecoverInner : Recover {
  using Public = Recover;
  std::int32_t domn = 0;
  std::int32_t mode = 0;  // rows with 10000 are left out
  std::string subj;
  void finish();
};

constexpr auto wire_record(wire::Tag<RecoverInner>) {
  using wire::field_of;
  using W = RecoverInner;
  return wire::record<W>("RecoverInner", field_of<W, &W::account>("ptid"),
                         field_of<W, &W::branch_no, number_to_text>("comp"), field_of<W, &W::domn>("domn"),
                         field_of<W, &W::mode>("mode"), field_of<W, &W::subj>("subj"),
                         field_of<W, &W::recover_count>("count"));
}

Result<RecoverResponse> read_recover_response(const nlohmann::json& body);

// The rows of the reply as records, mode-10000 rows dropped. EmptyTargetResponseError when "RECs" or
// the list inside it is absent (or not a list); ResponseParseError when a row cannot be read.
inline constexpr rec::Reply kRecoverRows{.pointer = "/RECs"};
Result<std::vector<Recover>> parse_recover_response(RecoverResponse response);

Recover recover_from_inner(RecoverInner inner);

// Recover { branch_no: "6460", account: "...", account_type: "stock", recover_type: "order", recover_count: 3 }
std::string text_form(const Recover& r);

}  // namespace vorel::models
