// List languages, help texts and the user manual: the caption lookup every list uses, the
// choice of the list language, names in that language, the translation screen, the numbered
// help texts, the manual's chapter browser and its assembled, justified print form.
#include "services/ujfokpr_nyelv.h"

#include <filesystem>

#include "framework/boxchar.h"
#include "framework/browse_helpers.h"
#include "framework/getsys.h"
#include "framework/inifile.h"
#include "framework/memokez.h"
#include "framework/procedfok.h"
#include "runtime/core/codepage.h"
#include "runtime/core/literal.h"
#include "runtime/core/numfmt.h"
#include "runtime/core/strfn.h"
#include "runtime/dbf/index_area.h"
#include "runtime/dbf/workarea.h"
#include "runtime/term/colour.h"
#include "runtime/term/keys.h"
#include "runtime/term/terminal.h"
#include "runtime/widgets/browse.h"
#include "runtime/widgets/memo_text.h"
#include "services/ujfokpr_lista.h"

namespace services {

framework::EntryPoint<int(const ViewerCall&)> MEGTEKINTO("MEGTEKINTO");
framework::EntryPoint<void(std::string)> WFKONYV("WFKONYV");
framework::EntryPoint<void(std::string)> RTFNYOMT("RTFNYOMT");
framework::EntryPoint<void(const SzlaKeresFeltetel&, const std::vector<SzlaKeresSor>&)> KINYOMT("KINYOMT");

namespace {

using namespace rt::core::literals;
using rt::core::alltrim;
using rt::core::fs::Path;
using rt::core::Value;

Path etalon_folder() { return framework::program_folder() / "etalon"; }

//! The name columns of a row by list language; the Hungarian one first.
constexpr const char* kNameField[] = {"NEV", "NEV1", "NEV2"};

//! The translation columns of `forditas` by language number - 1.
constexpr const char* kTranslation[] = {"NEV1", "NEV2", "NEV3"};

//! The text of the row's name column for `language`; the Hungarian one when that is empty
//! (rule 1) or when the language is out of range.
std::string name_in_language(rt::dbf::WorkArea& area, int language) {
  const std::string hungarian = area.get("NEV").as_text();
  if (language < 1 || language > 2) return hungarian;
  std::string text = area.get(kNameField[language]).as_text();
  return alltrim(text).empty() ? hungarian : text;
}

std::string shaped(const std::string& text, int width) {
  if (width < 0) return text;
  if (width == 0) return alltrim(text);
  return rt::core::padr(text, width);
}

//! KIV's lookup: the caption of the row found by `key` in `tag`, shaped to `width`.
std::string caption(std::string_view tag, const std::string& key, int width) {
  framework::OwnerScope tables("UJFOKPR.KIV");
  rt::dbf::WorkArea& forditas = tables.open("forditas", etalon_folder(), "KIV_FORDITAS");
  rt::dbf::AreaIndex& index = framework::area_index(forditas);
  index.set_order(tag);
  if (!index.seek(key, true)) return shaped("", width);
  return shaped(name_in_language(forditas, lista_state().LNYELV), width);
}

}  // namespace

// ---- Captions and names ------------------------------------------------------------------

std::string KIV(int kod, int width) { return caption("kod", rt::core::str(kod, 4), width); }

std::string KIV(std::string_view azonosito, int width) {
  // The tag's key is the whole upper-cased field, so the id is padded to it: "KIV.013" must
  // not find "KIV.0131".
  return caption("azonosito", rt::core::padr(rt::core::upper(alltrim(azonosito)), 20), width);
}

void LISTANYELVE() {
  ListaState& state = lista_state();
  state.LNYELV = 0;
  bool always_hungarian = false;
  // Outside a company (no parameters to read) only the named languages decide.
  if (rt::core::fs::file_exists(framework::data_state().PATH1 / "razon.dbf")) {
    framework::OwnerScope tables("UJFOKPR.LISTANYELVE");
    rt::dbf::WorkArea& razon = tables.open("razon", framework::data_state().PATH1);
    razon.go_top();
    always_hungarian = !razon.eof() && razon.get("NYELV").as_bool();
  }
  const std::string first = alltrim(framework::INIBOLKIVESZ("nyelv1"));
  if (always_hungarian || first.empty()) return;
  std::vector<std::string> rows{"Magyar"_852, first};
  const std::string second = alltrim(framework::INIBOLKIVESZ("nyelv2"));
  if (!second.empty()) rows.push_back(second);
  framework::PickSpec picker;
  picker.title = "Lista nyelve:"_852;
  const int chosen = framework::TBRTOMB(rows, {}, picker);
  state.LNYELV = chosen > 0 ? chosen - 1 : 0;
}

std::string SZLANEV() {
  rt::dbf::WorkArea* szamla = rt::dbf::workspace().find("SZAMLA");
  if (!szamla || szamla->eof()) return {};
  return alltrim(name_in_language(*szamla, lista_state().LNYELV));
}

std::string TSZNEV(std::string_view kod) {
  framework::OwnerScope tables("UJFOKPR.TSZNEV");
  rt::dbf::WorkArea& temaszam = tables.open("temaszam", framework::data_state().PATH1, "TSZ_TEMASZAM");
  rt::dbf::AreaIndex& index = framework::area_index(temaszam);
  index.set_order("kod");
  const std::string key = rt::core::upper(alltrim(kod));
  if (key.empty() || !index.seek(key, true)) return {};
  // The key is the code upper-cased: the seek lands on the first code that begins with it.
  if (rt::core::upper(alltrim(temaszam.get("KOD").as_text())) != key) return {};
  return alltrim(name_in_language(temaszam, lista_state().LNYELV));
}

// ---- Text ------------------------------------------------------------------------------------

std::string JOBBRA(std::string_view line, int width, std::string_view next) {
  std::string text = rt::core::rtrim(line);
  if (rt::core::alltrim(next).empty()) return text;
  const std::string_view first_word = next.substr(0, std::min(next.find(' '), next.size()));
  // The word would have stood on this line after one blank: the line ends a sentence run
  // rather than a wrap, and stays ragged.
  if (static_cast<int>(text.size() + 1 + first_word.size()) <= width) return text;
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos || text.find(' ', start) == std::string::npos) return text;
  int gap = 1;
  // A step is one widening; moving on to wider gaps is not one.
  for (int step = 0; step < 300 && static_cast<int>(text.size()) < width;) {
    // The leftmost run of exactly `gap` blanks inside the text (leading blanks are an indent).
    std::size_t at = std::string::npos;
    for (std::size_t i = start; i < text.size();) {
      if (text[i] != ' ') {
        ++i;
        continue;
      }
      const std::size_t end = text.find_first_not_of(' ', i);
      if (static_cast<int>(end - i) == gap) {
        at = i;
        break;
      }
      i = end;
    }
    if (at == std::string::npos) {
      ++gap;
      continue;
    }
    text.insert(at, 1, ' ');
    ++step;
  }
  return text;
}

