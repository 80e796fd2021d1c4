// The program's own file and folder chooser: a text-mode window over the browse, in which the
// user walks folders and takes a file, several files or a folder.
//
//   Rule 1: paths are shown in code page 852 and returned as the file system holds them, with
//           "/" as separator; hidden entries are never shown.
//   Rule 2: an empty result means the user cancelled (Esc); nothing is created or changed.
//   Rule 3: a start folder that does not exist starts in the home folder.
//
// The chooser's screen is drawn in the program's window style, which the application's
// framework owns and this runtime may not call; so the application installs the screen here at
// start-up, and a program without one answers every request as cancelled.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace rt::widgets {

struct FileChooserSpec {
  enum class Mode { kOpen, kSave, kFolder };
  Mode mode = Mode::kOpen;
  std::string title;                        //!< 852
  std::filesystem::path start_folder;       //!< empty: the home folder
  std::string file_name;                    //!< proposed name in save mode (852)
  //! (description, patterns separated by ";"), e.g. {"PDF állomány", "*.pdf"}; empty: all files
  std::vector<std::pair<std::string, std::string>> filters;
  int filter_index = 1;                     //!< 1-based; the chosen one is written back
  bool multi_select = false;                //!< Ins marks files, F10 takes the marked ones
  bool may_leave_home = true;               //!< the folder walk may go up to "/"
  std::string default_extension;            //!< tried on a typed name that has none ("xml")
};

//! Runs the chooser; the chosen paths in the chooser's order (one in save and folder mode),
//! empty on Esc (rule 2).
std::vector<std::filesystem::path> choose_files(FileChooserSpec& request);

using FileChooser = std::function<std::vector<std::filesystem::path>(FileChooserSpec&)>;
//! Makes `chooser` the screen that choose_files runs; an empty one takes it away again.
void install_file_chooser(FileChooser chooser);

}  // namespace rt::widgets
