// The envelope's hooks for the single futures/options change requests: their wire members are written
// from tables here; the change records keep their own text forms.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "vorel/methods/futopt_modify.hpp"

namespace vorel::methods::futopt {

void write_members(const FutOptModifyPrice& request, nlohmann::json& object);
void write_members(const FutOptModifyLot& request, nlohmann::json& object);

std::string text_form(const FutOptModifyPrice& request);
std::string text_form(const FutOptModifyLot& request);

}  // namespace vorel::methods::futopt