namespace {

// ---- Folders and the manual -----------------------------------------------------------------

//! True when folder/table.dbf exists; otherwise tells the user which file is missing (rule 4).
bool table_present(const Path& folder, std::string_view table) {
  const Path file = folder / (std::string(table) + ".dbf");
  if (rt::core::fs::file_exists(file)) return true;
  framework::W_UZENET("Hiányzik a(z) "_852 + file.string() + " file, a szöveg nem jeleníthető meg."_852);
  return false;
}

//! A memo file of another format left beside the manual would be taken for its memo file.
void remove_leftover_dbt() { rt::core::fs::remove_file(manual_folder() / "konyv.dbt"); }

//! The memo window of a manual chapter or help text, read-only.
void show_text(std::string text, const framework::MemoArea& area, std::string colour) {
  framework::MEMO(text, {.area = area, .mode = framework::MemoMode::view, .colour = std::move(colour)});
}

//! The table path and the default folder of the program, put back when the scope ends.
class FolderScope {
 public:
  explicit FolderScope(const Path& folder)
      : search_path_(framework::data_state().search_path), current_(std::filesystem::current_path()) {
    framework::data_state().search_path = folder;
    std::filesystem::current_path(folder);
  }
  ~FolderScope() {
    framework::data_state().search_path = search_path_;
    std::error_code ignored;
    std::filesystem::current_path(current_, ignored);
  }
  FolderScope(const FolderScope&) = delete;
  FolderScope& operator=(const FolderScope&) = delete;

