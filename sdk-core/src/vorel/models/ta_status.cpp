#include "vorel/models/ta_status.hpp"

namespace vorel {

Result<TAStatus> read_ta_status(const nlohmann::json& v) { return wire::read_record<TAStatus>(v); }

bool status_is_error(const TAStatus& s) {
  // An absent erro means no error, but "00" counts as one.
  if (s.code != 0) return true;
  return s.erro.has_value() && *s.erro != "0";
}

}  // namespace vorel
