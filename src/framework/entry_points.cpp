// Calls from the framework up into higher subsystems: the registry of entry points by name.
#include "framework/entry_points.h"

#include <algorithm>

namespace framework {

namespace {

//! Entry points live in static storage of many files: the list is made on first use and
//! never destroyed, so an entry point destroyed after it at exit still finds it.
std::vector<const EntryPointBase*>& registry() {
  static auto* list = new std::vector<const EntryPointBase*>;
  return *list;
}

}  // namespace

EntryPointBase::EntryPointBase(std::string name) : name_(std::move(name)) { registry().push_back(this); }

EntryPointBase::~EntryPointBase() { std::erase(registry(), this); }

std::vector<const EntryPointBase*> entry_points() { return registry(); }

const EntryPointBase* find_entry_point(std::string_view name) {
  const auto& list = registry();
  const auto it = std::find_if(list.begin(), list.end(), [name](const EntryPointBase* e) { return e->name() == name; });
  return it == list.end() ? nullptr : *it;
}

}  // namespace framework