 private:
  Path search_path_;
  std::filesystem::path current_;
};

//! The manual's two tags when its index file is missing.
void index_manual() {
  const Path folder = manual_folder();
  if (rt::core::fs::file_exists(folder / "konyv.cdx")) return;
  framework::KeepSelection keep;
  rt::dbf::WorkArea& konyv = framework::NET_USE(folder / "konyv", true, "KONYV_INDEX");
  rt::dbf::TableIndex& index = framework::area_index(konyv).index();
  index.create_tag("sorrend", "sorrend");
  index.create_tag("kod", "kod");
  framework::close_area(konyv.number());
}

//! The lines of a chapter's text wrapped at `width`, each justified against the next one of
//! its paragraph; the last line of a paragraph is handed "" as its next (a hard break follows).
std::vector<std::string> justified_lines(std::string_view memo, int width) {
  std::vector<std::string> out;
  for (const std::string& paragraph : rt::widgets::hard_lines(memo)) {
    std::vector<std::string> lines;
    for (const rt::widgets::WrappedLine& w : rt::widgets::wrap_line(paragraph, width))
      lines.push_back(paragraph.substr(static_cast<std::size_t>(w.begin), static_cast<std::size_t>(w.end - w.begin)));
    for (std::size_t i = 0; i < lines.size(); ++i)
      out.push_back(JOBBRA(lines[i], width, i + 1 < lines.size() ? std::string_view(lines[i + 1]) : std::string_view()));
  }
  return out;
}

}  // namespace

// ---- The manual's folder and table -------------------------------------------------------------

Path manual_folder() {
  // As found on disk: it becomes the process's default folder, which the case-blind file layer
  // does not resolve.
  const Path written = framework::program_folder() / "konyv";
  return rt::core::fs::find_existing(written).value_or(written);
}

rt::dbf::WorkArea* open_manual(framework::OwnerScope& owner, std::string_view alias) {
  const Path folder = manual_folder();
  if (!table_present(folder, "konyv")) return nullptr;
  remove_leftover_dbt();
  index_manual();
  rt::dbf::WorkArea& konyv = owner.open("konyv", folder, alias);
  framework::area_index(konyv).set_order("sorrend");
  return &konyv;
}

// ---- Help texts and chapters -------------------------------------------------------------------

void DSZOV(int n) {
  if (n == 0) return;
  std::string text;
  bool found = false;
  // A missing table is told as a missing row is: the user asked for help and gets a word.
  if (rt::core::fs::file_exists(etalon_folder() / "demo.dbf")) {
    framework::OwnerScope tables("UJFOKPR.DSZOV");
    rt::dbf::WorkArea& demo = tables.open("demo", etalon_folder(), "DSZOV_DEMO");
    rt::dbf::AreaIndex& index = framework::area_index(demo);
    index.set_order("demo");
    found = index.seek(rt::core::str(n, 4), true);
    if (found) text = demo.get("SZOVEG").as_text();
  }
  auto& s = rt::term::screen();
  if (!found) {
    s.say(0, 0, "Nem tartozik hozzá help."_852);
    return;
  }
  const int last = s.max_row();
  show_text(std::move(text), {.top = last - 22, .left = 5, .bottom = last - 2, .right = 95}, "W+/N*,W+/N*");
}

