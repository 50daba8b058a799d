/*
 * Writes the two condition-service bodies from one shared field list: webapi, request and lino
 * under the same keys. Each body type gets its own table, so write_members and text_form choose
 * the table by overload.
 */
#include "vorel/methods/condition_bodies.hpp"

#include "vorel/methods/body_writer.hpp"

namespace vorel::methods {
namespace {

template <class R>
constexpr std::array<BodyField<R>, 3> condition_fields() {
  return {member<&R::webapi>("webapi"), member<&R::request>("request"), member<&R::lino>("lino")};
}

constexpr auto kGetFields = condition_fields<ConditionGet>();
constexpr BodyTable<ConditionGet> kGet{"ConditionGet", kGetFields};
constexpr auto kSetFields = condition_fields<ConditionSet>();
constexpr BodyTable<ConditionSet> kSet{"ConditionSet", kSetFields};

}  // namespace

void write_members(const ConditionGet& r, nlohmann::json& o) { kGet.write(r, o); }
void write_members(const ConditionSet& r, nlohmann::json& o) { kSet.write(r, o); }
std::string text_form(const ConditionGet& r) { return kGet.text(r); }
std::string text_form(const ConditionSet& r) { return kSet.text(r); }

}  // namespace vorel::methods
