// zeqrun: the launcher. A tool bar of four buttons over the working routines of zeqrun.h:
// make a desktop entry and start it, start the program, choose the program folder, leave.
#include <wx/artprov.h>
#include <wx/dirdlg.h>
#include <wx/listctrl.h>
#include <wx/simplebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/wx.h>

#include <glib.h>

#include <filesystem>

#include "launcher/zeqrun.h"
#include "runtime/gui/message_box.h"
#include "runtime/os/folders.h"

namespace launcher {
namespace {

// The routines of zeqrun.h work with UTF-8 bytes and the widgets with wxString, so text crosses
// here on the way to the screen and through bytes() on the way back.
wxString ui(const std::string& utf8) { return wxString::FromUTF8(utf8.data(), utf8.size()); }
std::string bytes(const wxString& text) { return std::string(text.utf8_str()); }

wxBitmap art(const char* name, int size) {
  return wxArtProvider::GetBitmap(wxString::FromUTF8(name), wxART_TOOLBAR, wxSize(size, size));
}

// The settings form: the folder as a mounted file system (fixpath 1) or any folder.
class TfrmSetting : public wxDialog {
 public:
  // Builds both pages once; FormShow fills one of them before each showing, so nothing is read
  // from the settings here.
  TfrmSetting(wxWindow* parent, std::string settings_file)
      : wxDialog(parent, wxID_ANY, ui("Beállítás")), settings_file_(std::move(settings_file)) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, ui("A program helye:")), 0, wxALL, 8);
    pcFolder = new wxSimplebook(this);
    tsFolderFix = new wxPanel(pcFolder);
    lvFolderFix = new wxListCtrl(tsFolderFix, wxID_ANY, wxDefaultPosition, wxSize(380, 200),
                                 wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    lvFolderFix->AppendColumn("", wxLIST_FORMAT_LEFT, 70);
    lvFolderFix->AppendColumn("", wxLIST_FORMAT_LEFT, 299);
    images_.Create(32, 32);
    // The order of these names is the index that FixedFolder::image uses: 0 removable, 1 local
    // disk, 2 network. Change both together.
    for (const char* name : {"drive-removable-media", "drive-harddisk", "folder-remote"}) {
      wxBitmap image = art(name, 32);
      // An icon that is not found is replaced by a blank bitmap of the same size. Left out, it
      // would shift the ones after it: without the disk icon the network icon would move from 2 to
      // 1.
      images_.Add(image.IsOk() ? image : wxBitmap(32, 32));
    }
    // SetImageList does not take ownership, so the list has to live as long as the form, as a
    // member.
    lvFolderFix->SetImageList(&images_, wxIMAGE_LIST_SMALL);
    auto* fix_sizer = new wxBoxSizer(wxVERTICAL);
    fix_sizer->Add(lvFolderFix, 1, wxEXPAND);
    tsFolderFix->SetSizer(fix_sizer);
    tsFolderAny = new wxPanel(pcFolder);
    edtFolderAny = new wxTextCtrl(tsFolderAny, wxID_ANY, "", wxDefaultPosition, wxSize(320, -1), wxTE_READONLY);
    SpeedButton1 = new wxButton(tsFolderAny, wxID_ANY, "...", wxDefaultPosition, wxSize(40, -1));
    SpeedButton1->Bind(wxEVT_BUTTON, &TfrmSetting::SpeedButton1Click, this);
    auto* any_sizer = new wxBoxSizer(wxHORIZONTAL);
    any_sizer->Add(edtFolderAny, 1, wxALIGN_CENTER_VERTICAL);
    any_sizer->Add(SpeedButton1, 0, wxLEFT, 4);
    tsFolderAny->SetSizer(any_sizer);
    pcFolder->AddPage(tsFolderFix, "");
    pcFolder->AddPage(tsFolderAny, "");
    sizer->Add(pcFolder, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* OKButton = new wxButton(this, wxID_OK);
    buttons->AddButton(OKButton);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    // Bound on the button itself and not skipped, so the dialog's own OK handling does not run:
    // the form closes only when OKButtonClick accepts the folder.
    OKButton->Bind(wxEVT_BUTTON, &TfrmSetting::OKButtonClick, this);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
    SetEscapeId(wxID_CANCEL);
  }

  //! Steps 1 and 2: the page of `fixpath`, filled.
  void FormShow() {
    const auto data = framework::read_ini(settings_file_);
    if (!data) return;
    // Kept as read, because OKButtonClick falls back on it and FolderOnMount takes the path below
    // the mount point from it.
    workingdir_ = Setting(*data, "global", "workingdir");
    // A missing or non-numeric fixpath counts as 1 and shows the mount list; another number, such
    // as 0, shows the free choice of folder.
    if (FixPath(*data) == 1) {
      rows_ = FillFixedFolders();
      // The form is reused, so rows of an earlier showing have to go before the new ones are
      // inserted.
      lvFolderFix->DeleteAllItems();
      for (std::size_t i = 0; i < rows_.size(); ++i) {
        const long item = lvFolderFix->InsertItem(static_cast<long>(i), ui(rows_[i].mount_point), rows_[i].image);
        lvFolderFix->SetItem(item, 1, ui(rows_[i].description));
      }
      // Preselects the mount that holds the present folder, so pressing OK at once gives that same
      // folder again. With -1 no row is selected.
      const int selected = SelectedFixedFolder(rows_, workingdir_);
      if (selected >= 0) lvFolderFix->SetItemState(selected, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                                   wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
      pcFolder->SetSelection(0);
      lvFolderFix->SetFocus();
    } else {
      edtFolderAny->SetValue(ui(workingdir_));
      pcFolder->SetSelection(1);
      // The edit is read-only: the keyboard starts on the button that chooses the folder.
      SpeedButton1->SetFocus();
    }
    Centre();
  }

 private:
  void SpeedButton1Click(wxCommandEvent&) {
    wxDirDialog dialog(this, ui("A program helye:"), edtFolderAny->GetValue(),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() == wxID_OK) edtFolderAny->SetValue(dialog.GetPath());
  }

  void OKButtonClick(wxCommandEvent&) {
    // With no row selected on the first page, the present folder is the one that gets checked and
    // saved.
    std::string folder = workingdir_;
    if (pcFolder->GetSelection() == 1) {
      folder = bytes(edtFolderAny->GetValue());
    } else {
      // Starting from -1 searches from the first row; the result is -1 when nothing is selected.
      const long selected = lvFolderFix->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
      // The list is not sorted after filling, so the item number is also the index in rows_. With
      // /mnt/a/zeq as the present folder, choosing /mnt/b gives /mnt/b/zeq.
      if (selected >= 0)
        folder = FolderOnMount(rows_, rows_[static_cast<std::size_t>(selected)].mount_point, workingdir_);
    }
    // On a refusal AcceptFolder returns false and the form stays open for another choice.
    if (AcceptFolder(settings_file_, folder)) {
      EndModal(wxID_OK);
      return;
    }
    if (pcFolder->GetSelection() == 0) lvFolderFix->SetFocus();
  }

  std::string settings_file_;
  std::string workingdir_;
  // Same order as the items of lvFolderFix; refill both together.
  std::vector<FixedFolder> rows_;
  wxImageList images_;
  wxSimplebook* pcFolder = nullptr;
  wxPanel* tsFolderFix = nullptr;
  wxPanel* tsFolderAny = nullptr;
  wxListCtrl* lvFolderFix = nullptr;
  wxTextCtrl* edtFolderAny = nullptr;
  wxButton* SpeedButton1 = nullptr;
};

// Starts above wxID_HIGHEST so that the ids do not collide with the toolkit's stock ids.
enum ToolId { tbIcon = wxID_HIGHEST + 1, tbRun, tbSetting, tbExit };

// The main window. Its handlers pass the settings path to the working routines and close the
// window only on success, so after a failure the user can correct the folder and try again.
class TfrmZeqRun : public wxFrame {
 public:
  explicit TfrmZeqRun(std::string settings_file)
      : wxFrame(nullptr, wxID_ANY, ui(kDefaultTitle), wxDefaultPosition, wxDefaultSize,
                wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU),
        settings_file_(std::move(settings_file)) {
    auto* ToolBar1 = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_TEXT | wxTB_FLAT);
    ToolBar1->SetToolBitmapSize(wxSize(48, 48));
    ToolBar1->AddTool(tbIcon, ui("Ikon készítés"), art("user-desktop", 48),
                      ui("Ikon készítés az asztalra\nés a program futtatása"));
    ToolBar1->AddTool(tbRun, ui("Futtatás"), art("system-run", 48), ui("A program futtatása"));
    ToolBar1->AddTool(tbSetting, ui("Beallítás"), art("folder-open", 48), ui("Beállítás"));
    ToolBar1->AddSeparator();
    ToolBar1->AddTool(tbExit, ui("Kilépés"), art("application-exit", 48), ui("Kilépés"));
    ToolBar1->Realize();
    SetToolBar(ToolBar1);
    // GTK gives keys to the focused widget, and a tool bar takes no focus: the empty client
    // area holds it, so Esc and the Alt keys reach the window.
    client_ = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(1, 1), wxWANTS_CHARS);
    Bind(wxEVT_TOOL, &TfrmZeqRun::tbIconClick, this, tbIcon);
    Bind(wxEVT_TOOL, &TfrmZeqRun::tbRunClick, this, tbRun);
    Bind(wxEVT_TOOL, &TfrmZeqRun::tbSettingClick, this, tbSetting);
    Bind(wxEVT_TOOL, &TfrmZeqRun::tbExitClick, this, tbExit);
    Bind(wxEVT_MENU, &TfrmZeqRun::tbIconClick, this, tbIcon);
    Bind(wxEVT_MENU, &TfrmZeqRun::tbRunClick, this, tbRun);
    Bind(wxEVT_MENU, &TfrmZeqRun::tbSettingClick, this, tbSetting);
    Bind(wxEVT_MENU, &TfrmZeqRun::tbExitClick, this, tbExit);
    Bind(wxEVT_CHAR_HOOK, &TfrmZeqRun::FormKeyPress, this);
    // A tool bar's "&" is no key in GTK: Alt and the letter run the button.
    wxAcceleratorEntry keys[] = {{wxACCEL_ALT, 'I', tbIcon}, {wxACCEL_ALT, 'F', tbRun},
                                 {wxACCEL_ALT, 'B', tbSetting}, {wxACCEL_ALT, 'K', tbExit}};
    SetAcceleratorTable(wxAcceleratorTable(4, keys));
  }

