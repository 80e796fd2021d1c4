// Copying a folder's tables over another's.
#include "services/ujfokpr_fajl.h"

#include <system_error>

#include "framework/errorsys.h"
#include "runtime/dbf/failure.h"

namespace services {

framework::EntryPoint<void()> INDEXEK("UJFOKPR.INDEXEK");

void FILE_ATMASOL(const std::filesystem::path& from, const std::filesystem::path& to, bool reindex) {
  framework::TraceFrame frame("FILE_ATMASOL");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(from, ec)) {
    if (!entry.is_regular_file()) continue;
    const std::filesystem::path target = to / entry.path().filename();
    std::filesystem::copy_file(entry.path(), target, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) rt::dbf::fail(rt::core::ErrorCode::create, "Copy error", {}, 0, target.string());
  }
  if (reindex) INDEXEK();
}

}  // namespace services
