/*
 * Reads a login reply body into AccountResponse through its wire record.
 */
#include "vorel/models/auth/login_reply.hpp"

namespace vorel::models {

Result<AccountResponse> read_account_response(const nlohmann::json& body) {
  return wire::read_record<AccountResponse>(body);
}

}  // namespace vorel::models