  // The pointer is not checked in tbSettingClick, so this call has to come before the window is
  // shown. The form belongs to its parent window, not to this field.
  void set_setting_form(TfrmSetting* form) { frmSetting_ = form; }

  // The title is set before Fit and Centre, and the focus is given last, once the window is shown.
  void FormShow() {
    const auto data = framework::read_ini(settings_file_);
    SetTitle(ui(data ? Caption(*data) : std::string(kDefaultTitle)));
    Fit();
    Centre();
    Show();
    client_->SetFocus();
  }

 private:
  // Message boxes, and the entry name when `program` gives none, use the title as the window shows
  // it, not a fresh reading of the settings.
  std::string caption() const { return bytes(GetTitle()); }

  // The hook sees a key before the focused widget does. Skip passes on everything but Esc; without
  // it the other keys would stop here.
  void FormKeyPress(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
      Close();
      return;
    }
    event.Skip();
  }
  void tbIconClick(wxCommandEvent&) {
    // The applications folder under the user's data directory is where desktops look for the
    // user's own menu entries.
    const std::string applications = std::string(g_get_user_data_dir()) + "/applications";
    if (MakeDesktopIconAndRun(settings_file_, caption(), GetDesktopPath(), applications)) Close();
  }
  void tbRunClick(wxCommandEvent&) {
    if (RunProgram(settings_file_, caption())) Close();
  }
  void tbSettingClick(wxCommandEvent&) {
    // Filling comes first because ShowModal blocks until the form closes. It also discards what a
    // cancelled showing left in the fields.
    frmSetting_->FormShow();
    frmSetting_->ShowModal();
  }
  void tbExitClick(wxCommandEvent&) { Close(); }

  std::string settings_file_;
  TfrmSetting* frmSetting_ = nullptr;
  wxPanel* client_ = nullptr;
};

