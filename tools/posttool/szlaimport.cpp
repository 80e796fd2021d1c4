// posttool: the invoice import without a screen and the made-up exports (szlaimport.h).
#include "szlaimport.h"

#include <cstdint>
#include <iostream>
#include <random>
#include <set>
#include <variant>

#include "command.h"
#include "currency/szlaimport.h"
#include "docout/txml.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "services/ujfokpr_jog.h"
#include "verify.h"

namespace posttool {

namespace {

using namespace rt::core::literals;

// ---- invoices -----------------------------------------------------------------------------------

//! A seeded source of choices whose results do not depend on the library's distributions.
class Kocka {
 public:
  explicit Kocka(std::uint64_t seed) : gen_(seed) {}
  //! A whole number from `lo` to `hi`.
  long long between(long long lo, long long hi) {
    return lo + static_cast<long long>(gen_() % static_cast<std::uint64_t>(hi - lo + 1));
  }
  bool percent(int p) { return between(1, 100) <= p; }
  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[static_cast<std::size_t>(between(0, static_cast<long long>(from.size()) - 1))];
  }

 private:
  std::mt19937_64 gen_;
};

std::string fillers(long long cents) {
  const bool neg = cents < 0;
  const unsigned long long c = static_cast<unsigned long long>(neg ? -cents : cents);
  std::string s = std::to_string(c / 100) + "." + (c % 100 < 10 ? "0" : "") + std::to_string(c % 100);
  return neg ? "-" + s : s;
}

struct Vevo {
  std::string nev, irsz, telepules, utca, jelleg, hazszam, adoszam, csop;
};

std::vector<Vevo> vevok(Kocka& k, int n) {
  static const std::vector<std::string> kNevek = {"Őrház Kft.", "Űrlap Bt.", "Alfa Béta Kft.", "Tűzoltó Zrt.",
                                                  "Ausland GmbH", "Kovács és Társa Kft.", "Árvíztűrő Kft."};
  static const std::vector<std::string> kVarosok = {"Budapest", "Győr", "Szőny", "Pécs", "Wien"};
  std::vector<Vevo> out;
  for (int i = 0; i < n; ++i) {
    Vevo v;
    v.nev = k.pick(kNevek) + " " + std::to_string(i + 1);
    v.irsz = std::to_string(k.between(1000, 9999));
    v.telepules = k.pick(kVarosok);
    v.utca = k.percent(80) ? "Fő" : "";
    v.jelleg = v.utca.empty() ? "" : "utca";
    v.hazszam = std::to_string(k.between(1, 120));
    const long long kind = k.between(1, 10);
    if (kind <= 6) v.adoszam = std::to_string(k.between(10000000, 99999999)) + "-2-" + std::to_string(k.between(10, 44));
    else if (kind <= 8) v.adoszam = "ATU" + std::to_string(k.between(10000000, 99999999));
    if (kind == 7 || kind == 10) v.csop = std::to_string(k.between(10000000, 99999999)) + "-5-" + std::to_string(k.between(10, 44));
    out.push_back(v);
  }
  return out;
}

std::string datum_forma(Kocka& k, const std::string& d) {
  switch (k.between(0, 3)) {
    case 0: return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
    case 1: return d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2);
    case 2: return d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2) + ".";
    default: return d;
  }
}

int share(const Options& o, const std::string& name, int fallback) {
  const int v = std::stoi(o.get(name, std::to_string(fallback)));
  if (v < 0 || v > 100) throw UsageError("--" + name + " is a percentage");
  return v;
}

}  // namespace

