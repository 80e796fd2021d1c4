// The folder chooser.
#include "docout/getfolder.h"

#include "runtime/core/literal.h"
#include "runtime/os/folders.h"
#include "runtime/widgets/file_chooser.h"

namespace docout {

using namespace rt::core::literals;

framework::EntryPoint<std::string(std::string_view kind)> MAPPAVALASZT("MAPPAVALASZT");

std::optional<std::string> GETFOLDER(std::optional<std::string_view> title) {
  rt::widgets::FileChooserSpec request;
  request.mode = rt::widgets::FileChooserSpec::Mode::kFolder;
  request.title = title && !title->empty() ? std::string(*title) : "Válasszon mappát"_852;
  request.start_folder = rt::os::home_folder();
  request.may_leave_home = true;
  const auto chosen = rt::widgets::choose_files(request);
  if (chosen.empty()) return std::nullopt;
  return chosen.front().string();
}

}  // namespace docout
