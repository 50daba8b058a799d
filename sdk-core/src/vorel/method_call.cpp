#include "vorel/method_call.hpp"

namespace vorel {

std::string request_id_text(std::uint32_t id) { return std::to_string(id); }

std::string build_request_header(std::string_view request_id, std::string_view oprn, std::string_view intf) {
  nlohmann::json header = nlohmann::json::object();
  header["_oprn"] = std::string(oprn);
  header["_requestID"] = std::string(request_id);
  if (!intf.empty()) header["_intf"] = std::string(intf);
  return compact_json_text(header);
}

std::string compact_json_text(const nlohmann::json& value) {
  // Invalid UTF-8 in a text must not throw here: it is replaced.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string method_call_text(std::string_view header, const nlohmann::json& body) {
  std::string text(header);
  text += compact_json_text(body);
  return text;
}

}  // namespace vorel
