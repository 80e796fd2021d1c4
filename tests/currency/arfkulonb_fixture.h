// The currency test company of the exchange-rate difference tests: the posting test company
// with the eight difference codes of `razon` and their templates in E00 and S00, and invoices
// and euro payments written with their rate rows.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "currency/arfkulonb.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"

namespace currency::testing {

using Row = std::map<std::string, std::string>;

template <class Base>
class ArfkulonbCompany : public Base {
 protected:
  ArfkulonbCompany() {
    for (const auto& [field, code] : std::vector<std::pair<std::string, std::string>>{
             {"VARFNY", "ANY"}, {"VARFV", "AV"}, {"SZARFNY", "SNY"}, {"SZARFV", "SV"},
             {"VARFNYJ", "ANJ"}, {"VARFVJ", "AVJ"}, {"SZARFNYJ", "SNJ"}, {"SZARFVJ", "SVJ"}})
      this->parameter(field, code);
    // customer gain 311/976, loss 876/311, supplier gain 454/976, loss 876/454; the "J" codes
    // clear a credit note's partner account the other way.
    template_of("E00", "ANY", "311", "976");
    template_of("E00", "AV", "876", "311");
    template_of("E00", "ANJ", "876", "311");
    template_of("E00", "AVJ", "311", "976");
    template_of("S00", "SNY", "454", "976");
    template_of("S00", "SV", "876", "454");
    template_of("S00", "SNJ", "876", "454");
    template_of("S00", "SVJ", "454", "976");
  }
  void template_of(const std::string& naplo, const std::string& code, const std::string& debit,
                   const std::string& credit) {
    this->add("g_tart", {{{"KOD", naplo + code}, {"SZAMLA", debit}, {"SZAZALEK", "100"}}});
    this->add("g_kov", {{{"KOD", naplo + code}, {"SZAMLA", credit}, {"SZAZALEK", "100"}}});
  }
  //! An invoice of `amount` euros at `rate` in `naplo`, its rate row stored with it.
  void invoice(const std::string& id, const std::string& naplo, const std::string& reference, double amount,
               double rate, Row more = {}) {
    more["HIVSZAM"] = reference;
    more["DNEM"] = "EUR";
    more["TELJDAT"] = "20250105";
    this->entry(id, naplo, more);
    const double ft = amount * rate;
    const bool sales = naplo[0] == 'E';
    this->line("tart", id, sales ? "311" : "811", ft, amount);
    this->line("kov", id, sales ? "911" : "454", ft, amount);
    this->add("arfolyam", {{{"TAZON", id}, {"FORMA", "1"}, {"TIPUS", "0"}, {"DNEM", "EUR"}, {"DATUM", "20250105"},
                      {"ARF", std::to_string(rate)}}});
  }
  //! A payment of `amount` euros at `rate` in the euro bank journal.
  void payment(const std::string& id, const std::string& reference, double amount, double rate, Row more = {}) {
    more["HIVSZAM"] = reference;
    if (!more.count("DNEM")) more["DNEM"] = "EUR";
    this->entry(id, "B01", more);
    this->line("tart", id, "385", amount * rate, amount);
    this->line("kov", id, "311", amount * rate, amount);
    if (rate != 0)
      this->add("arfolyam", {{{"TAZON", id}, {"FORMA", "1"}, {"TIPUS", "0"}, {"DNEM", "EUR"}, {"DATUM", "20250110"},
                        {"ARF", std::to_string(rate)}}});
  }
  //! A supplier payment of `amount` euros at `rate` out of the euro bank account.
  void supplier_payment(const std::string& id, const std::string& reference, double amount, double rate) {
    this->entry(id, "B01", {{"HIVSZAM", reference}, {"DNEM", "EUR"}});
    this->line("tart", id, "454", amount * rate, amount);
    this->line("kov", id, "385", amount * rate, amount);
    this->add("arfolyam", {{{"TAZON", id}, {"FORMA", "1"}, {"TIPUS", "0"}, {"DNEM", "EUR"}, {"DATUM", "20250110"},
                            {"ARF", std::to_string(rate)}}});
  }
  //! ARFTAZON of payment `id` as stored.
  std::string stored_link(const std::string& id) {
    for (const auto& r : this->rows("tetel"))
      if (r.at("TAZON") == id) return r.at("ARFTAZON");
    return "?";
  }
  //! The row's proposal as one text: 17, 18, type, debit/credit, amount.
  static std::string proposal(const ArfkulSor& r) {
    auto f = [](double v) { return rt::core::alltrim(rt::core::str(v, 15, 2)); };
    return f(r.deviza_ft) + " " + f(r.ft) + " " + r.biztip + " " + r.tartozik + "/" + r.kovetel + " " + f(r.osszeg);
  }
};

}  // namespace currency::testing
