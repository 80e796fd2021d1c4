// A screen text's width in cells, for the column arithmetic of windows, menus and lists.
//
//  1. The screen's texts are 852 bytes, one byte a cell, so the width is the byte count; it is
//     an int because the columns it is added to and subtracted from may go below zero.
#pragma once

#include <string_view>

namespace framework {

inline int len(std::string_view s) { return static_cast<int>(s.size()); }

}  // namespace framework
