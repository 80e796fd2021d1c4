// The byte tables of code pages 852 and 1250, usable at compile time (the
// UTF-8 -> 852 literal) and at run time (codepage.cpp).
#pragma once

namespace rt::core::tables {
#include "runtime/core/codepage_tables.inc"
}  // namespace rt::core::tables
