// The body of "XCPRecover", the recovery counts of the logged-in person: no members of its own.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace vorel {

struct RecoverEvent {};
inline void write_members(const RecoverEvent&, nlohmann::json&) {}
inline std::string text_form(const RecoverEvent&) { return "RecoverEvent"; }

}  // namespace vorel
