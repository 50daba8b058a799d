/*
 * Applies the two user-defined text rules in place on the same optional and turns each rule that
 * fired into an event.
 */
#include "vorel/vorel_sdk/user_def.hpp"

#include "util/text.hpp"

namespace vorel {

std::optional<std::string> sanitize_user_def_text(std::optional<std::string>& user_def) {
  if (!user_def) return std::nullopt;
  auto bad = check_alphanumeric(*user_def);
  // Clearing first means the length rule then sees no text, so invalid text never also yields a
  // too-long event.
  if (bad) user_def.reset();
  return bad;
}

std::optional<std::string> truncate_user_def_text(std::optional<std::string>& user_def) {
  // Size is counted in bytes: 10 bytes are kept, and 11 are cut.
  if (!user_def || user_def->size() <= 10) return std::nullopt;
  // The original is moved out before user_def is reassigned, so it can be returned for the event.
  std::string before = std::move(*user_def);
  user_def = cut_to_10_bytes(before);
  return before;
}

std::vector<SdkEvent> apply_user_def_rules(std::optional<std::string>& user_def) {
  std::vector<SdkEvent> events;
  if (auto bad = sanitize_user_def_text(user_def)) events.push_back(SdkEvent::user_def_invalid(std::move(*bad)));
  if (auto before = truncate_user_def_text(user_def)) events.push_back(SdkEvent::user_def_too_long(std::move(*before)));
  return events;
}

}  // namespace vorel
