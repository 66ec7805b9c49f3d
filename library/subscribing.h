#pragma once
// Subscribing: named flags that announce once, through onSubscribingDone, when all are set.
#include <string>

#include "library/event.h"
#include "library/vantle_dictionary.h"

class Subscribing : public VantleDictionary<std::string, bool> {
 public:
  // Sets the flag of a name added before with Add (others change nothing), then Check.
  void Subscribe(const std::string& name);
  // Announces when every flag is set (also when there are none), not yet announced, and someone
  // listens; with no subscriber nothing is marked, so a later Check may still announce.
  void Check();

  bool done = false;
  Zb::Event<> onSubscribingDone;
};
