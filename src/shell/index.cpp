// The table catalogue and re-indexing: every index tag of the system, the tables whose indexes
// the program rebuilds and where they live, the rebuild of a missing index on open, and INDEXEK.
#include "shell/index.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <system_error>

#include "framework/inifile.h"
#include "framework/procedfok.h"
#include "framework/window.h"
#include "runtime/core/codepage.h"
#include "runtime/core/date.h"
#include "runtime/core/error.h"
#include "runtime/core/literal.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/failure.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/expr/lexer.h"
#include "runtime/term/terminal.h"

namespace shell {

using namespace rt::core::literals;
namespace fs = rt::core::fs;
using rt::core::lower;
using rt::core::upper;

std::vector<IndexListRow> INDEXLISTA;

// ---- The catalogue -------------------------------------------------------------------------

namespace {

//! A table with index definitions, and the folder it is rebuilt in; none for a table that is
//! defined but not catalogued (the report templates: a list's copies get their own tags).
struct CatalogueEntry {
  IndexDefinition definition;
  std::optional<Location> location;
};

// Written once, in etalon/catalogue.txt, which the shipped tables are built from as well; the
// build generates this list from it, in the file's order (the rebuild order). Keys and FOR
// conditions are kept exactly as written, inner blanks included: the index file stores them as
// text and other readers of the file compare them as text.
const std::vector<CatalogueEntry>& catalogue() {
  static const std::vector<CatalogueEntry> entries = {
#include "shell/catalogue.inc"
  };
  return entries;
}

}  // namespace

const std::vector<IndexDefinition>& index_definitions() {
  static const std::vector<IndexDefinition> definitions = [] {
    std::vector<IndexDefinition> out;
    for (const CatalogueEntry& entry : catalogue()) out.push_back(entry.definition);
    return out;
  }();
  return definitions;
}

const IndexDefinition* index_definition(std::string_view table) {
  const std::string name = lower(table);
  for (const IndexDefinition& d : index_definitions())
    if (d.table == name) return &d;
  return nullptr;
}

std::vector<const IndexDefinition*> company_catalogue() {
  std::vector<const IndexDefinition*> out;
  for (const CatalogueEntry& entry : catalogue())
    if (entry.location == Location::company) out.push_back(&entry.definition);
  return out;
}

std::vector<std::string> tag_fields(const IndexDefinition& definition) {
  std::vector<std::string> fields;
  for (const TagDefinition& tag : definition.tags)
    for (std::string_view source : {tag.key, tag.for_condition}) {
      const std::vector<rt::expr::Token> tokens = rt::expr::tokenize(source);
      // A name read as a value is a field: not a function called, not an alias before "->".
      for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        if (tokens[i].kind != rt::expr::Tok::name) continue;
        const rt::expr::Tok next = tokens[i + 1].kind;
        if (next == rt::expr::Tok::lparen || next == rt::expr::Tok::arrow) continue;
        const std::string field = upper(tokens[i].text);
        if (std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
      }
    }
  return fields;
}

fs::Path location_folder(Location location, const fs::Path& company) {
  switch (location) {
    case Location::program:
      return framework::program_folder();
    case Location::etalon:
      return framework::program_folder() / "ETALON";
    case Location::konyv:
      return framework::program_folder() / "KONYV";
    case Location::company:
      break;
  }
  return company;
}

void ILISTA() {
  INDEXLISTA.clear();
  for (const CatalogueEntry& entry : catalogue())
    if (entry.location) INDEXLISTA.push_back({std::string(entry.definition.table), *entry.location});
}

namespace {

bool catalogued(std::string_view table) {
  const std::string name = lower(table);
  return std::any_of(INDEXLISTA.begin(), INDEXLISTA.end(), [&](const IndexListRow& r) { return r.table == name; });
}

// An index file holds tag names of at most 10 characters; the engine finds a tag by the first
// 10 characters of the name asked for, so "arfkultazon" is stored as ARFKULTAZO and still found
// under its full name.
constexpr std::size_t kTagNameLength = 10;

}  // namespace

// ---- Building indexes ----------------------------------------------------------------------

void LEINDEXEL(std::string_view table) {
  const IndexDefinition* definition = index_definition(table);
  if (!definition) return;
  rt::dbf::TableIndex& index = framework::area_index(framework::current_area()).index();
  for (const TagDefinition& tag : definition->tags)
    index.create_tag(tag.name.substr(0, kTagNameLength), tag.key, tag.for_condition);
}

void INDEX_ELL(const fs::Path& /*folder*/, const std::string& table, const std::string& alias, bool /*exclusive*/) {
  rt::dbf::Workspace& ws = rt::dbf::workspace();
  rt::dbf::WorkArea* area = ws.find(alias);
  if (!area || area->index_opened() || !catalogued(table)) return;
  ws.select(area->number());
  LEINDEXEL(table);
  framework::area_index(*area).set_order(1u);
  area->go_top();
}

void install_index_entry_points() { framework::INDEX_ELL.install(&INDEX_ELL); }

fs::Path company_folder(std::string_view code) {
  return framework::program_folder() / rt::core::cp852_to_1250(rt::core::alltrim(code));
}

void MUNKAFILETOROL(const fs::Path& folder) {
  for (std::string_view prefix : {"MN0", "LI0"})
    for (std::string_view extension : {".DBF", ".CDX", ".FPT"})
      for (const fs::DirEntry& entry : fs::list(folder, std::string(prefix) + "*" + std::string(extension)))
        if (!entry.is_dir) fs::remove_file(folder / entry.name);
}

namespace {

constexpr std::string_view kIndexOwner = "INDEX.INDEXEK";

//! Puts back, whatever way INDEXEK ends, what it changed of the program's settings: the table
//! path, the automatic index opening and the selected area.
class SettingsKept {
 public:
  SettingsKept()
      : search_path_(framework::data_state().search_path),
        auto_open_(rt::dbf::auto_open_index()),
        area_(rt::dbf::workspace().current_number()) {}
  ~SettingsKept() {
    framework::data_state().search_path = search_path_;
    rt::dbf::set_auto_open_index(auto_open_);
    rt::dbf::workspace().select(area_);
  }
  SettingsKept(const SettingsKept&) = delete;
  SettingsKept& operator=(const SettingsKept&) = delete;

