// Master data: posting templates. A template belongs to one journal and gives an entry its
// default VAT category and rate and a split of its amount over debit and credit accounts by
// percentage; kept from the menu, copied into an entry's lines from posting, picked by code.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/kodbe.h"
#include "services/ujfokpr_kontir.h"

namespace masterdata {

//! The template screen of the menu: asks the journal, then shows its templates.
void ESEMENYEK();

//! The templates of journal `naplo`. `lines` null from the menu; from posting the entry's
//! KONTIR, which a copied template replaces (then `name` gets its trimmed name). `right` is the
//! user's right digit for the journal's kind.
void GAZDESEM(const std::string& naplo, std::vector<services::KontirSor>* lines, char right, std::string* name);

//! The template picker of a journal: the chosen code, none on Esc.
framework::PickedCode KODKIV_ESEM(const std::string& naplo, int window_mode, const std::string& preset);

//! The template-field check of the picker pattern.
bool KODGET_KKOD(std::string_view mode, const std::optional<framework::CodeNamePlace>& place, std::string& code,
                 const std::string& naplo);

//! The lines of template `kod` of journal `naplo` as KONTIR rows (what Enter of the template
//! screen copies), and its trimmed name; false when the template is missing or has no lines.
bool esemeny_sorai(const std::string& naplo, const std::string& kod, std::vector<services::KontirSor>& lines,
                   std::string& name);

}  // namespace masterdata
