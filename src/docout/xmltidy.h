// Import texts made ready for the XML reader: the padding of text values taken out and
// CDATA sections turned into escaped text; and the escaping that both use.
#pragma once

#include <string>
#include <string_view>

namespace docout {

//! The text with "&", "<", ">", "'" and '"' escaped; "&" goes first through the marker
//! ";####;", so a marker already in the text comes out as "&amp;" too.
std::string XMLESCAPE(std::string_view text);
//! The text with the runs of tabs, carriage returns and line feeds that pad a text value
//! (after ">" before text, after text before "<") removed, and every CDATA section replaced
//! by its content escaped.
std::string XMLTIDYSTR(std::string_view text);
//! The file read whole and tidied; an empty text when it cannot be read.
std::string XMLTIDY(std::string_view file);

}  // namespace docout
