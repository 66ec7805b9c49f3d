/*
 * Finds the handlers an object holds for a named event through reflection, and detaches them one
 * by one. The object's own type supplies the handler list, while the passed type supplies the
 * static key field and the event.
 */
#include "library/storage/delegate_helper.h"

namespace Zb::Qn::Delegates {

std::optional<std::vector<sys::DelegatePtr>> DelegateHelper::GetObjectEventList(const sys::Type& type,
                                                                                 const sys::ObjectRef& t,
                                                                                 const std::string& eventName) {
  if (!t) return std::nullopt;
  const sys::PropertyInfo* events = t.type->GetProperty("Events", sys::Instance | sys::NonPublic);
  if (!events || !events->CanRead()) return std::nullopt;
  const std::any listBox = events->GetValue(t);
  const auto* list = std::any_cast<std::shared_ptr<sys::EventHandlerList>>(&listBox);
  if (!list || !*list) return std::nullopt;
  const sys::FieldInfo* keyField = type.GetField(eventName, sys::Static | sys::NonPublic);
  if (!keyField) return std::nullopt;
  const std::any keyBox = keyField->GetValue(t);
  const auto* key = std::any_cast<sys::EventKey>(&keyBox);
  if (!key) return std::nullopt;
  auto handlers = (*list)->Get(*key);
  if (handlers.empty()) return std::nullopt;
  return handlers;
}

void DelegateHelper::RemoveEvent(const sys::Type& type, const sys::ObjectRef& t, const std::string& eventName) {
  const auto handlers = GetObjectEventList(type, t, eventName);
  // No handlers means nothing to do, so a missing event is reported only once handlers were found.
  if (!t || !handlers) return;
  const sys::EventInfo* event = type.GetEvent(eventName);
  if (!event) throw sys::MissingMemberException("Type '" + type.FullName() + "' has no event '" + eventName + "'.");
  // Walks an own copy of the handlers, so removing them from the object's list does not disturb
  // the loop.
  for (const auto& h : *handlers) event->RemoveEventHandler(t, h);
}

}  // namespace Zb::Qn::Delegates

