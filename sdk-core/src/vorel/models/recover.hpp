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
  return rec::describe<R>("Recover", member<&R::branch_no, number_to_text>("branch_no", "comp").at(1),
                          member<&R::account>("account", "ptid").at(0), member<&R::account_type>("account_type"),
                          member<&R::recover_type>("recover_type"),
                          member<&R::recover_count>("recover_count", "count"));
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
  using wire::field;
  using W = RecoverInner;
  return rec::wire_table<Recover, W>("RecoverInner", field<&W::domn>("domn").at(2), field<&W::mode>("mode").at(3),
                                     field<&W::subj>("subj").at(4));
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
