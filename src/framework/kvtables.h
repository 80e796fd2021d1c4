// Run-time settings in the key/value tables info (program folder) and ceginfo (company
// folder), the start-up version check, and this workstation's identity.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace framework {

//! The system setting `key` of the table info in the program folder. Without a value:
//! the stored value trimmed, "" when the key is absent. With a value: stores it (the row
//! is made when missing) and returns "". Keys are stored and found upper-cased.
std::string INFOKEZEL(std::string_view key, std::optional<std::string_view> value = std::nullopt);
//! The same for the company setting `key` of the table ceginfo in the company folder (PATH1).
std::string CEGINFOKEZEL(std::string_view key, std::optional<std::string_view> value = std::nullopt);

//! Checks at start that the installed version ([global] verzio of PARAM.INI) and the
//! database version (the first VERZIO of the etalon table dbverzio) are those of the
//! program. On a mismatch it shows the three messages and throws rt::core::QuitRequest(0).
void DB_PRG_VERZIO(std::string_view program_version);

//! This workstation's identity: the machine's id file (/etc/machine-id, else
//! /var/lib/dbus/machine-id) stands in for the registry value the program keys by; "" when
//! neither can be read.
std::string MACHINE_ID();

}  // namespace framework
