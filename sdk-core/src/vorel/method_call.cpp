/*
 * Builds the text of one gateway call: the request identifier as decimal digits, a header object
 * written by hand with its keys in byte order, and that header followed directly by the body's
 * compact text.
 */
#include "vorel/method_call.hpp"

#include <cstdint>

#include "util/json_compact.hpp"

namespace vorel {

std::string request_id_text(std::uint32_t id) { return std::to_string(id); }

std::string build_request_header(std::string_view request_id, std::string_view oprn, std::string_view intf) {
  // The members in byte order of their keys, as every object is written.
  std::string text;
  // The 48 bytes cover the fixed keys, quotes and braces; escaped characters can still grow the
  // string past this.
  text.reserve(48 + request_id.size() + oprn.size() + intf.size());
  text += '{';
  if (!intf.empty()) {
    text += "\"_intf\":";
    append_json_string(text, intf);
    text += ',';
  }
  text += "\"_oprn\":";
  append_json_string(text, oprn);
  text += ",\"_requestID\":";
  append_json_string(text, request_id);
  text += '}';
  return text;
}

std::string method_call_text(std::string_view header, const nlohmann::json& body) {
  std::string text(header);
  append_compact_json_text(text, body);
  return text;
}

}  // namespace vorel
