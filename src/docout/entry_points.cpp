// The document-output library's part of the calls by name.
#include "docout/entry_points.h"

#include "docout/opendlg.h"
#include "framework/helpers.h"
#include "runtime/widgets/file_chooser.h"

namespace docout {

// Connects the lower layers to this library's dialogs: the file chooser gets its screen, and the
// framework's open-file call gets a handler that copies the request into the dialog's arguments.
// Both work only after this has run.
void install_entry_points() {
  rt::widgets::install_file_chooser(&file_chooser_screen);
  framework::GETOPENFILENAME.install([](const framework::OpenFileRequest& request) -> std::optional<std::string> {
    OpenFileName args;
    args.title = request.title;
    args.folder = request.folder;
    args.filters = request.filters;
    args.default_extension = request.default_extension;
    args.flags = request.flags;
    const rt::core::Value answer = GETOPENFILENAME(args);
    // A non-text or empty answer is passed on as no file chosen.
    if (!answer.is_text() || answer.as_text().empty()) return std::nullopt;
    return answer.as_text();
  });
}

}  // namespace docout