// Checks the settings file, then builds the two windows and joins them. When the file cannot be
// read, OnInit returns false and main takes the exit code from here.
class ZeqRunApp : public wxApp {
 public:
  bool OnInit() override {
    const std::string settings = SettingsPath(rt::os::exe_file().string());
    if (!framework::read_ini(settings)) {
      rt::gui::message_box(settings + " file nem elérhető", "ZEQRUN");
      exit_code_ = 1;
      return false;
    }
    auto* frmZeqRun = new TfrmZeqRun(settings);
    // Created as a child of the main window, which destroys it; neither window is deleted by hand.
    auto* frmSetting = new TfrmSetting(frmZeqRun, settings);
    frmZeqRun->set_setting_form(frmSetting);
    frmZeqRun->FormShow();
    return true;
  }
  int OnExit() override { return exit_code_; }
  int exit_code() const { return exit_code_; }

 private:
  int exit_code_ = 0;
};

}  // namespace
}  // namespace launcher

// Does the toolkit's start and end by hand instead of through wxEntry, so that a failed start can
// still report a missing settings file and a failed OnInit gives exit code 1.
int main(int argc, char** argv) {
  auto* app = new launcher::ZeqRunApp;
  // The instance has to be set before wxEntryStart, which would otherwise find no application
  // object of this class.
  wxApp::SetInstance(app);
  // Without a display the toolkit cannot start; the settings check still speaks on stderr.
  if (!wxEntryStart(argc, argv)) {
    const std::string settings = launcher::SettingsPath(rt::os::exe_file().string());
    if (!framework::read_ini(settings)) rt::gui::message_box(settings + " file nem elérhető", "ZEQRUN");
    return 1;
  }
  // Stays 0 after a normal run, since the result of OnRun is not used.
  int code = 0;
  if (app->CallOnInit())
    app->OnRun();
  else
    code = app->exit_code();
  // Deletes the application object, so exit_code() has to be read before this.
  wxEntryCleanup();
  return code;
}