 private:
  fs::Path search_path_;
  bool auto_open_;
  int area_;
};

//! The folder of a company of the register: its trimmed code in the folder names' code page.

//! Creates the tags of `table` again in an area that keeps its index file: the file is in use
//! by the other workstations, so each tag is rebuilt in place instead.
void recreate_in_place(rt::dbf::WorkArea& area, std::string_view table) {
  rt::dbf::AreaIndex& index = framework::area_index(area);
  const std::string order = index.order_name();
  const std::uint32_t recno = area.recno();
  index.set_order(0u);
  LEINDEXEL(table);
  index.set_order(order);
  area.go_to(recno);
}

//! One table of the catalogue: opened exclusively without its index, the index file deleted
//! and every tag created anew; the shared "partner" of a company re-index keeps its file.
void reindex_table(const IndexListRow& row, const fs::Path& folder, bool shared_partner) {
  rt::dbf::Workspace& ws = rt::dbf::workspace();
  if (shared_partner) {
    if (rt::dbf::WorkArea* kept = ws.find("PARTNER")) {
      ws.select(kept->number());
      recreate_in_place(*kept, row.table);
      return;
    }
    framework::DBOPEN(kIndexOwner, row.table, folder, row.table, false, false);
    recreate_in_place(framework::current_area(), row.table);
    framework::DBCLOSE(kIndexOwner, row.table);
    return;
  }
  rt::dbf::set_auto_open_index(false);
  const auto open_exclusive = [&] { framework::DBOPEN(kIndexOwner, row.table, folder, row.table, true, false); };
  try {
    rt::core::ErrorsCaught handled_here;
    open_exclusive();
  } catch (const rt::core::RuntimeError& e) {
    // An index file too damaged to be opened is what re-indexing is for: it goes, and the
    // table opens without it.
    const fs::Path index_file = folder / (row.table + ".cdx");
    const auto found = fs::find_existing(index_file);
    if (e.error().code != rt::core::ErrorCode::corruption || !found || fs::Path(e.error().filename) != *found) throw;
    fs::remove_file(*found);
    open_exclusive();
  }
  framework::area_index(framework::current_area()).delete_index();
  LEINDEXEL(row.table);
  rt::dbf::set_auto_open_index(true);
  framework::DBCLOSE(kIndexOwner, row.table);
}

//! Re-indexes the catalogued tables of `company` (with `company_tables`) and those outside it
//! (with `other_tables`), in catalogue order, telling `done` of each; the table path is put back.
void reindex_catalogue(const fs::Path& company, bool company_tables, bool other_tables,
                       const std::function<void(const IndexListRow&)>& done) {
  framework::DataState& state = framework::data_state();
  const fs::Path table_path = state.search_path;
  for (const IndexListRow& row : INDEXLISTA) {
    if (!(row.location == Location::company ? company_tables : other_tables)) continue;
    const fs::Path folder = location_folder(row.location, company);
    state.search_path = folder;
    reindex_table(row, folder, company_tables && row.table == "partner");
    state.search_path = table_path;
    done(row);
  }
}

//! Deletes the query restores of the register older than two days, except `keep`: the files of
//! the restore's folder, the folder, and its register row.
void remove_old_query_restores(std::string_view keep) {
  // The register: the shell's own area when it keeps one open (its state saved and put back),
  // otherwise opened here.
  rt::dbf::Workspace& ws = rt::dbf::workspace();
  const bool borrowed = ws.find("PARTNER") != nullptr;
  if (borrowed) {
    framework::DBTAROL(kIndexOwner, "partner");
    ws.select("PARTNER");
  } else {
    framework::DBOPEN(kIndexOwner, "partner", framework::program_folder(), "partner");
  }
  rt::dbf::WorkArea& partner = framework::current_area();
  framework::area_index(partner).set_filter("!empty(fokonyv)");
  // Collected first: a deleted row is blanked, and in the register's order it would move.
  std::vector<std::uint32_t> old;
  const rt::core::DayNumber today = rt::core::today();
  for (partner.go_top(); !partner.eof(); partner.skip(1)) {
    const std::string code = rt::core::alltrim(partner.get("KOD").as_text());
    if (!upper(code).starts_with("LEKERD") || code == keep) continue;
    const rt::core::DayNumber restored = rt::core::stod(partner.get("FOKONYV").as_text());
    if (restored != 0 && today - restored > 2) old.push_back(partner.recno());
  }
  for (std::uint32_t recno : old) {
    partner.go_to(recno);
    const fs::Path folder = company_folder(partner.get("KOD").as_text());
    for (const fs::DirEntry& entry : fs::list(folder))
      if (!entry.is_dir) fs::remove_file(folder / entry.name);
    // A folder that still holds sub-folders stays; its register row goes all the same.
    std::error_code ignored;
    std::filesystem::remove(fs::resolve(folder), ignored);
    framework::RECTORL();
  }
  if (borrowed)
    framework::DBVISSZA(kIndexOwner, "partner");
  else
    framework::DBCLOSE(kIndexOwner, "partner");
}

}  // namespace

void INDEXEK(std::optional<std::string_view> mode) {
  const bool etalon_only = mode && lower(*mode) == "etalon";
  SettingsKept kept;
  framework::ScopedWindow window({.top = 38, .left = 2, .height = 4, .width = 70,
                                  .title = "Adatbázis újraindexelés"_852});
  framework::DataState& state = framework::data_state();

  std::string company_code;
  fs::Path company;
  if (!etalon_only) {
    rt::dbf::WorkArea* partner = rt::dbf::workspace().find("PARTNER");
    if (!partner) rt::dbf::fail(rt::core::ErrorCode::no_alias, "Alias does not exist", {}, 0, "PARTNER");
    company_code = rt::core::alltrim(partner->get("KOD").as_text());
    // Without a company row the company folder would be the program folder itself.
    if (company_code.empty()) rt::dbf::fail(rt::core::ErrorCode::argument, "No company chosen to re-index");
    company = company_folder(company_code);
    state.search_path = company;
  }

  rt::term::Screen& screen = rt::term::terminal().screen();
  const std::string total = std::to_string(INDEXLISTA.size());
  int count = 0;
  reindex_catalogue(company, !etalon_only, true, [&](const IndexListRow& row) {
    ++count;
    // Padded, so a shorter name or count leaves nothing of the one before.
    screen.say(2, 3, rt::core::padr(row.table, 20));
    screen.say(3, 3, rt::core::padr(std::to_string(count) + "/" + total, 10));
  });

  if (!etalon_only) MUNKAFILETOROL(company);
  remove_old_query_restores(company_code);
}

void reindex_company_tables(const fs::Path& company) {
  SettingsKept kept;
  reindex_catalogue(company, true, false, [](const IndexListRow&) {});
}

}  // namespace shell
