// rodaro: the accounting program. main is the protected block of the run.
#include <cstdio>
#include <exception>

#include "runtime/core/error.h"

int main() {
  try {
    return 0;
  } catch (const rt::core::QuitRequest& quit) {
    return quit.exit_code();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rodaro: %s\n", e.what());
    return 1;
  }
}
