/*
 * Reads a trading-calendar body into Calendar through its wire record.
 */
#include "vorel/models/calendar.hpp"

namespace vorel {

Result<Calendar> read_calendar(const nlohmann::json& body) { return wire::read_record<Calendar>(body); }

}  // namespace vorel
