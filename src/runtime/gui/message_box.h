// The one message box of the three small programs beside the accounting program (launcher,
// wrapper, install checker): a line for a user at a terminal, a dialog on a desktop.
//
//   Rule 1: when standard error is a terminal, the message is one line there,
//           caption + ": " + text, and nothing else is shown.
//   Rule 2: otherwise, when the display opens, a modal dialog with the caption, the icon and one
//           OK button. A program without its own toolkit application gets one at its first
//           message only (wxEntryStart), so a run without messages never touches the display;
//           the launcher's running application is used as it is.
//   Rule 3: otherwise (no display, or a toolkit that cannot start) standard error as in rule 1.
//   Rule 4: texts are UTF-8; a CR LF is one line break, as in the messages of a Windows box.
//   Rule 5: the answer is the button pressed: kOk for the one button there is.
//   Rule 6: the toolkit is loaded at the first dialog, not when the program starts: its eighty
//           libraries took the wrapper longer to load than xterm takes to start its program.
//           Its module travels inside the program (no file beside it to lose) and is loaded
//           from an anonymous file; this header and the programs never include the toolkit.
#pragma once

#include <string>
#include <string_view>

namespace rt::gui {

enum class Icon { none, information, exclamation, error };

inline constexpr int kOk = 1;

//! Shows `text` under `caption` (rules 1 to 4) and returns the button pressed (rule 5).
int message_box(std::string_view text, std::string_view caption, Icon icon = Icon::none);

//! The text as the message shows it: every CR LF (and a lone CR) one line feed.
std::string message_lines(std::string_view text);

}  // namespace rt::gui
