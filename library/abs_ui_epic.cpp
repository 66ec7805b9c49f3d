/*
 * Moves power between the dominators of an epic and ministers on and off them. The short overloads
 * turn names into pointers, filling in the potentate or a predecessor where a name is left out,
 * and end in one pointer overload per action, which does the callbacks and the bookkeeping. An
 * unknown name becomes null, and a change of power without a taker is dropped there. Start has to
 * fill the maps first, since the lookups depend on them.
 */
#include "library/abs_ui_epic.h"

#include "core/dev.h"

// KeyName is pure virtual and can't be called from the base constructor, so the name is fetched on
// first use. The flag, not an empty string, marks it as set, so a name set to empty stays empty.
const std::string& AbsUICharacter::Name() const {
  if (!named_) {
    name_ = KeyName();
    named_ = true;
  }
  return name_;
}

void AbsUICharacter::Name(std::string value) {
  name_ = std::move(value);
  named_ = true;
}

void AbsUIEpic::Start() {
  oppositions = GenOppositions();
  ministers = GenMinisters();
  // Comes after the maps are stored, so an override may pick from them. Power is then taken by
  // name, so the originator's Name must be a key in oppositions.
  AbsUIDominator* originator = GenOriginator();
  Usurp(originator ? originator->Name() : std::string());
}

AbsUIDominator* AbsUIEpic::FindDominator(const std::string& name) const {
  auto it = oppositions.find(name);
  return it == oppositions.end() ? nullptr : it->second.get();
}

AbsUIMinister* AbsUIEpic::FindMinister(const std::string& name) const {
  auto it = ministers.find(name);
  return it == ministers.end() ? nullptr : it->second.get();
}

void AbsUIEpic::Usurp(const std::string& usurperName) { Usurp(usurperName, std::any()); }

void AbsUIEpic::Usurp(const std::string& usurperName, const std::any& info) {
  Usurp(FindDominator(usurperName), potentate, info);
}

void AbsUIEpic::Usurp(const std::string& usurperName, const std::string& usurpedName, const std::any& info) {
  AbsUIDominator* usurper = FindDominator(usurperName);
  // With an empty name, a usurper whose predecessor is shop takes power from shop, whoever is the
  // potentate.
  AbsUIDominator* usurped = usurpedName.empty() ? (usurper ? usurper->Predecessor() : nullptr) : FindDominator(usurpedName);
  Usurp(usurper, usurped, info);
}

void AbsUIEpic::Usurp(AbsUIDominator* usurper, AbsUIDominator* usurped, const std::any& info) {
  // Covers the dominator already in power and also two unknown roles, as both are null. It stands
  // before the logging, so neither case is logged.
  if (usurper == usurped) return;
  if (usurper) Dev::Log::D("usurper.Name:" + usurper->Name());
  if (usurped) Dev::Log::D("usurped.Name:" + usurped->Name());
  if (!usurper) return;
  // Set before the callbacks, so the usurper can already read its new predecessor in Usurp.
  usurper->Predecessor(usurped);
  usurper->Usurp(*this, usurped, info);
  if (usurped) {
    usurped->Usuper(usurper);
    usurped->Usurped(*this, usurper, info);
  }
  // Set last, so during both callbacks the epic still shows the old potentate.
  potentate = usurper;
}

void AbsUIEpic::Suppress() { Suppress(std::any()); }

void AbsUIEpic::Suppress(const std::any& info) {
  // Suppress leaves predecessor links alone, so repeated calls can go from pay to cart, shop and
  // home. At home the predecessor is null and the call changes nothing.
  Suppress(potentate ? potentate->Predecessor() : nullptr, potentate, info);
}

void AbsUIEpic::Suppress(const std::string& suppresserName, const std::any& info) {
  Suppress(FindDominator(suppresserName), potentate, info);
}

void AbsUIEpic::Suppress(const std::string& suppresserName, const std::string& suppressedName, const std::any& info) {
  AbsUIDominator* suppresser = FindDominator(suppresserName);
  AbsUIDominator* suppressed =
      suppressedName.empty() ? (suppresser ? suppresser->Predecessor() : nullptr) : FindDominator(suppressedName);
  Suppress(suppresser, suppressed, info);
}

void AbsUIEpic::Suppress(AbsUIDominator* suppresser, AbsUIDominator* suppressed, const std::any& info) {
  if (suppresser == suppressed) return;
  if (suppresser) Dev::Log::D("suppresser.Name:" + suppresser->Name());
  if (suppressed) Dev::Log::D("suppressed.Name:" + suppressed->Name());
  if (!suppresser) return;
  suppresser->Suppress(*this, suppressed, info);
  if (suppressed) suppressed->Suppressed(*this, suppresser, info);
  potentate = suppresser;
}

void AbsUIEpic::Assist(const std::string& ministerName) { Assist(ministerName, std::any()); }

void AbsUIEpic::Assist(const std::string& ministerName, const std::any& info) {
  Assist(potentate, FindMinister(ministerName), info);
}

void AbsUIEpic::Assist(const std::string& dominatorName, const std::string& ministerName, const std::any& info) {
  Assist(FindDominator(dominatorName), FindMinister(ministerName), info);
}

void AbsUIEpic::Assist(AbsUIDominator* dominator, AbsUIMinister* minister, const std::any& info) {
  // Set even when the minister is null, and before the callbacks, while the dominator's own field
  // changes after its Assist has run.
  this->minister = minister;
  if (dominator) {
    dominator->Assist(*this, minister, info);
    dominator->minister = minister;
  }
  if (minister) minister->Assist(*this, dominator, info);
}

void AbsUIEpic::Retire(const std::string& ministerName) { Retire(ministerName, std::any()); }

void AbsUIEpic::Retire(const std::string& ministerName, const std::any& info) {
  Retire(potentate, FindMinister(ministerName), info);
}

void AbsUIEpic::Retire(const std::string& dominatorName, const std::string& ministerName, const std::any& info) {
  Retire(FindDominator(dominatorName), FindMinister(ministerName), info);
}

void AbsUIEpic::Retire(AbsUIDominator* dominator, AbsUIMinister* minister, const std::any& info) {
  if (dominator) {
    // Read before the field is cleared below. It records who was assisting this dominator, not the
    // minister named in the call, and keeps its old value when there is no dominator.
    lastMinister = dominator->minister;
    dominator->Retire(*this, minister, info);
    dominator->minister = nullptr;
  }
  if (minister) minister->Retire(*this, dominator, info);
  this->minister = nullptr;
}
