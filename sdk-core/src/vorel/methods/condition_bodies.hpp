// Bodies of the two condition-order services: the name of the condition service's function and that
// function's request as JSON text. ConditionSet travels signed.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vorel::methods {

struct ConditionGet {
  std::string webapi;
  std::string request;
  std::optional<std::string> lino;
};

struct ConditionSet {
  std::string webapi;
  std::string request;
  std::optional<std::string> lino;
};

void write_members(const ConditionGet& r, nlohmann::json& o);
void write_members(const ConditionSet& r, nlohmann::json& o);
std::string text_form(const ConditionGet& r);
std::string text_form(const ConditionSet& r);

}  // namespace vorel::methods
