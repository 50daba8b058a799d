// The body of every login reply: the person record, the trading-account rows and, for API-key logins,
// the permission entries, each under the gateway's service code.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "vorel/models/account.hpp"
#include "vorel/models/utils/field_readers.hpp"
#include "vorel/models/utils/json_reader.hpp"
#include "vorel/models/utils/record.hpp"

namespace vorel::models {

struct PersonalInfo {
  std::string ptid;
  std::optional<std::string> aupt;  // the API-key identity
  std::optional<std::string> auec;  // notice code
  std::optional<std::string> auea;  // notice text
  std::optional<std::string> lmor;  // login origin; the client's IP follows its last "//"
  std::int32_t ausq = 0;

  bool operator==(const PersonalInfo&) const = default;
};

struct XpsazbizsEntry {
  std::int32_t bzdm = 0;
  std::int32_t bzsd = 0;
  std::int32_t bzkd = 0;
  std::int32_t bzsk = 0;
  std::optional<std::int32_t> bzno;
  std::int32_t bzaz = 0;
};

struct XpsazbizsWrapper {
  std::vector<XpsazbizsEntry> XPSAZBIZS;
};

struct AccountResponse {
  std::optional<nlohmann::json> XPPPARTYS;  // held unread; the account rows are read on derivation
  PersonalInfo XPSAUTHN;
  std::optional<XpsazbizsWrapper> XPSAZBIZS;
};

// One row of "XPPPARTYS": the account as sent, with the codes that decide whether it is usable.
struct AccountInner : Account {
  using Public = Account;
  std::int32_t domn = 0;
  std::int32_t mode = 0;
  std::optional<std::string> chmm_21;
  std::optional<std::string> chmm_30;
  std::optional<std::int32_t> chst_25;
  void finish();
};

constexpr auto wire_record(wire::Tag<PersonalInfo>) {
  using wire::field;
  return wire::record<PersonalInfo>("PersonalInfo", field<&PersonalInfo::ptid>("ptid"),
                                    field<&PersonalInfo::aupt>("aupt"), field<&PersonalInfo::auec>("auec"),
                                    field<&PersonalInfo::auea>("auea"), field<&PersonalInfo::lmor>("lmor"),
                                    field<&PersonalInfo::ausq>("ausq", wire::Presence::Defaulted));
}

constexpr auto wire_record(wire::Tag<XpsazbizsEntry>) {
  using wire::field;
  return wire::record<XpsazbizsEntry>("XpsazbizsEntry", field<&XpsazbizsEntry::bzdm>("bzdm"),
                                      field<&XpsazbizsEntry::bzsd>("bzsd"), field<&XpsazbizsEntry::bzkd>("bzkd"),
                                      field<&XpsazbizsEntry::bzsk>("bzsk"), field<&XpsazbizsEntry::bzno>("bzno"),
                                      field<&XpsazbizsEntry::bzaz>("bzaz"));
}

constexpr auto wire_record(wire::Tag<XpsazbizsWrapper>) {
  return wire::record<XpsazbizsWrapper>("XpsazbizsWrapper", wire::field<&XpsazbizsWrapper::XPSAZBIZS>("XPSAZBIZS"));
}

constexpr auto wire_record(wire::Tag<AccountResponse>) {
  using wire::field;
  return wire::record<AccountResponse>("AccountResponse", field<&AccountResponse::XPPPARTYS>("XPPPARTYS"),
                                       field<&AccountResponse::XPSAUTHN>("XPSAUTHN"),
                                       field<&AccountResponse::XPSAZBIZS>("XPSAZBIZS"));
}

constexpr auto wire_record(wire::Tag<AccountInner>) {
  using wire::field;
  using W = AccountInner;
  return rec::wire_table<Account, W>("AccountInner", field<&W::domn>("domn").at(2), field<&W::mode>("mode").at(3),
                                     field<&W::chmm_21>("chmm_21").at(4), field<&W::chmm_30>("chmm_30").at(5),
                                     field<&W::chst_25>("chst_25").at(6));
}

// The reader's own error text is for diagnostics; the logins show LoginError instead.
Result<AccountResponse> read_account_response(const nlohmann::json& body);

}  // namespace vorel::models
