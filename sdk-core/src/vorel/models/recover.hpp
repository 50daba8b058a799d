// Recovery counts: the reply of "XCPRecover" holds its rows at "RECs" inside "RECs"; each row names an
// account, its market domain, a notification topic and a count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "util/error.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"

namespace vorel::models {

struct RecoverResponse {
  std::optional<nlohmann::json> RECs;  // kept unread; the rows lie at its own "RECs"
};

struct RecoverInner {
  std::string ptid;
  std::string comp;
  std::int32_t domn = 0;
  std::int32_t mode = 0;  // rows with 10000 are left out
  std::string subj;
  std::int64_t count = 0;
};

struct Recover {
  std::string branch_no;
  std::string account;
  std::string account_type;  // "stock", "futopt" or empty
  std::string recover_type;  // "order", "filled" or empty
  std::int64_t recover_count = 0;
};

constexpr auto wire_record(wire::Tag<RecoverResponse>) {
  return wire::record<RecoverResponse>("RecoverResponse", wire::field<&RecoverResponse::RECs>("RECs"));
}

constexpr auto wire_record(wire::Tag<RecoverInner>) {
  using wire::field;
  using R = RecoverInner;
  return wire::record<R>("RecoverInner", field<&R::ptid>("ptid"), field<&R::comp, number_to_text>("comp"),
                         field<&R::domn>("domn"), field<&R::mode>("mode"), field<&R::subj>("subj"),
                         field<&R::count>("count"));
}

Result<RecoverResponse> read_recover_response(const nlohmann::json& body);

// The rows of the reply as records, mode-10000 rows dropped. EmptyTargetResponseError when "RECs" or
// the list inside it is absent (or not a list); ResponseParseError when a row cannot be read.
Result<std::vector<Recover>> parse_recover_response(RecoverResponse response);

Recover recover_from_inner(RecoverInner inner);

// Recover { branch_no: "6460", account: "...", account_type: "stock", recover_type: "order", recover_count: 3 }
std::string text_form(const Recover& r);

}  // namespace vorel::models
