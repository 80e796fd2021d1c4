// Posting: the line editor of one entry, in its forint view or its currency view, and the run
// of one entry (header form, then lines) for the journal browse and the invoice-import review.
#pragma once

#include <string>
#include <string_view>

namespace rt::widgets {
class Browse;
}

namespace posting {

//! Runs one entry of kind `kind` (1 new, 2 existing, 3 invoice import, 4 cash voucher): "ok",
//! "torolt", "" or (a new entry left in the header form) "megszakitotta".
std::string KONTIROZ(int kind);

//! The line editor: top row, mode ("konyvel", "javito", "stornozott", "lekerdezhet", "lapoz",
//! "kirak"), view currency and entry kind. "ok", "torolt" or ""; mode "kirak" returns "".
std::string KONTIR_TBROWSE(int top = 30, std::string_view mode = "konyvel", std::string_view view = "HUF",
                           int kind = 0);

}  // namespace posting
