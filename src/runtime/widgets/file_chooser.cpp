// The file and folder chooser's entry: the screen the application installed, or a cancel.
#include "runtime/widgets/file_chooser.h"

#include <utility>

namespace rt::widgets {
namespace {

FileChooser& installed() {
  static FileChooser chooser;
  return chooser;
}

}  // namespace

void install_file_chooser(FileChooser chooser) { installed() = std::move(chooser); }

std::vector<std::filesystem::path> choose_files(FileChooserSpec& request) {
  if (!installed()) return {};
  return installed()(request);
}

}  // namespace rt::widgets
