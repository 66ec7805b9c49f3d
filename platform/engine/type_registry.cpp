/*
 * Keeps one TypeInfo per C++ type and finds it again by type or by name. The registration template
 * in the header asks FindMutable first, and only on a miss builds an entry and passes it to Add,
 * which stores it and indexes it by type, full name and short name. Each lookup locks the shared
 * registry only while it searches; the pointer it returns is used after the lock is released.
 */
#include "engine/type_registry.h"

#include <cxxabi.h>

#include <cstdlib>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace engine {
namespace {

struct Registry {
  std::recursive_mutex mutex;
  std::deque<TypeInfo> infos;  // stable addresses
  std::unordered_map<std::type_index, TypeInfo*> by_type;
  std::map<std::string, TypeInfo*, std::less<>> by_name;
};

// Built on the first call, so a type registered during static initialisation already finds a
// working registry.
Registry& Reg() {
  static Registry r;
  return r;
}

}  // namespace

std::string DottedTypeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // When demangling fails the mangled name is used, so the result is still a usable key.
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      out += '.';
      ++i;
    } else {
      out += name[i];
    }
  }
  return out;
}

const TypeInfo* TypeRegistry::Find(std::type_index type) { return FindMutable(type); }

TypeInfo* TypeRegistry::FindMutable(std::type_index type) {
  Registry& r = Reg();
  std::lock_guard lock(r.mutex);
  auto it = r.by_type.find(type);
  return it == r.by_type.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  Registry& r = Reg();
  std::lock_guard lock(r.mutex);
  auto it = r.by_name.find(name);
  return it == r.by_name.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
  Registry& r = Reg();
  std::lock_guard lock(r.mutex);
  std::vector<const TypeInfo*> out;
  for (auto& t : r.infos) out.push_back(&t);
  return out;
}

const TypeInfo& TypeRegistry::Add(TypeInfo info) {
  Registry& r = Reg();
  std::lock_guard lock(r.mutex);
  // Two threads can both miss in FindMutable and arrive here with the same type; the first entry
  // stays and the later one is dropped, its order included.
  if (auto it = r.by_type.find(info.type); it != r.by_type.end()) return *it->second;
  TypeInfo& stored = r.infos.emplace_back(std::move(info));
  r.by_type[stored.type] = &stored;
  // try_emplace leaves an existing name alone. A type outside any namespace has equal full and
  // short names, so its second insert does nothing.
  r.by_name.try_emplace(stored.full_name, &stored);
  r.by_name.try_emplace(stored.short_name, &stored);
  return stored;
}

}  // namespace engine
