/*
 * Finds the part of a JSON reply that a Reply description points at. reply_target first unwraps an
 * optional envelope, which may be an object looked up by Reply::key or an array that must hold
 * exactly one element; a null inner value counts as absent. It then follows the Reply's RFC 6901
 * pointer with value_at. Every lookup returns a pointer into the caller's JSON, or nullptr, and
 * never throws. Envelope shape errors pass through fault_error, which turns a decoding error into
 * the Fault the Reply names.
 */
#include "vorel/models/utils/reply_reader.hpp"

#include <cstddef>
#include <string>

namespace vorel::rec {
namespace {

// "0" or digits without a leading zero; "-" (the element after the last) finds nothing here.
bool plain_index(std::string_view token, std::size_t& out) {
  // A leading zero makes "01" find nothing. The check before each multiply-add makes an index too
  // large for size_t find nothing instead of wrapping around.
  if (token.empty() || (token.size() > 1 && token[0] == '0')) return false;
  std::size_t v = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<std::size_t>(c - '0');
    if (v > (static_cast<std::size_t>(-1) - digit) / 10) return false;
    v = v * 10 + digit;
  }
  out = v;
  return true;
}

std::string unescape(std::string_view token) {
  std::string out;
  out.reserve(token.size());
  for (std::size_t i = 0; i < token.size(); ++i) {
    // Only "~0" and "~1" are escapes, decoded left to right: "~01" gives "~1". A lone or trailing
    // '~', or "~2", is copied as it stands.
    if (token[i] == '~' && i + 1 < token.size() && (token[i + 1] == '0' || token[i + 1] == '1')) {
      out += token[i + 1] == '0' ? '~' : '/';
      ++i;
    } else {
      out += token[i];
    }
  }
  return out;
}

// The envelope's one optional member: null counts as absent; an array must hold exactly that member.
Result<const nlohmann::json*> envelope_value(const nlohmann::json& v, const Reply& how) {
  const nlohmann::json* found = nullptr;
  if (v.is_object()) {
    auto it = v.find(std::string(how.key));
    if (it != v.end()) found = &*it;
  } else if (v.is_array()) {
    std::string expected = "struct ";
    expected += how.envelope;
    // An empty array and an array with extra elements report different length errors.
    if (v.empty()) return fault_error(wire::invalid_length(0, expected + " with 1 element"), how.envelope_fault);
    if (v.size() > 1) return fault_error(wire::invalid_length(v.size(), "fewer elements in array"), how.envelope_fault);
    found = &v[0];
  } else {
    std::string expected = "struct ";
    expected += how.envelope;
    return fault_error(wire::invalid_type(v, expected), how.envelope_fault);
  }
  // A null member or a null array element is treated like a missing key, so the caller sees no
  // target rather than a null value.
  if (found && found->is_null()) found = nullptr;
  return found;
}

}  // namespace

const nlohmann::json* value_at(const nlohmann::json& root, std::string_view pointer) {
  // An empty pointer names the whole document. Any other pointer must start with '/'.
  if (pointer.empty()) return &root;
  if (pointer.front() != '/') return nullptr;
  const nlohmann::json* at = &root;
  std::size_t pos = 1;
  while (true) {
    // Example: "/a/0" yields the tokens "a" and then "0". A trailing slash, as in "/a/", yields an
    // empty last token, which is looked up as the key "".
    const std::size_t slash = pointer.find('/', pos);
    const std::string_view raw =
        pointer.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    const std::string token = unescape(raw);
    if (at->is_object()) {
      auto it = at->find(token);
      if (it == at->end()) return nullptr;
      at = &*it;
    } else if (at->is_array()) {
      std::size_t index = 0;
      if (!plain_index(token, index) || index >= at->size()) return nullptr;
      at = &(*at)[index];
    } else {
      return nullptr;
    }
    if (slash == std::string_view::npos) return at;
    pos = slash + 1;
  }
}

Error fault_error(const Error& decoding, Fault fault) {
  switch (fault) {
    case Fault::ParseError: return json_error_to_parse_error(decoding);
    case Fault::Other: return SdkError::with_err(SdkError::Kind::OtherError, decoding.text());
    case Fault::Plain: break;
  }
  return decoding;
}

Error missing_error(Missing) { return SdkError::of(SdkError::Kind::EmptyTargetResponseError); }

Result<const nlohmann::json*> reply_target(const nlohmann::json& reply, const Reply& how) {
  const nlohmann::json* base = &reply;
  if (!how.envelope.empty()) {
    auto inner = envelope_value(reply, how);
    if (!inner) return std::move(inner).error();
    base = inner.value();
    // When the envelope holds nothing, the search ends with no target and the pointer is not
    // followed.
    if (!base) return static_cast<const nlohmann::json*>(nullptr);
  }
  return value_at(*base, how.pointer);
}

}  // namespace vorel::rec
