// Posting: the entry model, the line writer and the shared state of the posting function.
#include "posting/konyvel.h"

#include <chrono>
#include <cmath>
#include <algorithm>
#include <functional>
#include <thread>

#include "framework/browse_helpers.h"
#include "framework/memokez.h"
#include "framework/procedfok.h"
#include "framework/procedfok_menu.h"
#include "framework/window.h"
#include "posting/field_helpers.h"
#include "runtime/core/codepage.h"
#include "runtime/core/error.h"
#include "runtime/core/files.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/picture.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/locks.h"
#include "runtime/dbf/table.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/colour.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "posting/pbiz_adat.h"
#include "posting/szamlainfo.h"
#include "services/ujfokpr_arf.h"
#include "services/ujfokpr_ev.h"
#include "services/ujfokpr_megnez.h"

namespace posting {

namespace {

KonyvelesState g_default_konyveles;
KonyvelesState* g_konyveles = &g_default_konyveles;

using namespace rt::core::literals;
using rt::core::alltrim;
using rt::core::padr;
using rt::core::Value;
using rt::dbf::WorkArea;





}  // namespace

rt::dbf::WorkArea& tetel_area() {
  WorkArea* tetel = rt::dbf::workspace().find("TETEL");
  if (!tetel) rt::dbf::fail(rt::core::ErrorCode::no_alias, "Alias does not exist", {}, 0, "TETEL");
  return *tetel;
}

bool number_fits(WorkArea& area, std::string_view name, double value) {
  const rt::dbf::Field& f = area.structure().field(area.field_pos(name));
  const std::string image = rt::core::format_field_number(rt::core::round_half_away(value, f.decimals),
                                                          static_cast<int>(f.width), f.decimals);
  return image.find('*') == std::string::npos;
}

void check_number(WorkArea& area, std::string_view table, std::string_view name, double value) {
  if (number_fits(area, name, value)) return;
  const rt::dbf::Field& f = area.structure().field(area.field_pos(name));
  rt::dbf::fail(rt::core::ErrorCode::argument, "Numeric overflow", std::string(table), 0,
                std::string(table) + "->" + std::string(name) + " = " + rt::core::str(value, 20, f.decimals));
}

void put_number(WorkArea& area, std::string_view table, std::string_view name, double value) {
  check_number(area, table, name, value);
  area.put(name, Value::number(value, area.structure().field(area.field_pos(name)).decimals));
}

namespace {

//! Selects `area` and locks its current record, waiting as the program's lock loop does.
void lock_current(WorkArea& area) {
  rt::dbf::workspace().select(area.number());
  framework::REC_LOCK();
}

}  // namespace

bool even_central_bank(const std::string& id, WorkArea& tart, WorkArea& kov, double debit_mnb, double credit_mnb) {
  // Both sides carry the same central-bank total: the rounding difference goes on one line.
  if (round2(debit_mnb) == round2(credit_mnb)) return true;
  const bool debit_larger = debit_mnb > credit_mnb;
  WorkArea& target = debit_larger ? kov : tart;
  const double difference = std::fabs(round2(debit_mnb - credit_mnb));
  if (!framework::area_index(target).seek(id, true)) return false;
  lock_current(target);
  const bool kept = still_keyed(target, id);
  if (kept) put_number(target, debit_larger ? "kov" : "tart", "MNB_FT", number(target, "MNB_FT") + difference);
  target.unlock();
  return kept;
}

bool still_keyed(WorkArea& area, const std::string& key) {
  if (area.eof() || area.deleted()) return false;
  return rt::core::left(framework::area_index(area).current_key(), static_cast<int>(key.size())) == key;
}

namespace {

//! The error of a turnover whose account the chart does not hold: the line it belongs to would
//! stand without its amount in any turnover, which nothing but a full recount would show.
[[noreturn]] void no_account(std::string_view account, std::string_view field, double amount) {
  rt::dbf::fail(rt::core::ErrorCode::read, "Account not in the chart of accounts", "szamla", 0,
                "szamla->" + std::string(field) + " += " + rt::core::str(amount, 20, 2) + ", account \"" +
                    alltrim(account) + "\"");
}

}  // namespace

namespace {
LineObserver& line_observer() {
  static LineObserver observer;
  return observer;
}
}  // namespace

void set_line_observer(LineObserver observer) { line_observer() = std::move(observer); }

void tell_line_observer(const std::string& id, char side, const std::string& account, double ft, double dev) {
  if (line_observer()) line_observer()(id, side, account, ft, dev);
}

bool marked_account(std::string_view account) { return account.find('*') != std::string_view::npos; }

bool account_in_chart(WorkArea& szamla, std::string_view account, double amount) {
  // A marked code stands in no turnover: the line editor asks for the real account (rule 5).
  if (alltrim(account).empty() || amount == 0 || marked_account(account)) return true;
  return framework::area_index(szamla).seek(padr(account, 10), true);
}

void require_account(WorkArea& szamla, std::string_view account, std::string_view field, double amount) {
  if (!account_in_chart(szamla, account, amount)) no_account(account, field, amount);
}

namespace {

//! The first line of `kontir` that cannot be written (rules 4 and 5), as the writers find it
//! before their first write.
struct SorHiba {
  std::string table;    //!< "tart" or "kov"
  std::string field;    //!< the field too narrow; "" for an account not in the chart
  std::string account;  //!< the line's account
  double value = 0;     //!< the amount the line carries, or the value too wide
};

std::optional<SorHiba> kontir_hiba(WorkArea& szamla, WorkArea& tart, WorkArea& kov,
                                   const std::vector<KontirSor>& kontir) {
  struct Fel {
    const char* table;
    WorkArea& area;
    const std::string& account;
    std::vector<std::pair<const char*, double>> numbers;
  };
  for (const KontirSor& r : kontir) {
    const Fel felek[] = {
        {"tart", tart, r.tart_szamla,
         {{"ERTEK", r.tart_ft}, {"DERTEK", r.tart_dev}, {"SZAZALEK", r.tart_szazalek}, {"KEREKITES", r.tart_tizedes}}},
        {"kov", kov, r.kov_szamla,
         {{"ERTEK", r.kov_ft}, {"DERTEK", r.kov_dev}, {"SZAZALEK", r.kov_szazalek}, {"KEREKITES", r.kov_tizedes}}}};
    for (const Fel& f : felek) {
      const double amount = f.numbers[0].second;
      if (!account_in_chart(szamla, f.account, amount)) return SorHiba{f.table, "", f.account, amount};
      if (alltrim(f.account).empty()) continue;
      for (const auto& [name, value] : f.numbers)
        if (!number_fits(f.area, name, value)) return SorHiba{f.table, name, f.account, value};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> KONTIR_HIBA(const std::vector<KontirSor>& kontir) {
  framework::OwnerScope tables("KONYVEL.KONTIR_HIBA");
  WorkArea& szamla = tables.open("szamla", {}, "KH_SZAMLA");
  framework::area_index(szamla).set_order("sz1");
  WorkArea& tart = tables.open("tart", {}, "KH_TART");
  WorkArea& kov = tables.open("kov", {}, "KH_KOV");
  const std::optional<SorHiba> hiba = kontir_hiba(szamla, tart, kov, kontir);
  if (!hiba) return std::nullopt;
  if (hiba->field.empty())
    return "A(z) "_852 + alltrim(hiba->account) + " főkönyvi számla nincs a számlakeretben.;A tétel nem került rögzítésre."_852;
  return "A(z) "_852 + alltrim(hiba->account) + " számla értéke ("_852 + alltrim(rt::core::str(hiba->value, 20, 2)) +
         ") nem fér el a(z) "_852 + hiba->table + "->" + hiba->field + " mezőben.;A tétel nem került rögzítésre."_852;
}

void add_turnover(WorkArea& szamla, std::string_view account, std::string_view field, double amount) {
  if (alltrim(account).empty() || amount == 0 || marked_account(account)) return;
  const std::string key = padr(account, 10);
  for (;;) {
    if (!framework::area_index(szamla).seek(key, true)) no_account(account, field, amount);
    lock_current(szamla);
    // The account may have been deleted and its record taken by another one since the seek.
    if (still_keyed(szamla, key)) {
      put_number(szamla, "szamla", field, number(szamla, field) + amount);
      szamla.unlock();
      return;
    }
    szamla.unlock();
  }
}

namespace {

//! Removes every line of entry `id` from `lines` and, with `szamla`, its amount from `field` of
//! its account. Each line is read again under its own lock and taken only while it still
//! carries the id.
void remove_lines(WorkArea& lines, WorkArea* szamla, const std::string& id, std::string_view field) {
  rt::dbf::AreaIndex& index = framework::area_index(lines);
  while (index.seek(id, true)) {
    lock_current(lines);
    if (lines.deleted() || text(lines, "TAZON") != id) {
      lines.unlock();
      continue;
    }
    const std::string account = text(lines, "SZAMLA");
    const double amount = number(lines, "ERTEK");
    lines.blank_and_delete();
    lines.unlock();
    if (szamla != nullptr) add_turnover(*szamla, account, field, -amount);
  }
}

void remove_lines(WorkArea& lines, WorkArea& szamla, const std::string& id, std::string_view field) {
  remove_lines(lines, &szamla, id, field);
}

}  // namespace

void delete_entry_rows(const std::string& id, WorkArea& tetel, WorkArea& tart, WorkArea& kov, WorkArea* szamla) {
  remove_lines(tart, szamla, id, "T_FT");
  remove_lines(kov, szamla, id, "K_FT");
  delete_keyed(tetel, id);
}

std::string new_entry(WorkArea& tetel, const std::vector<Value>& header, const Mezok& changes,
                      std::optional<EntryLock>& lock) {
  const std::string id = services::RAZON_FG("tazon");
  lock.emplace(tetel, id);
  rt::dbf::workspace().select(tetel.number());
  framework::ADD_REC();
  framework::REC_LOCK();
  for (int i = 0; i < static_cast<int>(header.size()); ++i) tetel.put(i, header[static_cast<std::size_t>(i)]);
  tetel.put("TAZON", Value(id));
  for (const auto& [name, value] : changes) tetel.put(name, value);
  tetel.commit();
  tetel.unlock();
  return id;
}

KontirCsere::KontirCsere(std::vector<KontirSor> lines) : saved_(std::move(posting_state().KONTIR)) {
  posting_state().KONTIR = std::move(lines);
}
KontirCsere::~KontirCsere() { posting_state().KONTIR = std::move(saved_); }

void delete_keyed(WorkArea& area, const std::string& key) {
  rt::dbf::AreaIndex& index = framework::area_index(area);
  while (index.seek(key, false)) {
    lock_current(area);
    if (still_keyed(area, key)) area.blank_and_delete();
    area.unlock();
  }
}

namespace {

//! `EGYSEG` of a currency in `devtabla`; 1 when the currency is missing or its unit is 0.
double unit_of(framework::OwnerScope& tables, std::string_view dnem) {
  WorkArea& devtabla = tables.open("devtabla");
  framework::area_index(devtabla).set_order("dev1");
  if (!framework::area_index(devtabla).seek(rt::core::upper(padr(alltrim(dnem), 3)), true)) return 1;
  const double unit = number(devtabla, "EGYSEG");
  return unit == 0 ? 1 : unit;
}

void tell(std::string_view message) { framework::W_UZENET(message); }

//! The writers' own areas of an entry's tables, apart from the caller's: no filter or scope of
//! the caller hides a line, and the caller's orders and records stay as they were.
//! The entry table is the exception when the caller's alias TETEL shows every entry: opening
//! it again would read the headers of all its tags (and map and unmap its index) on every
//! save, the larger part of a save's time in a company of 100,000 entries. The scope puts the
//! caller's order and record back.
struct EntryTables {
  explicit EntryTables(framework::OwnerScope& tables)
      : tetel(open(tables, "tetel", "tazon", callers_own_tetel() ? "TETEL" : "KF_TETEL")),
        tart(open(tables, "tart", "tazon")),
        kov(open(tables, "kov", "tazon")),
        szamla(open(tables, "szamla", "sz1")) {}
  WorkArea& tetel;
  WorkArea& tart;
  WorkArea& kov;
  WorkArea& szamla;

 private:
  static WorkArea& open(framework::OwnerScope& tables, const std::string& table, std::string_view tag,
                        const std::string& alias = {}) {
    WorkArea& area = tables.open(table, {}, alias.empty() ? "KF_" + rt::core::upper(table) : alias);
    framework::area_index(area).set_order(tag);
    return area;
  }
  //! The caller's TETEL may serve: opened through the registry (so the scope can put it back),
  //! in the company's folder, with no filter that could hide the entry.
  static bool callers_own_tetel() {
    const WorkArea* own = rt::dbf::workspace().find("TETEL");
    if (!own || own->has_filter()) return false;
    const framework::DataState& st = framework::data_state();
    const auto last = std::find_if(st.DBFEK.rbegin(), st.DBFEK.rend(),
                                   [](const framework::TableRequest& r) { return r.alias == "TETEL"; });
    return last != st.DBFEK.rend() && last->table == "TETEL" && !last->exclusive && last->folder == st.search_path;
  }
};

}  // namespace

const std::string_view kTorolveMeanwhile =
    "A bizonylatot időközben egy másik munkaállomáson törölték, a módosítás nem került rögzítésre."_852v;
const std::string_view kStornozott = "A bizonylat stornozott, nem módosítható."_852v;

KonyvelesState& konyveles_state() { return *g_konyveles; }

EntryLock::EntryLock(WorkArea& tetel, std::string_view id)
    : fd_(tetel.table().descriptor()), byte_(rt::dbf::locks::key_byte(key_of(id))) {
  if (rt::dbf::locks::try_lock(fd_, byte_, 1, true)) return;
  const auto started = std::chrono::steady_clock::now();
  framework::report_wait_start("EntryLock");
  while (!rt::dbf::locks::try_lock(fd_, byte_, 1, true)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  framework::report_wait("EntryLock", std::chrono::steady_clock::now() - started);
}

EntryLock::~EntryLock() { rt::dbf::locks::unlock(fd_, byte_, 1); }

std::uint32_t EntryLock::key_of(std::string_view id) {
  // Ids are zero-padded running numbers; anything else still gets a stable key of its own.
  const std::string trimmed = alltrim(id);
  std::uint32_t key = 0;
  bool digits = !trimmed.empty();
  for (char c : trimmed) {
    if (c < '0' || c > '9') digits = false;
    else key = key * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (digits) return key;
  return static_cast<std::uint32_t>(std::hash<std::string>{}(trimmed) | 0x80000000u);
}

bool find_entry(WorkArea& tetel, const std::string& id) {
  // A deletion blanks the header record: a caller that read its entry's id after another
  // workstation deleted it holds a blank id, which would find a blank header (one a cut-off
  // header store leaves) and hang lines on it.
  if (alltrim(id).empty()) return false;
  if (!framework::area_index(tetel).seek(id, true)) return false;
  return text(tetel, "TAZON") == id && !tetel.deleted();
}

KonyvelesState*& konyveles_state_slot() { return g_konyveles; }

EntryInHand::EntryInHand(std::string id)
    : state_(konyveles_state()), previous_(std::move(state_.kezben)), previous_record_(state_.kezben_rekord) {
  const WorkArea* tetel = rt::dbf::workspace().find("TETEL");
  state_.kezben = std::move(id);
  state_.kezben_rekord = tetel ? tetel->recno() : 0;
}

EntryInHand::~EntryInHand() {
  state_.kezben = std::move(previous_);
  state_.kezben_rekord = previous_record_;
}

namespace {

//! The id an EntryInHand holds for the caller's TETEL as it stands now; "" when none does.
const std::string& pinned_here() {
  static const std::string none;
  const KonyvelesState& k = konyveles_state();
  if (k.kezben.empty()) return none;
  const WorkArea* tetel = rt::dbf::workspace().find("TETEL");
  return !tetel || tetel->recno() == k.kezben_rekord ? k.kezben : none;
}

}  // namespace

std::string entry_in_hand() {
  const std::string& pinned = pinned_here();
  return pinned.empty() ? text(tetel_area(), "TAZON") : pinned;
}

bool record_in_hand() {
  const std::string& pinned = pinned_here();
  return pinned.empty() || text(tetel_area(), "TAZON") == pinned;
}

// ---- The line array ---------------------------------------------------------------------------

void FELTOLT() {
  const std::string id = text(tetel_area(), "TAZON");
  auto& kontir = posting_state().KONTIR;
  kontir.clear();
  framework::OwnerScope tables("KONYVEL.FELTOLT");
  WorkArea& tart = tables.open("tart");
  framework::area_index(tart).set_order("tazon");
  for (bool on = framework::area_index(tart).seek(id, true); on && !tart.eof() && text(tart, "TAZON") == id;
       tart.skip()) {
    KontirSor row;
    row.tart_szamla = text(tart, "SZAMLA");
    row.tart_ft = number(tart, "ERTEK");
    row.tart_dev = number(tart, "DERTEK");
    row.tart_szazalek = number(tart, "SZAZALEK");
    row.tart_tizedes = static_cast<int>(number(tart, "KEREKITES"));
    kontir.push_back(row);
  }
  WorkArea& kov = tables.open("kov");
  framework::area_index(kov).set_order("tazon");
  for (bool on = framework::area_index(kov).seek(id, true); on && !kov.eof() && text(kov, "TAZON") == id;
       kov.skip()) {
    // The first row whose credit half is free takes the line: the credit column stays without gaps.
    auto free = std::find_if(kontir.begin(), kontir.end(), [](const KontirSor& r) { return alltrim(r.kov_szamla).empty(); });
    if (free == kontir.end()) free = kontir.insert(kontir.end(), KontirSor{});
    free->kov_szamla = text(kov, "SZAMLA");
    free->kov_ft = number(kov, "ERTEK");
    free->kov_dev = number(kov, "DERTEK");
    free->kov_szazalek = number(kov, "SZAZALEK");
    free->kov_tizedes = static_cast<int>(number(kov, "KEREKITES"));
  }
}

double FOERTEK(std::string_view side, std::string_view currency, bool from_store) {
  const bool debit = rt::core::upper(side) == "T";
  const bool huf = currency == "HUF";
  double total = 0;
  if (!from_store) {
    for (const KontirSor& r : posting_state().KONTIR)
      total += debit ? (huf ? r.tart_ft : r.tart_dev) : (huf ? r.kov_ft : r.kov_dev);
    return round2(total);
  }
  const std::string id = text(tetel_area(), "TAZON");
  framework::OwnerScope tables("KONYVEL.FOERTEK");
  WorkArea& lines = tables.open(debit ? "tart" : "kov");
  framework::area_index(lines).set_order("tazon");
  for (bool on = framework::area_index(lines).seek(id, true); on && !lines.eof() && text(lines, "TAZON") == id;
       lines.skip())
    total += number(lines, huf ? "ERTEK" : "DERTEK");
  return round2(total);
}

bool URESKONTIR(std::optional<bool> mode) {
  auto& kontir = posting_state().KONTIR;
  const bool empty = kontir.empty() || (kontir.size() == 1 && alltrim(kontir[0].tart_szamla).empty() &&
                                        alltrim(kontir[0].kov_szamla).empty());
  if (!empty) return false;
  if (!mode) return true;
  if (*mode) kontir.clear();
  else kontir.push_back(KontirSor{});
  return true;
}

std::string KONTIR_SHBLOCK(std::size_t row, int column, std::string_view currency) {
  const auto& kontir = posting_state().KONTIR;
  if (row >= kontir.size()) return {};
  const KontirSor& r = kontir[row];
  const bool huf = currency == "HUF";
  const auto amount = [](double value) {
    return value == 0 ? std::string() : rt::core::transform(Value::number(value, 2), kAmountPicture);
  };
  switch (column) {
    case 1: return r.tart_szamla;
    case 2: return amount(huf ? r.tart_ft : r.tart_dev);
    case 3: return "  │  "_852;
    case 4: return r.kov_szamla;
    case 5: return amount(huf ? r.kov_ft : r.kov_dev);
    default: return {};
  }
}

std::string KONTIR_SHOWBLOCK(rt::widgets::Browse& browse, int column, std::string_view currency) {
  const framework::BrowseCargo* cargo = framework::browse_cargo(browse);
  if (!cargo || cargo->position < 1) return {};
  return KONTIR_SHBLOCK(static_cast<std::size_t>(cargo->position - 1), column, currency);
}

void FOOSSZEGKIIR(rt::widgets::Browse& browse, std::string_view currency) {
  auto& s = rt::term::screen();
  const rt::term::Attr attr = rt::term::attr_of(framework::MSZIN(1));
  const int row = browse.bottom() + 1;
  const int debit_col = browse.column_screen_col(1);
  const int credit_col = browse.column_screen_col(4);
  const int width = browse.column_width(1);
  const std::string label = currency == "HUF" ? std::string("HUF") : std::string(currency);
  const auto amount = [](double value) { return rt::core::transform(Value::number(value, 2), kAmountPicture); };
  s.say(row, debit_col, rt::core::replicate("-", width), attr);
  s.say(row, credit_col, rt::core::replicate("-", width), attr);
  s.say(row + 1, debit_col, amount(FOERTEK("T", currency)), attr);
  s.say(row + 1, debit_col + width + 1, padr(label, 3), attr);
  s.say(row + 1, credit_col, amount(FOERTEK("K", currency)), attr);
  s.say(row + 1, credit_col + width + 1, padr(label, 3), attr);

  const int first_col = browse.column_screen_col(0);
  s.say(row + 2, first_col, rt::core::space(35), attr);
  if (currency == "HUF") return;
  WorkArea& tetel = tetel_area();
  const std::string dnem = alltrim(text(tetel, "DNEM"));
  const std::string id = text(tetel, "TAZON");
  const double rate = services::MIAZARF(dnem, text(tetel, "TELJDAT"), 0, id);
  if (rate == 0) return;
  // Batches carry their own rates; otherwise the debit total at the entry's rate.
  const double huf = rate == -1 ? services::FIFO_OSSZEG(id, dnem, true)
                                : services::DEVIZA_FORINTRA(FOERTEK("T", currency), rate, dnem);
  s.say(row + 2, first_col, "Kalkulált:"_852, attr);
  s.say(row + 2, debit_col, amount(huf), attr);
  s.say(row + 2, debit_col + width + 1, "HUF", attr);
}

// ---- Writers ----------------------------------------------------------------------------------

bool KONTIRFELIR() {
  const std::string id = entry_in_hand();
  auto& kontir = posting_state().KONTIR;
  bool gone = false, reversed = false;
  {
    framework::OwnerScope tables("KONYVEL.KONTIRFELIR");
    const EntryTables t(tables);
    WorkArea& tetel = t.tetel;
    WorkArea& tart = t.tart;
    WorkArea& kov = t.kov;
    WorkArea& szamla = t.szamla;

    // Rule 4: every amount, and every account a turnover grows on, is checked before anything
    // is written.
    if (const std::optional<SorHiba> hiba = kontir_hiba(szamla, tart, kov, kontir)) {
      if (hiba->field.empty()) no_account(hiba->account, hiba->table == "tart" ? "T_FT" : "K_FT", hiba->value);
      check_number(hiba->table == "tart" ? tart : kov, hiba->table, hiba->field, hiba->value);
    }

    EntryLock entry(tetel, id);
    if (!find_entry(tetel, id)) {
      gone = true;
    } else if (!alltrim(text(tetel, "STORNO")).empty()) {
      // Reversed on another workstation while the lines were edited here (a new entry is
      // open to a reversal from its header on): its correcting entry mirrors the lines stored
      // now, so they stay as they are.
      reversed = true;
    } else {
      const std::string dnem = alltrim(text(tetel, "DNEM"));
      const std::string kind = rt::core::upper(rt::core::left(alltrim(text(tetel, "NAPLO")), 1));
      const bool has_category = !alltrim(text(tetel, "AFAMOD")).empty();
      if (forintos(dnem)) {
        for (KontirSor& r : kontir) r.tart_dev = r.kov_dev = 0;
        WorkArea& arfolyam = tables.open("arfolyam", {}, "KF_ARFOLYAM");
        framework::area_index(arfolyam).set_order("arf2");
        delete_keyed(arfolyam, id);
      }
      remove_lines(tart, szamla, id, "T_FT");
      remove_lines(kov, szamla, id, "K_FT");

      const bool central = !forintos(dnem) && services::ARF_FORMA() == "I" &&
                           (kind == "E" || kind == "S" || (kind == "P" && has_category));
      double unit = 1, rate = 0;
      if (central) {
        unit = unit_of(tables, dnem);
        rate = services::MNBARF(dnem, text(tetel, "TELJDAT"), id);
        if (rate == 0) rate = services::MNBARF(dnem, text(tetel, "TELJDAT"), services::RateQuery{0});
      }
      double debit_mnb = 0, credit_mnb = 0;
      const auto write_line = [&](WorkArea& lines, std::string_view table, const std::string& account, double ft,
                                  double dev, double szazalek, int tizedes, double& mnb_sum) {
        tell_line_observer(id, table == "tart" ? 'T' : 'K', account, ft, dev);
        rt::dbf::workspace().select(lines.number());
        framework::ADD_REC();
        framework::REC_LOCK();
        lines.put("TAZON", Value(id));
        lines.put("SZAMLA", Value(account));
        put_number(lines, table, "ERTEK", ft);
        put_number(lines, table, "DERTEK", dev);
        put_number(lines, table, "SZAZALEK", szazalek);
        put_number(lines, table, "KEREKITES", tizedes);
        double mnb = 0;
        if (central) {
          mnb = round2(rate / unit * dev);
          mnb_sum += mnb;
        }
        put_number(lines, table, "MNB_FT", mnb);
        lines.commit();
        lines.unlock();
      };
      for (const KontirSor& r : kontir) {
        if (!alltrim(r.tart_szamla).empty()) {
          write_line(tart, "tart", r.tart_szamla, r.tart_ft, r.tart_dev, r.tart_szazalek, r.tart_tizedes, debit_mnb);
          add_turnover(szamla, r.tart_szamla, "T_FT", r.tart_ft);
        }
        if (!alltrim(r.kov_szamla).empty()) {
          write_line(kov, "kov", r.kov_szamla, r.kov_ft, r.kov_dev, r.kov_szazalek, r.kov_tizedes, credit_mnb);
          add_turnover(szamla, r.kov_szamla, "K_FT", r.kov_ft);
        }
      }
      if (central) even_central_bank(id, tart, kov, debit_mnb, credit_mnb);
    }
  }
  if (gone) tell(kTorolveMeanwhile);
  if (reversed) tell(kStornozott);
  return !gone && !reversed;
}

void TEMATORL(std::string_view prefix) {
  framework::OwnerScope tables("KONYVEL.TEMATORL");
  WorkArea& tema = tables.open("tema", {}, "KF_TEMA");
  framework::area_index(tema).set_order("tema1");
  delete_keyed(tema, std::string(prefix));
}

namespace {

//! kapcsolt_sor's row written through `tetel` (order tazon) and `area`; false when the entry is gone.
bool add_tied_row(WorkArea& tetel, WorkArea& area, const std::string& id,
                  const std::vector<std::pair<std::string, Value>>& fields) {
  // The deletion takes the entry's tied rows under this lock; a row added after it would be
  // left behind for good.
  EntryLock entry(tetel, id);
  if (!find_entry(tetel, id)) return false;
  rt::dbf::workspace().select(area.number());
  framework::ADD_REC();
  framework::REC_LOCK();
  area.put("TAZON", Value(id));
  for (const auto& [name, value] : fields) area.put(name, value);
  area.commit();
  area.unlock();
  return true;
}

}  // namespace

bool kapcsolt_sor(std::string_view table, const std::string& id, const std::vector<std::pair<std::string, Value>>& fields) {
  bool stored = false;
  {
    framework::OwnerScope tables("KONYVEL.KAPCSOLT_SOR");
    WorkArea& tetel = tables.open("tetel", {}, "KF_TETEL");
    framework::area_index(tetel).set_order("tazon");
    // An alias of each table's own: an area already open under it (a caller holding the
    // table for a run of writes) is of this table.
    WorkArea& area = tables.open(std::string(table), {}, "KF_" + rt::core::upper(table));
    stored = add_tied_row(tetel, area, id, fields);
  }
  if (!stored) tell(kTorolveMeanwhile);
  return stored;
}

bool kapcsolt_sor(WorkArea& tetel, WorkArea& area, const std::string& id,
                  const std::vector<std::pair<std::string, Value>>& fields) {
  bool stored = false;
  {
    framework::KeepSelection keep;
    stored = add_tied_row(tetel, area, id, fields);
  }
  if (!stored) tell(kTorolveMeanwhile);
  return stored;
}

namespace {

//! Step 2 of the deletion: the voucher of the petty-cash data that was posted as this entry
//! loses its link, so that it can be posted again.
void unlink_voucher(const std::string& id) {
  const std::string folder = konyveles_state().hazipenztar;
  if (!folder.empty() && hp_hasznalhato(folder)) hp_kapcsolat_torol(folder, id);
}

//! Another entry than `id` carries `value` under the tag `tag` (`key` sought exactly) and
//! passes `also`.
bool other_entry(WorkArea& tetel, std::string_view tag, const std::string& key, const std::string& id,
                 const std::function<bool(WorkArea&)>& also) {
  rt::dbf::AreaIndex& index = framework::area_index(tetel);
  index.set_order(tag);
  for (bool on = index.seek(key, true); on && !tetel.eof() && index.current_key() == key; tetel.skip())
    if (text(tetel, "TAZON") != id && also(tetel)) return true;
  return false;
}

}  // namespace

bool BIZTORL() {
  WorkArea& caller_tetel = tetel_area();
  const std::string id = entry_in_hand();
  // The messages and the reversal mark below are read from the caller's record.
  if (!record_in_hand()) {
    tell(kTorolveMeanwhile);
    caller_tetel.refresh();
    return false;
  }
  // The messages come first: no lock is held while the user reads them.
  const std::string arftazon = alltrim(text(caller_tetel, "ARFTAZON"));
  if (!arftazon.empty())
    tell("A bizonylathoz lekönyvelt árfolyam különbözet tartozik. ("_852 + arftazon +
         ");A könyvelési tétel kezeléséről Önnek kell gondoskodnia!"_852);
  const std::string st_tt = text(caller_tetel, "ST_TT");
  if (!alltrim(st_tt).empty())
    tell("Megj.: A törlésre kerülő bizonylat javító bizonylat.;A stornozott bizonylat azonosítója:"_852 + st_tt +
         ";A stornó bejegyzés ott törlésre kerül."_852);

  // A deletion the user confirmed on an entry not yet reversed must not go on once another
  // workstation reversed it meanwhile: its correcting entry would be left pointing at nothing.
  // An entry the caller already saw reversed is deleted as asked.
  const bool seen_reversed = !alltrim(text(caller_tetel, "STORNO")).empty();
  bool gone = false;
  bool reversed = false;
  {
    framework::OwnerScope tables("KONYVEL.BIZTORL");
    const EntryTables t(tables);
    WorkArea& tetel = t.tetel;
    WorkArea& tart = t.tart;
    WorkArea& kov = t.kov;
    WorkArea& szamla = t.szamla;

    EntryLock entry(tetel, id);
    if (!find_entry(tetel, id)) {
      gone = true;
    } else if (!seen_reversed && !alltrim(text(tetel, "STORNO")).empty()) {
      reversed = true;
    } else {
      const std::uint32_t recno = tetel.recno();
      const std::string st = text(tetel, "ST_TT");
      const std::string biztip = alltrim(text(tetel, "BIZTIP"));
      const std::string konyvtipus = alltrim(text(tetel, "KONYVTIPUS"));
      const std::string dnem = text(tetel, "DNEM");
      const std::string szazon = text(tetel, "SZAZON");
      const std::string hivszam = text(tetel, "HIVSZAM");
      const std::string afamod = alltrim(text(tetel, "AFAMOD"));
      const std::string naplo_kind = rt::core::upper(rt::core::left(alltrim(text(tetel, "NAPLO")), 1));

      if (naplo_kind == "P") unlink_voucher(id);
      // Step 3: the reversed entry may be changed again.
      // Only this entry's lock is held: the reversed one may have been deleted and its record
      // taken by a new entry between the seek and the lock, so it is known again by its id.
      if (!alltrim(st).empty() && find_entry(tetel, st)) {
        lock_current(tetel);
        if (still_keyed(tetel, st)) {
          tetel.put("STORNO", Value(std::string()));
          tetel.put("NOTESZ", Value(std::string()));
        }
        tetel.unlock();
      }
      // Step 4: the entry this exchange difference was posted for loses its link.
      if (biztip == "N" || biztip == "V" || biztip == "X" || biztip == "Y") {
        framework::area_index(tetel).set_order("arfkultazon");
        while (framework::area_index(tetel).seek(id, true)) {
          lock_current(tetel);
          if (text(tetel, "ARFTAZON") == id) tetel.put("ARFTAZON", Value(std::string()));
          tetel.unlock();
        }
        framework::area_index(tetel).set_order("tazon");
      }
      // Step 5.
      if (konyvtipus == "N" || konyvtipus == "Z") {
        WorkArea& ev_azon = tables.open("ev_azon", {}, "KF_EV_AZON");
        for (ev_azon.go_top(); !ev_azon.eof(); ev_azon.skip()) {
          if (text(ev_azon, "TAZON") != id) continue;
          lock_current(ev_azon);
          if (text(ev_azon, "TAZON") == id) ev_azon.blank_and_delete();
          ev_azon.unlock();
          break;
        }
      }
      TEMATORL(id);
      remove_lines(tart, szamla, id, "T_FT");
      remove_lines(kov, szamla, id, "K_FT");
      if (!forintos(dnem)) {
        WorkArea& arfolyam = tables.open("arfolyam", {}, "KF_ARFOLYAM");
        framework::area_index(arfolyam).set_order("arf2");
        delete_keyed(arfolyam, id);
      }
      // Steps 9 and 10 only when no other entry still leans on the invoice or the advance
      // base: a correcting entry carries both of the entry it reverses.
      const auto any = [](WorkArea&) { return true; };
      if (!alltrim(szazon).empty() && !other_entry(tetel, "szazon", szazon, id, any)) {
        WorkArea& fej = tables.open("v_szlafej", {}, "KF_V_SZLAFEJ");
        framework::area_index(fej).set_order("szazon");
        delete_keyed(fej, szazon);
        WorkArea& tet = tables.open("v_szlatet", {}, "KF_V_SZLATET");
        framework::area_index(tet).set_order("szazon");
        delete_keyed(tet, szazon);
      }
      const bool advance_journal = advance_base_entry(naplo_kind, afamod);
      if (advance_journal && !alltrim(hivszam).empty()) {
        const std::string upper_ref = rt::core::upper(hivszam);
        const auto leans = [](WorkArea& t) { return advance_base_entry(text(t, "NAPLO"), text(t, "AFAMOD")); };
        if (!other_entry(tetel, "hivszam", upper_ref + "S", id, leans) &&
            !other_entry(tetel, "hivszam", upper_ref + "P", id, leans)) {
          WorkArea& v_kul = tables.open("v_kul", {}, "KF_V_KUL");
          framework::area_index(v_kul).set_order("hivszam");
          if (framework::area_index(v_kul).seek(upper_ref, true)) {
            lock_current(v_kul);
            if (rt::core::upper(text(v_kul, "HIVSZAM")) == upper_ref) v_kul.blank_and_delete();
            v_kul.unlock();
          }
        }
      }
      // Step 11.
      framework::area_index(tetel).set_order("tazon");
      tetel.go_to(recno);
      lock_current(tetel);
      if (text(tetel, "TAZON") == id) tetel.blank_and_delete();
      tetel.unlock();
    }
  }
  if (gone) tell(kTorolveMeanwhile);
  if (reversed) tell(kStornozott);
  caller_tetel.refresh();
  return !gone && !reversed;
}

bool advance_base_entry(std::string_view naplo, std::string_view afamod) {
  const std::string kind = rt::core::upper(rt::core::left(alltrim(naplo), 1));
  const std::string category = alltrim(afamod);
  return kind == "S" || (kind == "P" && !category.empty() && (category[0] == 'B' || category[0] == 'I'));
}

// ---- Check results ------------------------------------------------------------------------------

std::string KILEPELLKEZEL(std::string_view errors, std::string_view warnings) {
  if (errors.empty() && warnings.empty()) return "ok";
  const std::string crlf = "\r\n";
  std::string text;
  if (!errors.empty()) text += "Hiba:"_852 + crlf + crlf + std::string(errors);
  if (!warnings.empty()) text += "Figyelmeztetés:"_852 + crlf + crlf + std::string(warnings);
  if (!errors.empty())
    text += crlf + "(Hiba esetén a könyvelési tétel nem vehető fel, javítania kell, vagy törölni a bizonylatot.)"_852;
  framework::MemoSpec setup;
  setup.area = framework::MemoArea{20, 5, 35, 95};
  setup.mode = framework::MemoMode::view;
  setup.colour = "N/W , N/W ";
  framework::MEMO(text, setup);
  if (!errors.empty()) return "hibas";
  return framework::W_KERDES(22, "Módosít ?"_852, "IN") == framework::MenuKey("I") ? "tovabb" : "ok";
}

// ---- Small tests shared by the line editor, the line operations and the entry check ------------

bool is_vat_account(std::string_view account) {
  const std::string a = alltrim(account);
  return a.starts_with("466") || a.starts_with("467");
}

bool is_cost_account(std::string_view account) {
  const std::string a = alltrim(account);
  return !a.empty() && (a[0] == '5' || a[0] == '8' || a[0] == '9');
}

bool has_project_codes(WorkArea& temaszam) {
  for (temaszam.go_top(); !temaszam.eof(); temaszam.skip())
    if (!temaszam.deleted() && rt::core::upper(alltrim(text(temaszam, "KOD"))) != "Y") return true;
  return false;
}

}  // namespace posting
