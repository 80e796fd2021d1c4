// The registry functions over the settings store.
#include "docout/winreg.h"

#include <cmath>
#include <variant>

#include "framework/inifile.h"
#include "runtime/core/date.h"
#include "runtime/core/files.h"
#include "runtime/os/settings_store.h"

namespace docout {
namespace {

rt::os::SettingsStore store() {
  return rt::os::SettingsStore(rt::core::fs::resolve(framework::program_folder() / rt::os::kSettingsFileName));
}

//! The store's key: the root's long name and the key path with "\" separators.
std::optional<std::string> store_key(std::int64_t root, std::string_view key) {
  const auto root_name = registry_root_name(root);
  if (!root_name) return std::nullopt;
  std::string path(key);
  for (char& c : path)
    if (c == '/') c = '\\';
  while (!path.empty() && path.front() == '\\') path.erase(path.begin());
  while (!path.empty() && path.back() == '\\') path.pop_back();
  std::string full(*root_name);
  if (!path.empty()) full += "\\" + path;
  return full;
}

//! The stored form of a value; nothing for a type the registry does not keep.
std::optional<rt::os::SettingValue> setting_of(const rt::core::Value& value) {
  if (value.is_logical()) return std::uint32_t{value.as_bool() ? 1u : 0u};
  if (value.is_date()) return rt::core::dtos(value.as_date());
  if (value.is_number())
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(std::llround(value.as_number())));
  if (value.is_text()) return value.as_text();
  return std::nullopt;
}

std::string without_zero(std::string text) {
  std::erase(text, '\0');
  return text;
}

}  // namespace

std::optional<std::string_view> registry_root_name(std::int64_t root) {
  switch (root) {
    case 1:
    case 0x80000000LL:
      return rt::os::kClassesRoot;
    case 2:
    case 0x80000001LL:
      return rt::os::kCurrentUser;
    case 0:
    case 4:
    case 0x80000002LL:
      return rt::os::kLocalMachine;
    case 5:
    case 0x80000003LL:
      return rt::os::kUsers;
    case 3:
    case 0x80000005LL:
      return rt::os::kCurrentConfig;
    default:
      return std::nullopt;
  }
}

rt::core::Value GETREGISTRY(std::int64_t root, std::string_view key, std::string_view name, std::int64_t) {
  const auto full = store_key(root, key);
  if (!full) return {};
  const auto stored = store().get(*full, name);
  if (!stored) return {};
  if (const auto* n = std::get_if<std::uint32_t>(&*stored)) return rt::core::Value::number(*n);
  return without_zero(std::get<std::string>(*stored));
}

bool SETREGISTRY(std::int64_t root, std::string_view key, std::string_view name, const rt::core::Value& value) {
  const auto full = store_key(root, key);
  const auto setting = setting_of(value);
  if (!full || !setting) return false;
  return store().set(*full, name, *setting);
}

bool QUERYREGISTRY(std::int64_t root, std::string_view key, std::string_view name, const rt::core::Value& expected,
                   bool write) {
  const auto full = store_key(root, key);
  const auto wanted = setting_of(expected);
  if (!full || !wanted) return false;
  if (const auto stored = store().get(*full, name)) {
    const auto* text = std::get_if<std::string>(&*stored);
    const auto* wanted_text = std::get_if<std::string>(&*wanted);
    if (text && wanted_text ? without_zero(*text) == without_zero(*wanted_text) : *stored == *wanted) return true;
  }
  return write && store().set(*full, name, *wanted);
}

bool DELREGISTRY(std::int64_t root, std::string_view key, std::string_view name) {
  const auto full = store_key(root, key);
  return full && store().remove(*full, name);
}

}  // namespace docout