int invoices_command(const std::vector<std::string>& args) {
  if (args.size() < 1) throw UsageError("invoices FILE --count N");
  const Options o = parse(args, 1);
  const long long count = std::stoll(o.get("count", "0"));
  if (count < 1) throw UsageError("invoices needs --count N");
  Kocka k(std::stoull(o.get("seed", "1")));
  const std::string items = o.get("items", "1-5");
  const auto dash = items.find('-');
  const long long lo = std::stoll(items.substr(0, dash)), hi = dash == std::string::npos ? lo : std::stoll(items.substr(dash + 1));
  if (lo < 1 || hi < lo) throw UsageError("--items MIN-MAX");
  const int currency = share(o, "currency-share", 10), credit = share(o, "credit-share", 10);
  const std::vector<Vevo> pool = vevok(k, std::stoi(o.get("buyers", "20")));

  using docout::TXMLNode;
  docout::TXmlDocument doc;
  const auto add = [](TXMLNode parent, const std::string& name, std::optional<std::string> data = std::nullopt) {
    return parent.AddBelow(TXMLNode::New(0, name, {}, std::move(data)));
  };
  TXMLNode root = add(doc.oRoot(), "szamlak");
  const std::string kibocsato = "Kibocsátó Őrség Kft.";
  add(root, "export_datuma", "2025-03-14");
  add(root, "export_szla_db", std::to_string(count));
  add(root, "kezdo_ido", "2025-01-02");
  add(root, "zaro_ido", "2025-03-14");
  add(root, "kezdo_szla_szam", "GEN-000001");
  add(root, "zaro_szla_szam", "GEN-" + std::to_string(1000000 + count).substr(1));
  add(root, "nev", kibocsato);
  for (long long n = 1; n <= count; ++n) {
    const std::string szam = "GEN-" + std::to_string(1000000 + n).substr(1);
    TXMLNode sz = add(root, "szamla");
    TXMLNode kib = add(sz, "szamlakibocsato");
    add(kib, "nev", kibocsato);
    add(kib, "adoszam", "11111111-2-42");
    add(sz, "szlasorszam", szam);
    const long long tipus_kocka = k.between(1, 100);
    const std::string tipus = tipus_kocka <= 5 ? "3" : tipus_kocka <= 8 ? "4" : "1";
    add(sz, "szlatipus", tipus);
    const std::string kelte = rt::core::dtos(rt::core::stod("20250102") + static_cast<int>(k.between(0, 60)));
    add(sz, "szladatum", datum_forma(k, kelte));
    add(sz, "teljdatum", datum_forma(k, kelte));
    if (k.percent(90)) add(sz, "fiz_hatarido", datum_forma(k, kelte));
    add(sz, "fiz_mod", k.percent(70) ? "Átutalás" : k.percent(50) ? "készpénz" : "K");
    const bool eur = k.percent(currency);
    if (eur) add(sz, "penznem", "EUR");
    else if (k.percent(50)) add(sz, "penznem", k.percent(50) ? "HUF" : "Ft");
    const Vevo& v = k.pick(pool);
    TXMLNode vevo = add(sz, "vevo");
    add(vevo, "nev", v.nev);
    add(vevo, "iranyitoszam", v.irsz);
    add(vevo, "telepules", v.telepules);
    if (!v.utca.empty()) add(vevo, "kozterulet_neve", v.utca);
    if (!v.jelleg.empty()) add(vevo, "kozterulet_jellege", v.jelleg);
    add(vevo, "hazszam", v.hazszam);
    if (!v.adoszam.empty()) add(vevo, "adoszam", v.adoszam);
    if (!v.csop.empty()) add(vevo, "csopadoszam", v.csop);
    if (tipus != "1") add(add(sz, "modosito_szla"), "eredeti_sorszam", "GEN-ORIG-" + std::to_string(n));
    const bool jovairas = tipus == "4" || k.percent(credit);
    long long netto = 0, afa = 0, brutto = 0;
    const long long db = k.between(lo, hi);
    for (long long i = 0; i < db; ++i) {
      TXMLNode t = add(sz, "termek_szolgaltatas_tetelek");
      add(t, "termeknev", "Tétel " + std::to_string(i + 1) + (k.percent(30) ? " űrlap" : ""));
      const long long rate_kocka = k.between(1, 10);
      const int rate = rate_kocka <= 6 ? 27 : rate_kocka <= 7 ? 18 : rate_kocka <= 8 ? 5 : 0;
      long long net = k.between(100, eur ? 100000 : 50000000);
      if (jovairas) net = -net;
      const long long vat = (net * rate + (net < 0 ? -50 : 50)) / 100;
      add(t, "nettoar", fillers(net));
      add(t, "adokulcs", rate == 0 ? "0" : k.percent(50) ? "0." + std::string(rate < 10 ? "0" : "") + std::to_string(rate)
                                                          : std::to_string(rate));
      if (rate == 0) add(t, k.percent(50) ? "adomentes_kod" : "adan_kivuli_kod", "AAM");
      if (k.percent(10)) add(t, "kozv_szolgaltatas", k.percent(50) ? "true" : "false");
      add(t, "adoertek", fillers(vat));
      add(t, "bruttoar", fillers(net + vat));
      netto += net, afa += vat, brutto += net + vat;
    }
    TXMLNode ossz = add(sz, "vegosszeg");
    add(ossz, "nettoarossz", fillers(netto));
    add(ossz, "afaertekossz", fillers(afa));
    add(ossz, "bruttoarossz", fillers(brutto));
  }
  if (!doc.Write(args[0], 1)) throw Refused("cannot write " + args[0]);
  return 0;
}

// ---- import ---------------------------------------------------------------------------------

namespace {

std::string amount_or_blank(double v) { return amount(v); }

void print_list(const currency::ImportFajl& f) {
  std::size_t pos = 0;
  for (const currency::ImportSzamla& s : f.szamlak) {
    ++pos;
    std::cout << pos << ',' << csv(s.vevonev) << ',' << csv(s.irsz) << ',' << csv(s.varos) << ',' << csv(s.utca) << ','
              << csv(s.adoig) << ',' << csv(s.bizszam) << ',' << s.kelte << ',' << s.teljdat << ',' << s.fizhat << ','
              << csv(s.fizmod) << ',' << csv(s.dnem) << ',' << (s.kozv ? "I" : "") << ',' << csv(s.jel) << ','
              << amount_or_blank(s.netto) << ',' << amount_or_blank(s.afa) << ',' << amount_or_blank(s.brutto) << ','
              << csv(s.tipus) << ',' << csv(s.eredeti) << ',' << csv(s.cs_adoig) << ',' << (s.jel == " " ? "" : s.jel)
              << '\n';
    std::size_t item = 0;
    for (const currency::ImportTetel& t : s.tetelek)
      std::cout << pos << '.' << ++item << ',' << csv(t.nev) << ',' << amount(t.netto) << ',' << csv(t.kulcs) << ','
                << amount(t.afa) << ',' << amount(t.brutto) << ',' << csv(t.kkod) << ',' << csv(t.afamod) << ','
                << (t.elojel == '-' ? "-" : "") << ',' << t.mentes << '\n';
  }
}

std::string ids(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& id : list) out += (out.empty() ? "" : " ") + rt::core::alltrim(id);
  return out;
}

