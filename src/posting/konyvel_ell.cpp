// Placeholder until the entry check lands: every entry passes.
#include "posting/konyvel_ell.h"

#include "posting/konyvel.h"

namespace posting {

EllenorzoFelulet kepernyo_felulet() {
  EllenorzoFelulet f;
  f.kezel = [](std::string_view errors, std::string_view warnings) { return KILEPELLKEZEL(errors, warnings); };
  return f;
}

std::string KILEPELL(int, const EllenorzoFelulet&) { return "ok"; }

}  // namespace posting
