#pragma once
// The UI role framework: an epic (a screen's component) owns dominators, pages that take power
// one at a time, and ministers, panels that assist the dominator in power. The epic records who is
// in power, whom each dominator took power from and who took it from it, and tells every role
// involved in a change through its callbacks; concrete screens show, hide or animate their panels
// there. Information objects travel as std::any (empty for none).
#include <any>
#include <map>
#include <memory>
#include <string>

#include "engine/component.h"

class AbsUIEpic;
class AbsUIMinister;

class AbsUICharacter {
 public:
  virtual ~AbsUICharacter() = default;
  // The role's key in its epic's maps: KeyName until set otherwise.
  virtual const std::string& Name() const;
  virtual void Name(std::string value);
  virtual std::string KeyName() const = 0;

 private:
  mutable std::string name_;
  mutable bool named_ = false;
};

class AbsUIDominator : public AbsUICharacter {
 public:
  AbsUIMinister* minister = nullptr;  // assisting this dominator

  // The dominator this one last took power from, and the one that last took power from it.
  virtual AbsUIDominator* Predecessor() const { return predecessor_; }
  virtual void Predecessor(AbsUIDominator* value) { predecessor_ = value; }
  virtual AbsUIDominator* Usuper() const { return usuper_; }
  virtual void Usuper(AbsUIDominator* value) { usuper_ = value; }

  // This dominator takes power from `usurped` (may be none) / loses it to `usurper`.
  virtual void Usurp(AbsUIEpic& epic, AbsUIDominator* usurped, const std::any& info) = 0;
  virtual void Usurped(AbsUIEpic& epic, AbsUIDominator* usurper, const std::any& info) = 0;
  // This dominator puts down `suppressed` and takes power again / is put down by `suppresser`.
  virtual void Suppress(AbsUIEpic& epic, AbsUIDominator* suppressed, const std::any& info) = 0;
  virtual void Suppressed(AbsUIEpic& epic, AbsUIDominator* suppresser, const std::any& info) = 0;
  // `minister` starts / stops assisting this dominator.
  virtual void Assist(AbsUIEpic& epic, AbsUIMinister* minister, const std::any& info) = 0;
  virtual void Retire(AbsUIEpic& epic, AbsUIMinister* minister, const std::any& info) = 0;

 private:
  AbsUIDominator* predecessor_ = nullptr;
  AbsUIDominator* usuper_ = nullptr;
};

class AbsUIMinister : public AbsUICharacter {
 public:
  // This minister starts / stops assisting `dominator` (may be none).
  virtual void Assist(AbsUIEpic& epic, AbsUIDominator* dominator, const std::any& info) = 0;
  virtual void Retire(AbsUIEpic& epic, AbsUIDominator* dominator, const std::any& info) = 0;
};

class AbsUIEpic : public engine::Component {
 public:
  using Dominators = std::map<std::string, std::shared_ptr<AbsUIDominator>>;
  using Ministers = std::map<std::string, std::shared_ptr<AbsUIMinister>>;

  AbsUIDominator* potentate = nullptr;  // in power
  AbsUIMinister* minister = nullptr;    // last set to assist
  AbsUIMinister* lastMinister = nullptr;  // assisted a dominator at its last retirement
  // Every role of the epic by Name, held for the epic's life.
  Dominators oppositions;
  Ministers ministers;

  // Builds the maps, then the originator takes power from nobody.
  void Start() override;

  virtual AbsUIDominator* GenOriginator() = 0;
  virtual Dominators GenOppositions() = 0;
  virtual Ministers GenMinisters() = 0;

  virtual AbsUIDominator* FindDominator(const std::string& name) const;
  virtual AbsUIMinister* FindMinister(const std::string& name) const;

  // The usurper takes power from the potentate; with a usurped name (an empty one meaning the
  // usurper's predecessor) from that dominator.
  virtual void Usurp(const std::string& usurperName);
  virtual void Usurp(const std::string& usurperName, const std::any& info);
  virtual void Usurp(const std::string& usurperName, const std::string& usurpedName, const std::any& info);
  virtual void Usurp(AbsUIDominator* usurper, AbsUIDominator* usurped, const std::any& info);

  // Power goes back: by default to the potentate's predecessor, so repeated Suppress() walk a chain
  // of Usurp calls back.
  virtual void Suppress();
  virtual void Suppress(const std::any& info);
  virtual void Suppress(const std::string& suppresserName, const std::any& info);
  virtual void Suppress(const std::string& suppresserName, const std::string& suppressedName, const std::any& info);
  virtual void Suppress(AbsUIDominator* suppresser, AbsUIDominator* suppressed, const std::any& info);

  // The minister assists the potentate (or the named dominator).
  virtual void Assist(const std::string& ministerName);
  virtual void Assist(const std::string& ministerName, const std::any& info);
  virtual void Assist(const std::string& dominatorName, const std::string& ministerName, const std::any& info);
  virtual void Assist(AbsUIDominator* dominator, AbsUIMinister* minister, const std::any& info);

  virtual void Retire(const std::string& ministerName);
  virtual void Retire(const std::string& ministerName, const std::any& info);
  virtual void Retire(const std::string& dominatorName, const std::string& ministerName, const std::any& info);
  virtual void Retire(AbsUIDominator* dominator, AbsUIMinister* minister, const std::any& info);
};
