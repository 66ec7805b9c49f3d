/*
 * Answers questions about the events recorded in memory by searching them in the order they were
 * logged. Find, FindLast and Last give access to the stored events themselves, which holds only
 * until the next Write or Clear, while Names and FindAll return copies.
 */
#include "analytics/recorder.h"

#include <algorithm>
#include <stdexcept>

namespace analytics {

std::vector<std::string> Recorder::Names() const {
  std::vector<std::string> out;
  out.reserve(events_.size());
  for (const auto& e : events_) out.push_back(e.name);
  return out;
}

const Event* Recorder::Find(std::string_view name) const {
  for (const auto& e : events_)
    if (e.name == name) return &e;
  return nullptr;
}

const Event* Recorder::FindLast(std::string_view name) const {
  // Walks backwards; &*it turns the reverse iterator into a plain pointer to the stored event.
  for (auto it = events_.rbegin(); it != events_.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

std::vector<Event> Recorder::FindAll(std::string_view name) const {
  std::vector<Event> out;
  for (const auto& e : events_)
    if (e.name == name) out.push_back(e);
  return out;
}

std::size_t Recorder::Count(std::string_view name) const {
  return static_cast<std::size_t>(
      std::count_if(events_.begin(), events_.end(), [&](const Event& e) { return e.name == name; }));
}

const Event& Recorder::Last() const {
  // back() on an empty vector is undefined, so the empty case throws first.
  if (events_.empty()) throw std::out_of_range("analytics::Recorder::Last: no event recorded");
  return events_.back();
}

}  // namespace analytics
