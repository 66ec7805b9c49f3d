/*
 * Creates enumeration members and records them in one registry, which holds the creation order,
 * the first member of each value and the last number given. Members share their data through
 * pointers, so handles held elsewhere outlive a registry reset.
 */
#include "library/h_enum.h"

#include "engine/reset.h"

namespace Zb::Qn {

HEnum::Registry& HEnum::Members() {
  static Registry registry;
  static const bool registered =
      (engine::StaticReset::Register("Zb.Qn.HEnum", [] { registry = Registry{}; }), true);
  (void)registered;
  return registry;
}

void HEnum::Create(std::string name, int value) {
  Registry& r = Members();
  data_ = std::make_shared<Data>(Data{std::move(name), value});
  // Automatic numbering goes on from the latest member, not the highest: after explicit 10 and
  // then 3, the next is 4.
  r.counter = value;
  r.members.push_back(data_);
  // Does nothing when the value is taken, so the first member stays registered.
  r.table.try_emplace(value, data_);
}

// The counter starts at -1, which makes the first automatic value 0.
HEnum::HEnum(std::string name) { Create(std::move(name), Members().counter + 1); }

HEnum::HEnum(std::string name, int value) { Create(std::move(name), value); }

HEnum::HEnum(int value) {
  Registry& r = Members();
  if (auto it = r.table.find(value); it != r.table.end()) {
    data_ = it->second;
    return;
  }
  Create(std::to_string(value), value);
}

void HEnum::ForEach(const std::function<void(const HEnum&)>& action) {
  const auto members = Members().members;  // an action may make members
  for (const auto& d : members) action(HEnum(d));
}

std::size_t HEnum::GetHashCode() const {
  const Registry& r = Members();
  auto it = r.table.find(data_->value);
  if (it == r.table.end() || it->second->name == data_->name) return std::hash<const void*>{}(data_.get());
  return std::hash<const void*>{}(it->second.get());
}

int HEnum::sCounter() { return Members().counter; }
std::size_t HEnum::MemberCount() { return Members().members.size(); }

}  // namespace Zb::Qn