void KONYVBE(std::string_view kod) {
  if (!rt::core::fs::dir_exists(manual_folder())) {
    framework::W_UZENET("Hiányzik a kézikönyv mappája: "_852 + manual_folder().string());
    return;
  }
  remove_leftover_dbt();
  if (!table_present(manual_folder(), "konyv")) return;
  index_manual();
  std::string text;
  {
    framework::OwnerScope tables("UJFOKPR.KONYVBE");
    rt::dbf::WorkArea& konyv = tables.open("konyv", manual_folder(), "KONYVBE_KONYV");
    rt::dbf::AreaIndex& index = framework::area_index(konyv);
    index.set_order("kod");
    // "8.7" and "8.7." are two chapters: the code is sought whole, padded to the field.
    const int width = konyv.structure().field(static_cast<std::size_t>(konyv.field_pos("KOD"))).width;
    if (!index.seek(rt::core::padr(alltrim(kod), width), true)) return;
    text = konyv.get("SZOVEG").as_text();
  }
  show_text(std::move(text), {.top = 25, .left = 5, .bottom = 43, .right = 95}, "N/W,N/G,N");
}

// ---- The manual browser --------------------------------------------------------------------------

void FKONYV() {
  const Path folder = manual_folder();
  if (!rt::core::fs::dir_exists(folder)) {
    framework::W_UZENET("Hiányzik a kézikönyv mappája: "_852 + folder.string());
    return;
  }
  if (!table_present(folder, "konyv")) return;
  framework::ScopedWindow window(framework::WindowSpec{.title = "Felhasználói kézikönyv"_852});
  framework::KEPERNYO(2, "Felhasználói kézikönyv"_852, {}, 0, 20);
  FolderScope in_manual(folder);
  remove_leftover_dbt();
  index_manual();
  framework::OwnerScope tables("UJFOKPR.FKONYV");
  rt::dbf::WorkArea& konyv = tables.open("konyv", folder);
  framework::area_index(konyv).set_order("sorrend");

  auto& s = rt::term::screen();
  const int last = s.max_row();
  rt::widgets::Browse browse(2, 2, 19, 62);
  rt::widgets::BrowseColumn code;
  code.width = 8;
  code.value = [&] { return konyv.get("KOD"); };
  browse.add_column(std::move(code));
  rt::widgets::BrowseColumn title;
  title.heading = framework::KOZEP("Fejezet", 50);
  title.width = 50;
  title.value = [&] { return konyv.get("NEV"); };
  browse.add_column(std::move(title));
  browse.set_column_separator(" │ "_852);
  browse.set_heading_separator("─"_852);
  browse.set_colour_spec("W/B , B/W , W+/B , GR+/R , W/G  , GR+/G , N/W ");
  framework::attach_table(browse, konyv);
  const auto to_top = [&] {
    konyv.go_top();
    const framework::TablePosition at = framework::table_position(konyv);
    browse.cargo = framework::BrowseCargo::for_table(at.position, at.count);
    browse.refresh_all();
  };
  to_top();

  const framework::MemoArea text_box{.top = last - 20, .left = 5, .bottom = last - 4, .right = 94};
  const auto draw_text = [&] {
    s.box(text_box.top, text_box.left, text_box.bottom, text_box.right, framework::BOXCHAR("double") + " ",
          rt::term::attr_of("N/W"));
    std::string text = konyv.eof() ? std::string() : konyv.get("SZOVEG").as_text();
    framework::MEMO(text, {.area = text_box, .mode = framework::MemoMode::draw, .colour = "N/W,N/W,N/W"});
  };
  framework::Menu bar{{"[Kiválaszt(Enter)]"_852, rt::term::K_ENTER},
                      {"[Nyomtatás(F10)]"_852, rt::term::K_F10},
                      {"[Kilépés(Esc)]"_852, rt::term::K_ESC}};
  framework::MENUSOR(bar, "defaultszurke", false, false);
  std::uint32_t shown = 0;
  const auto before_wait = [&] {
    browse.stabilize();
    if (shown != konyv.recno() || shown == 0) {
      draw_text();
      shown = konyv.recno();
    }
  };
  const auto on_key = [&](const framework::MenuKey& key) {
    using framework::KeyOutcome;
    if (key == framework::MenuKey(rt::term::K_ESC)) return KeyOutcome::close;
    if (key == framework::MenuKey(rt::term::K_ENTER)) {
      if (konyv.eof()) return KeyOutcome::handled;
      show_text(konyv.get("SZOVEG").as_text(), text_box, "N/W,N/G,N");
      shown = 0;
      return KeyOutcome::handled;
    }
    if (key == framework::MenuKey(rt::term::K_F10)) {
      FKONYVNYOMTAT();
      framework::MENUSOR(bar, "defaultszurke", false, false);
      to_top();
      shown = 0;
      return KeyOutcome::redraw;
    }
    return KeyOutcome::ignored;
  };
  framework::run_browse({.browse = &browse, .bar = &bar, .before_wait = before_wait, .edge_tone = true, .on_key = on_key});
}

