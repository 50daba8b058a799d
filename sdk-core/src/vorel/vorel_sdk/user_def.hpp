// The user-defined text of an order placement: cleared when it holds anything but ASCII letters and
// digits, cut to 10 bytes when longer; the order is sent either way and the user is told by an event.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "vorel/events/sdk_event.hpp"

namespace vorel {

// Clears a text holding other characters than ASCII letters and digits; returns those characters.
std::optional<std::string> sanitize_user_def_text(std::optional<std::string>& user_def);

// Cuts a text longer than 10 bytes; returns the text as it was before the cut.
std::optional<std::string> truncate_user_def_text(std::optional<std::string>& user_def);

// Both rules in this order; returns the events to queue: UserDefInvalid (401), then UserDefTooLong (400).
std::vector<SdkEvent> apply_user_def_rules(std::optional<std::string>& user_def);

}  // namespace vorel
