#include "vorel/methods/condition_bodies.hpp"

#include "vorel/models/utils/text_form.hpp"

namespace vorel::methods {
namespace {

template <class R>
void write_condition(const R& r, nlohmann::json& o) {
  o["webapi"] = r.webapi;
  o["request"] = r.request;
  if (r.lino) o["lino"] = *r.lino;
}

template <class R>
std::string condition_text(std::string_view name, const R& r) {
  return text::OneLine(name).text("webapi", r.webapi).text("request", r.request).opt_text("lino", r.lino).finish();
}

}  // namespace

void write_members(const ConditionGet& r, nlohmann::json& o) { write_condition(r, o); }
void write_members(const ConditionSet& r, nlohmann::json& o) { write_condition(r, o); }
std::string text_form(const ConditionGet& r) { return condition_text("ConditionGet", r); }
std::string text_form(const ConditionSet& r) { return condition_text("ConditionSet", r); }

}  // namespace vorel::methods