void FKONYVNYOMTAT() {
  const Path folder = manual_folder();
  if (!table_present(folder, "konyv")) return;
  ListaState& state = lista_state();
  state.LNYELV = 0;
  framework::OwnerScope tables("UJFOKPR.FKONYVNYOMTAT");
  const std::string name = framework::UNIQUE("MN", ".DBF", folder);
  framework::FILE_LETRE({"SOR"}, name, folder);
  rt::dbf::WorkArea& lista = tables.open(name, folder, "LISTA", true, false);
  {
    framework::ScopedWindow note(framework::WindowSpec{.top = 20, .left = 0, .height = 1, .width = 40});
    rt::term::screen().say(0, 1, "Dokumentáció összeállítása."_852);
    framework::OwnerScope chapters("UJFOKPR.FKONYVNYOMTAT.KONYV");
    rt::dbf::WorkArea& konyv = chapters.open("konyv", folder, "FKNY_KONYV");
    framework::area_index(konyv).set_order("sorrend");
    const auto add_row = [&](const std::string& text) {
      lista.append_blank();
      lista.put("SOR", Value(text));
      lista.unlock();
    };
    for (konyv.go_top(); !konyv.eof(); konyv.skip(1)) {
      add_row("");
      add_row(alltrim(konyv.get("KOD").as_text()) + " " + alltrim(konyv.get("NEV").as_text()));
      add_row("");
      for (const std::string& line : justified_lines(konyv.get("SZOVEG").as_text(), 89)) add_row(line);
    }
  }
  clear_list_lines();
  state.HEADER1 = "Felhasználói kézikönyv"_852;
  rt::dbf::workspace().select(lista.number());
  lista.go_top();
  KINYOMTAT("felhasznaloi_kezikonyv");
}

void KINYOMTAT(std::string_view name) {
  const std::string document(name);
  framework::ScopedWindow window(framework::WindowSpec{.top = 1,
                                                      .left = 1,
                                                      .height = 42,
                                                      .width = 97,
                                                      .title = "Dokumentum előnézet"_852,
                                                      .colour = "W/N* ,N+/W "});
  rt::dbf::WorkArea* lista = rt::dbf::workspace().find("LISTA");
  framework::Menu bar{{"[Nyomtatóra, PDF is(F10)]"_852, rt::term::K_F10},
                      {"[.RTF -Word- nyomatási forma(F2)"_852, rt::term::K_F2}};
  const auto to_top = [&] {
    if (!lista) return;
    rt::dbf::workspace().select(lista->number());
    lista->go_top();
  };
  to_top();
  const auto act = [&](int key) {
    if (key == rt::term::K_F2) RTFNYOMT(document);
    if (key == rt::term::K_F10 && document == "felhasznaloi_kezikonyv") WFKONYV(document);
    to_top();
  };
  if (!MEGTEKINTO.installed()) {
    // Without the viewer the window and its bar still answer their keys.
    framework::MENUSOR(bar);
    for (;;) {
      const framework::MenuKey key = framework::ESEMENYKEZEL(bar);
      if (key == framework::MenuKey(rt::term::K_ESC)) return;
      if (key.is_code()) act(key.code());
    }
  }
  const framework::WindowHandle& h = window.handle();
  ViewerCall call{.top = h.top,
                  .left = h.left,
                  .bottom = h.bottom,
                  .right = h.right,
                  .bar = bar,
                  .columns = {{"", "lista->sor", 89}},
                  .mode = 1,
                  .window = h};
  for (;;) {
    const int key = MEGTEKINTO(call);
    if (key != rt::term::K_F2 && key != rt::term::K_F10) return;
    act(key);
  }
}