//! One invoice as a user who accepts every default reviews and posts it (rule 2).
std::string import_one(const currency::ImportSzamla& s, const currency::ImportBeallitas& b, const Options& o,
                       currency::ImportTablak& nyitva, currency::Jelek& jelek) {
  if (s.jel == "!") return "megszakadt," + ids(jelek.tetelek(s, "!"));
  if (s.jel == "*" && !jelek.tetelek(s, "*").empty()) return "mar_konyvelt";
  nyitva.mind();
  currency::Attekintes a = currency::ATTEKINT(s, b);
  currency::VSZ_AZONOSITAS(a);
  const std::string kkod = rt::core::upper(o.get("kkod", "\x01"));
  const std::string afamod = rt::core::upper(o.get("afamod", "\x01"));
  for (currency::TetelSor& r : a.sorok) {
    if (kkod != "\x01") r.kkod = rt::core::utf8_to_cp852(kkod);
    if (afamod != "\x01") r.afamod = rt::core::utf8_to_cp852(afamod);
  }
  if (o.single.count("rate")) a.arf = std::max(0.0, std::stod(o.get("rate")));
  if (o.single.count("mnbrate")) a.mnbarf = std::max(0.0, std::stod(o.get("mnbrate")));
  if (o.single.count("fizmod")) a.fizmod = rt::core::utf8_to_cp852(rt::core::upper(o.get("fizmod")));
  if (currency::ellentetes_elojel(a))
    to_stderr("Ellenkező előjelű számla tételsorhoz azonos kontirkód került meghatározásra,;összevonásra kerülhet áfakulcsonként,;ellenőrizze a könyvelés helyességét."_852);
  const currency::Lekonyveles l = currency::LEKONYVEL(a, b);
  if (!l.uzenet.empty()) return csv(l.uzenet);
  std::vector<std::string> new_ids;
  for (const auto& t : l.tetelek) new_ids.push_back(t.tazon);
  return "konyvelve," + l.szazon + "," + ids(new_ids);
}

}  // namespace

int import_command(const std::vector<std::string>& given) {
  std::vector<std::string> args;
  bool list = false;
  for (const std::string& a : given) {
    if (a == "--list") list = true;
    else args.push_back(a);
  }
  if (args.size() < 2) throw UsageError("import CO FILE --journal J");
  const Options o = parse(args, 2);
  const std::string journal = rt::core::utf8_to_cp852(rt::core::upper(o.get("journal")));
  if (journal.empty()) throw UsageError("import needs --journal");
  const std::string date = o.get("date");
  if (!date.empty() && date.size() != 8) throw UsageError("--date yyyymmdd");
  return on_company(args[0], [&] {
    auto read = currency::OLVAS(args[1]);
    if (const std::string* hiba = std::get_if<std::string>(&read)) {
      to_stderr(*hiba);
      return 1;
    }
    currency::ImportFajl& f = std::get<currency::ImportFajl>(read);
    currency::Jelek jelek;
    currency::jelol(f, jelek);
    if (list) {
      print_list(f);
      return 0;
    }
    currency::ImportBeallitas b = currency::beallitas(journal);
    if (!date.empty()) {
      if (!services::ELL2(rt::core::stod(date))) return 1;
      b.konyveles = date;
    }
    std::set<std::size_t> only;
    for (std::size_t at = 0; o.single.count("only") && at <= o.get("only").size();) {
      const std::string all = o.get("only");
      const auto comma = all.find(',', at);
      only.insert(std::stoul(all.substr(at, comma - at)));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    currency::ImportTablak nyitva(false);
    for (std::size_t pos = 1; pos <= f.szamlak.size(); ++pos) {
      if (!only.empty() && !only.count(pos)) continue;
      const currency::ImportSzamla& s = f.szamlak[pos - 1];
      const std::string result = import_one(s, b, o, nyitva, jelek);
      std::cout << pos << ',' << csv(s.bizszam) << ',' << s.kelte << ',' << (s.jel == " " ? "" : s.jel) << ','
                << result << '\n';
      // What was written shows at once (a run killed later still said it); an invoice already
      // posted wrote nothing, and a flush each would be most of a second import's extra time.
      if (result != "mar_konyvelt") std::cout.flush();
    }
    return 0;
  });
}

}  // namespace posttool
