/*
 * Finds the row list at a JSON pointer. Absent or null gives a null pointer rather than an error,
 * and a non-array is a decoding error.
 */
#include "vorel/models/futopt/account/account_rows.hpp"

namespace vorel::models::futopt {

Result<const nlohmann::json*> account_rows_at(const nlohmann::json& body, std::string_view pointer) {
  const nlohmann::json* rows = stock::value_at(body, pointer);
  if (rows == nullptr || rows->is_null()) return static_cast<const nlohmann::json*>(nullptr);
  if (!rows->is_array()) return account_decode_error(wire::invalid_type(*rows, "a sequence"));
  return rows;
}

}  // namespace vorel::models::futopt