// ---- Languages and translations ----------------------------------------------------------------

namespace {

//! The names of the three list languages as the name window edits them.
struct LanguageNames {
  std::string nyelv1, nyelv2, nyelv3;
};

//! A language may be named only after the one before it, and an earlier one emptied only
//! while no later one is named.
bool names_in_order(const std::string& earlier, const std::string& later) {
  return !alltrim(earlier).empty() || alltrim(later).empty();
}

//! The window "Nyelv megadása:"; the three names go to "PARAM.INI" unless it ended with Esc.
void name_languages() {
  LanguageNames names{rt::core::padr(framework::INIBOLKIVESZ("nyelv1"), 20),
                      rt::core::padr(framework::INIBOLKIVESZ("nyelv2"), 20),
                      rt::core::padr(framework::INIBOLKIVESZ("nyelv3"), 20)};
  bool stored = false;
  {
    framework::ScopedWindow window(framework::WindowSpec{.top = 5, .left = 10, .height = 10, .width = 40,
                                                        .title = "Nyelv megadása:"_852});
    auto& s = rt::term::screen();
    s.say(2, 1, "Nyelv-1 :");
    s.say(3, 1, "Nyelv-2 :");
    s.say(4, 1, "Nyelv-3 :");
    const std::string refused = "Előbb az előző nyelvet kell megadni."_852;
    const std::string kept = "Amíg a következő nyelv meg van adva, ez a név nem lehet üres."_852;
    framework::Form form;
    form.field(2, 12, "", names, &LanguageNames::nyelv1).valid([&](rt::widgets::Get& g) {
      if (names_in_order(g.buffer_value().as_text(), names.nyelv2)) return true;
      framework::W_UZENET(kept);
      return false;
    });
    form.field(3, 12, "", names, &LanguageNames::nyelv2).valid([&](rt::widgets::Get& g) {
      const std::string own = g.buffer_value().as_text();
      if (!names_in_order(names.nyelv1, own)) {
        framework::W_UZENET(refused);
        return false;
      }
      if (names_in_order(own, names.nyelv3)) return true;
      framework::W_UZENET(kept);
      return false;
    });
    form.field(4, 12, "", names, &LanguageNames::nyelv3).valid([&](rt::widgets::Get& g) {
      if (names_in_order(names.nyelv2, g.buffer_value().as_text())) return true;
      framework::W_UZENET(refused);
      return false;
    });
    framework::GENERAL_READ(form.gets());
    stored = rt::term::input().last_key() != rt::term::K_ESC;
  }
  // The form's checks run only on the fields the user left; the whole set is checked again.
  if (!stored || !names_in_order(names.nyelv1, names.nyelv2) || !names_in_order(names.nyelv2, names.nyelv3)) return;
  framework::INIMOD("nyelv1", alltrim(names.nyelv1));
  framework::INIMOD("nyelv2", alltrim(names.nyelv2));
  framework::INIMOD("nyelv3", alltrim(names.nyelv3));
}

//! The translations of the current `forditas` row in the named languages, edited in place.
void translate(rt::dbf::WorkArea& forditas, const std::vector<std::string>& languages) {
  std::vector<Value> texts;
  for (std::size_t i = 0; i < languages.size(); ++i) texts.push_back(forditas.get(kTranslation[i]));
  const int hossz = static_cast<int>(forditas.get("HOSSZ").as_number());
  const auto length_note = [hossz](rt::widgets::Get& g) {
    if (hossz > 0 && static_cast<int>(alltrim(g.buffer_value().as_text()).size()) > hossz)
      framework::W_UZENET("A szöveg ajánlott hossza: "_852 + std::to_string(hossz) + ". (Nem hiba!)"_852);
    return true;
  };
  framework::Form form;
  for (std::size_t i = 0; i < texts.size(); ++i)
    form.field(37 + 2 * static_cast<int>(i), 2, "", texts[i]).picture("@S96").valid(length_note);
  framework::GENERAL_READ(form.gets());
  if (rt::term::input().last_key() == rt::term::K_ESC) return;
  rt::dbf::workspace().select(forditas.number());
  framework::REC_LOCK();
  for (std::size_t i = 0; i < texts.size(); ++i) forditas.put(kTranslation[i], texts[i]);
  forditas.unlock();
}

}  // namespace

