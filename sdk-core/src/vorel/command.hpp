// The request envelope: account, common header, one request body and "_json", written side by side
// into ONE flat, key-sorted JSON object.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "vorel/models/account.hpp"
#include "vorel/models/utils/text_form.hpp"
#include "vorel/oxtp.hpp"

namespace vorel {

// The common header fields of a request; absent optional fields write no key.
struct StockCommon {
  std::optional<Oxtp> oxtp;                // "_oxtp"
  std::optional<std::string> clerk;        // "clerk"
  std::string domain;                      // "domn"
  std::string sub_domain;                  // "sbdm"
  std::optional<std::int32_t> async_flag;  // "_asyn"
};

// Stock header: domn "1", sbdm "0", nothing else.
StockCommon stock_domain_common();
// Futures/options header: domn "2", sbdm "0", nothing else.
StockCommon futopt_domain_common();

// Inserts the header's members into the object under construction.
void serialize_stock_common(const StockCommon& common, nlohmann::json& object);

std::string text_form(const StockCommon& common);

// One request. Every body type provides, found by argument-dependent lookup:
//   void write_members(const Body&, nlohmann::json& object);   // inserts its own members
//   std::string text_form(const Body&);                        // for the log lines
template <class Body>
struct Command {
  std::optional<Account> account;
  std::optional<StockCommon> stock_common;
  Body data;
  std::int32_t is_json = 1;
};

// Account, then header, then body, then "_json": a key written twice keeps the later value, so a
// body's own "_oxtp", "domn" or "sbdm" is the one sent.
template <class Body>
nlohmann::json serialize_command(const Command<Body>& command) {
  nlohmann::json object = nlohmann::json::object();
  if (command.account) {
    object["comp"] = command.account->branch_no;
    object["sett"] = command.account->account;
  }
  if (command.stock_common) serialize_stock_common(*command.stock_common, object);
  write_members(command.data, object);
  object["_json"] = command.is_json;
  return object;
}

template <class Body>
std::string text_form(const Command<Body>& command) {
  return "Command { account: " + text::optional(command.account, [](const Account& a) { return text_form(a); }) +
         ", stock_common: " + text::optional(command.stock_common, [](const StockCommon& c) { return text_form(c); }) +
         ", data: " + text_form(command.data) + ", is_json: " + std::to_string(command.is_json) + " }";
}

}  // namespace vorel
