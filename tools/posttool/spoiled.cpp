// posttool: the register of spoiled outgoing invoices without a screen (spoiled.h).
#include "spoiled.h"

#include <iostream>
#include <optional>

#include "command.h"
#include "framework/procedfok.h"
#include "helpers.h"
#include "masterdata/company_tables.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "vat/szkonyv.h"

namespace posttool {

namespace {

// Adds, changes or deletes one record of a company's k_szla table from command-line arguments. The
// action, the argument count and --today are checked before the company is opened. Inside
// on_company, change and delete first seek the record by number, then pass its record number and
// the sought number on to the vat call, while add starts from an empty invoice. Wrong usage leaves
// as UsageError, a missing record or a rejected store as Refused.
constexpr const char* kSpoiledUsage = "spoiled CO add|change|delete [NUMBER] [--bizszam --kelte --teljdat --partner --hivszam --today]";

using helpers::to852;

}  // namespace

int spoiled_command(const std::vector<std::string>& args) {
  if (args.size() < 2) throw UsageError(kSpoiledUsage);
  const std::string action = args[1];
  const bool by_number = action == "change" || action == "delete";
  if (action != "add" && !by_number) throw UsageError(kSpoiledUsage);
  if (by_number && args.size() < 3) throw UsageError(kSpoiledUsage);
  const Options o = parse(args, by_number ? 3 : 2);
  // Declared outside the lambda so that a fixed day stays in force through the whole on_company
  // call; without --today it stays empty.
  std::optional<rt::core::FixedToday> today;
  if (const std::string t = o.get("today"); !t.empty()) {
    if (t.size() != 8 || rt::core::stod(t) == 0) throw UsageError("--today takes yyyymmdd");
    today.emplace(rt::core::stod(t));
  }
  return on_company(args[0], [&] {
    framework::OwnerScope tables("POSTTOOL.SPOILED");
    rt::dbf::WorkArea& k_szla = masterdata::open_company_table(tables, "k_szla", "bizszam");
    vat::SpoiledInvoice invoice;
    std::uint32_t record = 0;
    std::string shown;
    if (by_number) {
      shown = rt::core::upper(rt::core::alltrim(to852(args[2])));
      // padr fills the key to 30 characters: an argument of "ab1 " is sought as AB1 and 27 blanks.
      if (!framework::area_index(k_szla).seek(rt::core::padr(shown, 30), true) || k_szla.eof())
        throw Refused("the register holds no " + args[2]);
      record = k_szla.recno();
      const auto field = [&](const char* name) { return rt::core::alltrim(k_szla.get(name).as_text()); };
      // Filled by position, so the order must follow the members of SpoiledInvoice. These stored
      // values are what a change keeps for options not given.
      invoice = {field("BIZSZAM"), field("KELTE"), field("TELJDAT"), field("PARTNER"), field("HIVSZAM")};
    }
    if (action == "delete") {
      if (!vat::delete_spoiled(k_szla, record, shown)) throw Refused("the record no longer holds " + args[2]);
      return 0;
    }
    // Presence of the option decides, not its content: one present with an empty value empties the
    // member.
    for (const auto& [name, value] : {std::pair{"bizszam", &invoice.bizszam}, std::pair{"kelte", &invoice.kelte},
                                      std::pair{"teljdat", &invoice.teljdat}, std::pair{"partner", &invoice.partner},
                                      std::pair{"hivszam", &invoice.hivszam}})
      if (o.single.count(name)) *value = to852(o.get(name));
    const vat::SpoiledResult result = by_number ? vat::store_spoiled(k_szla, invoice, record, shown)
                                                : vat::store_spoiled(k_szla, invoice);
    if (result.outcome == vat::SpoiledStore::gone) throw Refused("the record no longer holds " + args[2]);
    // The message comes in code page 852 and is converted, while args[2] in the other refusals is
    // the argument as typed.
    if (result.outcome == vat::SpoiledStore::refused) throw Refused(rt::core::cp852_to_utf8(result.message));
    return 0;
  });
}

}  // namespace posttool