void NYELVEZET() {
  framework::ScopedWindow window(framework::WindowSpec{.title = "Listák nyelvezete / fordítás"_852});
  name_languages();
  std::vector<std::string> languages;
  for (const char* key : {"nyelv1", "nyelv2", "nyelv3"}) {
    const std::string name = alltrim(framework::INIBOLKIVESZ(key));
    if (name.empty()) break;
    languages.push_back(name);
  }
  framework::OwnerScope tables("UJFOKPR.NYELVEZET");
  rt::dbf::WorkArea& forditas = tables.open("forditas", etalon_folder());
  framework::area_index(forditas).set_order("azonosito");

  auto& s = rt::term::screen();
  const int last = s.max_row();
  const std::string frame = framework::BOXCHAR("double") + " ";
  s.box(1, 1, 33, 98, frame, s.colour_pair(1));
  s.box(34, 1, last - 2, 98, frame, s.colour_pair(1));
  // The scroll bar stands on the window frame, right of the double box.
  rt::widgets::Browse browse(2, 2, 31, 97);
  rt::widgets::BrowseColumn name;
  name.heading = "Név"_852;
  name.width = 96;
  name.value = [&] { return Value(rt::core::left(forditas.get("NEV").as_text(), 96)); };
  browse.add_column(std::move(name));
  browse.set_heading_separator("─"_852);
  browse.set_colour_spec("W/B , B/W , W+/B , GR+/R , W/G  , GR+/G , N/W ");
  framework::attach_table(browse, forditas);
  forditas.go_top();
  const framework::TablePosition at = framework::table_position(forditas);
  browse.cargo = framework::BrowseCargo::for_table(at.position, at.count);
  browse.refresh_all();

  const auto draw_translations = [&] {
    for (std::size_t i = 0; i < languages.size(); ++i) {
      const int row = 36 + 2 * static_cast<int>(i);
      s.say(row, 2, rt::core::padr(languages[i] + " :", 96));
      const std::string text = forditas.eof() ? std::string() : forditas.get(kTranslation[i]).as_text();
      s.say(row + 1, 2, rt::core::padr(rt::core::left(text, 96), 96));
    }
  };
  framework::Menu bar{{"[Fordítás(Enter)]"_852, rt::term::K_ENTER},
                      {"[Segítség(F1)]"_852, rt::term::K_F1},
                      {"[Kilépés(Esc)]"_852, rt::term::K_ESC}};
  framework::MENUSOR(bar, "defaultszurke", false, false);
  const auto on_key = [&](const framework::MenuKey& key) {
    using framework::KeyOutcome;
    if (key == framework::MenuKey(rt::term::K_ESC)) return KeyOutcome::close;
    if (key == framework::MenuKey(rt::term::K_F1)) {
      KONYVBE("4.");
      return KeyOutcome::handled;
    }
    if (key == framework::MenuKey(rt::term::K_ENTER)) {
      if (forditas.eof() || languages.empty()) return KeyOutcome::handled;
      translate(forditas, languages);
      framework::MENUSOR(bar, "defaultszurke", false, false);
      return KeyOutcome::redraw;
    }
    return KeyOutcome::ignored;
  };
  framework::run_browse({.browse = &browse,
                         .bar = &bar,
                         .before_wait = [&] {
                           browse.stabilize();
                           draw_translations();
                         },
                         .edge_tone = true,
                         .on_key = on_key});
}

}  // namespace services
