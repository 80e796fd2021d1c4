// Copying a folder's tables over another's.
#include "services/ujfokpr_fajl.h"

#include <system_error>
#include <vector>

#include "framework/errorsys.h"
#include "runtime/dbf/failure.h"

namespace services {

// Copies or deletes the files lying directly in a folder and leaves its subfolders alone.
// FILE_ATMASOL and TEMPTOR both stop with a run-time error at the first file that fails, so the
// files handled before it stay copied or deleted, and after a failed copy INDEXEK is not called.
framework::EntryPoint<void()> INDEXEK("UJFOKPR.INDEXEK");
framework::EntryPoint<bool(std::string, bool, std::string)> MENTVISSZA("MENTVISSZA");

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

void TEMPTOR(const std::filesystem::path& folder) {
  std::error_code ec;
  // The paths are collected first, because the standard leaves open what a directory iterator
  // shows once entries are removed under it.
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() || entry.is_symlink()) files.push_back(entry.path());
  }
  for (const auto& file : files) {
    std::filesystem::remove(file, ec);
    if (ec) rt::dbf::fail(rt::core::ErrorCode::create, "Delete error", {}, 0, file.string());
  }
}

}  // namespace services
