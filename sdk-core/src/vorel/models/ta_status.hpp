// The status block that a gateway reply may carry under "TAStatus".
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "util/error.hpp"
#include "vorel/models/utils/json_reader.hpp"

namespace vorel {

struct TAStatus {
  std::string date;
  std::string time;
  std::int64_t code = 0;   // 0: the request was carried out
  std::int64_t count = 0;  // read, never used
  std::optional<std::string> cause;
  std::optional<std::string> erro;  // "0" exactly means no error
};

constexpr auto wire_record(wire::Tag<TAStatus>) {
  using wire::field;
  return wire::record<TAStatus>("TAStatus", field<&TAStatus::date>("date"), field<&TAStatus::time>("time"),
                                field<&TAStatus::code>("code"), field<&TAStatus::count>("count"),
                                field<&TAStatus::cause>("cause"), field<&TAStatus::erro>("erro"));
}

// Reads the block from its object form or its array form of six elements; the error is the decoding text.
Result<TAStatus> read_ta_status(const nlohmann::json& v);

// True when the block marks the reply as failed: a non-zero code, or an erro other than exactly "0".
bool status_is_error(const TAStatus& s);

}  // namespace vorel
