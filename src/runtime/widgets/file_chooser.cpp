// The file and folder chooser. (Contract stub: the chooser comes with its own step; until then
// it answers as a cancelled dialog.)
#include "runtime/widgets/file_chooser.h"

namespace rt::widgets {

std::vector<std::filesystem::path> choose_files(FileChooserSpec&) { return {}; }

}  // namespace rt::widgets
