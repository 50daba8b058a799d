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

void append_compact_json_text(std::string& out, const nlohmann::json& value) {
  // The writer behind dump(), appending to `out` instead of a string of its own. Invalid UTF-8 in a
  // text must not throw here: it is replaced.
  nlohmann::detail::serializer<nlohmann::json> writer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                                                      nlohmann::json::error_handler_t::replace);
  writer.dump(value, false, false, 0);
}

std::string compact_json_text(const nlohmann::json& value) {
  std::string text;
  append_compact_json_text(text, value);
  return text;
}

std::string method_call_text(std::string_view header, const nlohmann::json& body) {
  std::string text(header);
  append_compact_json_text(text, body);
  return text;
}

}  // namespace vorel
