// Opening the libraries of a late library and finding its functions (late_library.h).
#include "runtime/core/late_library.h"

#include <dlfcn.h>

namespace rt::core {

SymbolFinder::SymbolFinder(const LibraryFiles& wanted, std::string& failure) : wanted_(wanted), failure_(failure) {
  for (const std::string& file : wanted.files) {
    // Local: the functions are reached only through the table, never by the program's own
    // references, so a library of the same names linked elsewhere cannot be confused with it.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = ::dlerror();
      failure_ = wanted.cannot_load + (why != nullptr ? why : file);
      return;
    }
    handles_.push_back(handle);
  }
}

void* SymbolFinder::find(const char* name) {
  for (void* handle : handles_)
    if (void* symbol = ::dlsym(handle, name); symbol != nullptr) return symbol;
  if (failure_.empty()) failure_ = wanted_.lacks + name;
  return nullptr;
}

}  // namespace rt::core
