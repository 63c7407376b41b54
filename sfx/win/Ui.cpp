#include "Ui.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <atomic>

#include "Texts.h"
#include "WinUtil.h"
#include "resource.h"

namespace sfx {

namespace {

constexpr UINT kMsgDone = WM_APP + 1;
constexpr UINT_PTR kTimer = 1;
constexpr int kDefaultProgressWidth = 400;
constexpr int kDefaultPathWidth = 440;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

std::wstring Text(const std::string& utf8, const wchar_t* fallback) {
  return utf8.empty() ? std::wstring(fallback) : Widen(utf8);
}

// Height in pixels that `text` needs at `width` in the control's font.
int TextHeight(HWND control, const std::wstring& text, int width) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT r = {0, 0, width, 0};
  DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return r.bottom - r.top;
}

struct Units {
  int margin, gap, line, edit, buttonW, buttonH, bar;
};

Units UnitsOf(HWND dlg) {
  RECT r = {7, 4, 50, 14};
  MapDialogRect(dlg, &r);
  RECT l = {0, 0, 8, 8};
  MapDialogRect(dlg, &l);
  RECT e = {0, 0, 10, 10};
  MapDialogRect(dlg, &e);
  return Units{r.left, r.top, l.bottom, e.bottom + 3, r.right, r.bottom, e.bottom};
}

void Place(HWND dlg, int id, int x, int y, int w, int h) {
  SetWindowPos(GetDlgItem(dlg, id), nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Sizes the window to a client area of `clientH` at window width `width`, centred on its monitor.
void SizeAndCenter(HWND dlg, int width, int clientH) {
  RECT r = {0, 0, 100, clientH};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_EXSTYLE)));
  int height = r.bottom - r.top;
  MONITORINFO mi = {sizeof mi, {}, {}, 0};
  GetMonitorInfoW(MonitorFromWindow(dlg, MONITOR_DEFAULTTOPRIMARY), &mi);
  RECT& w = mi.rcWork;
  SetWindowPos(dlg, nullptr, w.left + (w.right - w.left - width) / 2, w.top + (w.bottom - w.top - height) / 2,
               width, height, SWP_NOZORDER);
}

int ClientWidthFor(HWND dlg, int width) {
  RECT r = {0, 0, 100, 100};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_EXSTYLE)));
  return width - ((r.right - r.left) - 100);
}

// ---------------------------------------------------------------------------
// The path dialog.

struct PathState {
  const Ui* ui;
  std::wstring* path;
  std::wstring title, prompt;
  int width;
};

int CALLBACK BrowseCallback(HWND wnd, UINT msg, LPARAM, LPARAM data) {
  if (msg == BFFM_INITIALIZED && data) SendMessageW(wnd, BFFM_SETSELECTIONW, TRUE, data);
  return 0;
}

std::wstring WindowText(HWND wnd) {
  int n = GetWindowTextLengthW(wnd);
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(wnd, s.data(), n + 1);
  s.resize(n > 0 ? n : 0);
  return s;
}

std::wstring Trimmed(std::wstring s) {
  size_t a = s.find_first_not_of(L" \t");
  if (a == std::wstring::npos) return std::wstring();
  size_t b = s.find_last_not_of(L" \t");
  return s.substr(a, b - a + 1);
}

void Browse(HWND dlg) {
  // The folder browser is a COM object; a second initialisation is harmless.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::wstring current = WindowText(GetDlgItem(dlg, IDC_PATH));
  wchar_t display[MAX_PATH] = {};
  BROWSEINFOW bi = {};
  bi.hwndOwner = dlg;
  bi.pszDisplayName = display;
  bi.lpszTitle = text::kBrowseTitle;
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  bi.lpfn = BrowseCallback;
  bi.lParam = reinterpret_cast<LPARAM>(current.c_str());
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  if (!pidl) return;
  wchar_t chosen[MAX_PATH];
  if (SHGetPathFromIDListW(pidl, chosen)) SetDlgItemTextW(dlg, IDC_PATH, chosen);
  CoTaskMemFree(pidl);
}

void LayoutPath(HWND dlg, PathState* s) {
  Units u = UnitsOf(dlg);
  int cw = ClientWidthFor(dlg, s->width);
  int inner = cw - 2 * u.margin;
  if (inner < 4 * u.buttonW / 2) inner = 4 * u.buttonW / 2;
  int y = u.margin;
  int promptH = TextHeight(GetDlgItem(dlg, IDC_PROMPT), s->prompt, inner);
  Place(dlg, IDC_PROMPT, u.margin, y, inner, promptH);
  y += promptH + u.gap;
  int browseW = u.edit * 2;
  Place(dlg, IDC_PATH, u.margin, y, inner - browseW - u.gap, u.edit);
  Place(dlg, IDC_BROWSE, u.margin + inner - browseW, y, browseW, u.edit);
  y += u.edit + u.margin;
  Place(dlg, IDCANCEL, u.margin + inner - u.buttonW, y, u.buttonW, u.buttonH);
  Place(dlg, IDOK, u.margin + inner - 2 * u.buttonW - u.gap, y, u.buttonW, u.buttonH);
  y += u.buttonH + u.margin;
  // A width too small for the buttons grows to fit them.
  SizeAndCenter(dlg, inner + 2 * u.margin + (s->width - cw), y);
}

INT_PTR CALLBACK PathProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = reinterpret_cast<PathState*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG:
      s = reinterpret_cast<PathState*>(lp);
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      SetWindowTextW(dlg, s->title.c_str());
      SetDlgItemTextW(dlg, IDC_PROMPT, s->prompt.c_str());
      SetDlgItemTextW(dlg, IDC_PATH, s->path->c_str());
      SetDlgItemTextW(dlg, IDCANCEL, text::kCancel);
      SendDlgItemMessageW(dlg, IDC_PATH, EM_SETLIMITTEXT, 32000, 0);
      LayoutPath(dlg, s);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDC_BROWSE:
          Browse(dlg);
          return TRUE;
        case IDOK: {
          std::wstring chosen = Trimmed(WindowText(GetDlgItem(dlg, IDC_PATH)));
          if (chosen.empty()) {
            MessageBoxW(dlg, text::kEmptyPath, s->title.c_str(), MB_OK | MB_ICONWARNING);
            return TRUE;
          }
          *s->path = chosen;
          EndDialog(dlg, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dlg, IDCANCEL);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------
// The progress window and the extraction thread.

class WindowProgress final : public sfxcore::Progress {
 public:
  WindowProgress() {
    running_ = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    InitializeCriticalSection(&lock_);
  }
  ~WindowProgress() override {
    CloseHandle(running_);
    DeleteCriticalSection(&lock_);
  }
  bool Cancelled() override {
    // Held here while the cancel question is open. Polled very often, so
    // the event (a system call) is only looked at while paused.
    if (paused_.load()) WaitForSingleObject(running_, INFINITE);
    return cancel_.load();
  }
  void Bytes(std::uint64_t done, std::uint64_t total) override {
    done_.store(done);
    total_.store(total);
  }
  void Item(const std::string& path) override {
    EnterCriticalSection(&lock_);
    item_ = path;
    itemChanged_ = true;
    LeaveCriticalSection(&lock_);
  }
  bool TakeItem(std::string* out) {
    EnterCriticalSection(&lock_);
    bool changed = itemChanged_;
    if (changed) *out = item_;
    itemChanged_ = false;
    LeaveCriticalSection(&lock_);
    return changed;
  }
  int Percent() const {
    std::uint64_t t = total_.load(), d = done_.load();
    if (t == 0) return 0;
    if (d >= t) return 100;
    int pct = static_cast<int>(static_cast<double>(d) * 100.0 / static_cast<double>(t));
    return pct > 99 ? 99 : pct;
  }
  void Pause() {
    ResetEvent(running_);
    paused_.store(true);
  }
  void Resume() {
    paused_.store(false);
    SetEvent(running_);
  }
  void Cancel() { cancel_.store(true); }

 private:
  HANDLE running_;
  CRITICAL_SECTION lock_;
  std::atomic<std::uint64_t> done_{0}, total_{0};
  std::atomic<bool> cancel_{false}, paused_{false};
  std::string item_;
  bool itemChanged_ = false;
};

struct ExtractState {
  const Ui* ui;
  sfxcore::Archive* archive;
  sfxcore::Output* out;
  WindowProgress progress;
  sfxcore::Result result;
  HWND dlg = nullptr;
  HANDLE thread = nullptr;
  std::atomic<bool> finished{false};
  bool asking = false;
  int shownPercent = -1;
  std::wstring caption;
  HFONT bold = nullptr;
  HICON bigIcon = nullptr, smallIcon = nullptr;
};

DWORD WINAPI ExtractThread(void* p) {
  auto* s = static_cast<ExtractState*>(p);
  s->result = s->archive->Extract(*s->out, s->progress, nullptr);
  s->finished.store(true);
  PostMessageW(s->dlg, kMsgDone, 0, 0);
  return 0;
}

void ShowPercent(ExtractState* s) {
  int pct = s->progress.Percent();
  if (pct == s->shownPercent) return;
  s->shownPercent = pct;
  SendDlgItemMessageW(s->dlg, IDC_BAR, PBM_SETPOS, pct, 0);
  wchar_t number[8];
  wsprintfW(number, L"%d%%", pct);
  std::uint32_t flags = s->ui->config().guiFlags;
  if (!(flags & sfxcore::kGuiFlagNoCaptionPercent)) {
    std::wstring caption = flags & sfxcore::kGuiFlagPercentRight ? s->caption + L" " + number : number + (L" " + s->caption);
    SetWindowTextW(s->dlg, caption.c_str());
  }
  if (flags & sfxcore::kGuiFlagPercentUnderBar) SetDlgItemTextW(s->dlg, IDC_PERCENT, number);
}

void LayoutProgress(HWND dlg, ExtractState* s, const std::wstring& prompt) {
  const sfxcore::Config& c = s->ui->config();
  Units u = UnitsOf(dlg);
  int width = c.extractDialogWidth > 0 ? c.extractDialogWidth : kDefaultProgressWidth;
  int cw = ClientWidthFor(dlg, width);
  if (cw < 2 * u.margin + u.buttonW) cw = 2 * u.margin + u.buttonW;
  int inner = cw - 2 * u.margin;
  int textLeft = u.margin, y = u.margin, iconBottom = 0;
  bool icon = c.guiFlags & sfxcore::kGuiFlagOwnIcon;
  ShowWindow(GetDlgItem(dlg, IDC_LOGO), icon ? SW_SHOW : SW_HIDE);
  if (icon) {
    int side = GetSystemMetrics(SM_CXICON);
    Place(dlg, IDC_LOGO, u.margin, y, side, side);
    textLeft += side + u.margin;
    iconBottom = y + side;
  }
  int textW = cw - u.margin - textLeft;
  int textH = TextHeight(GetDlgItem(dlg, IDC_TEXT), prompt, textW);
  Place(dlg, IDC_TEXT, textLeft, y, textW, textH);
  y += textH + u.gap;
  bool names = c.guiMode == 1;
  ShowWindow(GetDlgItem(dlg, IDC_FILE), names ? SW_SHOW : SW_HIDE);
  if (names) {
    Place(dlg, IDC_FILE, textLeft, y, textW, u.line);
    y += u.line + u.gap;
  }
  if (y < iconBottom + u.gap) y = iconBottom + u.gap;
  Place(dlg, IDC_BAR, u.margin, y, inner, u.bar);
  y += u.bar + u.gap;
  bool under = c.guiFlags & sfxcore::kGuiFlagPercentUnderBar;
  ShowWindow(GetDlgItem(dlg, IDC_PERCENT), under ? SW_SHOW : SW_HIDE);
  if (under) {
    Place(dlg, IDC_PERCENT, u.margin, y, inner, u.line + 2);
    y += u.line + 2 + u.gap;
  }
  y += u.gap;
  Place(dlg, IDCANCEL, u.margin + inner - u.buttonW, y, u.buttonW, u.buttonH);
  y += u.buttonH + u.margin;
  SizeAndCenter(dlg, cw + (width - ClientWidthFor(dlg, width)), y);
}

void AskCancel(ExtractState* s) {
  if (s->finished.load() || s->asking) return;
  const std::string& prompt = s->ui->config().cancelPrompt;
  if (!prompt.empty()) {
    s->asking = true;
    s->progress.Pause();
    bool yes = s->ui->YesNo(Widen(prompt), s->dlg);
    s->progress.Resume();
    s->asking = false;
    if (!yes) return;
  }
  s->progress.Cancel();
  EnableWindow(GetDlgItem(s->dlg, IDCANCEL), FALSE);
}

INT_PTR CALLBACK ProgressProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = reinterpret_cast<ExtractState*>(GetWindowLongPtrW(dlg, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<ExtractState*>(lp);
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      s->dlg = dlg;
      const sfxcore::Config& c = s->ui->config();
      s->caption = c.extractTitle.empty() ? Text(c.title, text::kDefaultTitle) : Widen(c.extractTitle);
      SetWindowTextW(dlg, s->caption.c_str());
      std::wstring prompt = Text(c.extractDialogText, text::kExtracting);
      SetDlgItemTextW(dlg, IDC_TEXT, prompt.c_str());
      SetDlgItemTextW(dlg, IDCANCEL, Text(c.extractCancelText, text::kCancel).c_str());
      SendDlgItemMessageW(dlg, IDC_BAR, PBM_SETRANGE32, 0, 100);
      if (c.guiFlags & sfxcore::kGuiFlagOwnIcon) {
        s->bigIcon = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(IDI_MODULE), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
        s->smallIcon = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(IDI_MODULE), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        SendDlgItemMessageW(dlg, IDC_LOGO, STM_SETICON, reinterpret_cast<WPARAM>(s->bigIcon), 0);
        SendMessageW(dlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(s->bigIcon));
        SendMessageW(dlg, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(s->smallIcon));
      }
      if ((c.guiFlags & sfxcore::kGuiFlagPercentUnderBar) && (c.guiFlags & sfxcore::kGuiFlagBoldPercent)) {
        LOGFONTW lf;
        if (GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(dlg, WM_GETFONT, 0, 0)), sizeof lf, &lf)) {
          lf.lfWeight = FW_BOLD;
          s->bold = CreateFontIndirectW(&lf);
          SendDlgItemMessageW(dlg, IDC_PERCENT, WM_SETFONT, reinterpret_cast<WPARAM>(s->bold), FALSE);
        }
      }
      LayoutProgress(dlg, s, prompt);
      ShowPercent(s);
      SetTimer(dlg, kTimer, 100, nullptr);
      s->thread = CreateThread(nullptr, 0, ExtractThread, s, 0, nullptr);
      if (!s->thread) {
        s->result = sfxcore::Result{sfxcore::Code::WriteFailed, Narrow(text::kCannotThread)};
        EndDialog(dlg, 0);
      }
      return TRUE;
    }
    case WM_TIMER: {
      ShowPercent(s);
      std::string item;
      if (s->ui->config().guiMode == 1 && s->progress.TakeItem(&item)) {
        std::wstring name = Widen(item);
        for (wchar_t& ch : name)
          if (ch == L'/') ch = L'\\';
        SetDlgItemTextW(dlg, IDC_FILE, name.c_str());
      }
      return TRUE;
    }
    case kMsgDone:
      KillTimer(dlg, kTimer);
      ShowPercent(s);
      EndDialog(dlg, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDCANCEL) {
        AskCancel(s);
        return TRUE;
      }
      break;
    case WM_DESTROY:
      if (s && s->bold) DeleteObject(s->bold);
      break;
  }
  return FALSE;
}

typedef HRESULT(WINAPI* SetThemeAppPropertiesFn)(DWORD);

}  // namespace

Ui::Ui(const sfxcore::Config& config, bool silent)
    : config_(config),
      silent_(silent),
      title_(Text(config.title, text::kDefaultTitle)),
      errorTitle_(Text(config.errorTitle, title_.c_str())) {}

void Ui::ApplyLook() const {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  if (config_.guiFlags & sfxcore::kGuiFlagVisualStyles) return;
  // uxtheme is not a known DLL: load it from System32 only.
  HMODULE theme = LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!theme) theme = LoadLibraryW((SystemFolder() + L"\\uxtheme.dll").c_str());
  if (!theme) return;
  auto set = reinterpret_cast<SetThemeAppPropertiesFn>(
      reinterpret_cast<void*>(GetProcAddress(theme, "SetThemeAppProperties")));
  if (set) set(0);
}

void Ui::Error(const std::wstring& text) const {
  if (!silent_) MessageBoxW(nullptr, text.c_str(), errorTitle_.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void Ui::Info(const std::wstring& text) const {
  if (!silent_) MessageBoxW(nullptr, text.c_str(), title_.c_str(), MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

bool Ui::YesNo(const std::wstring& text, HWND owner) const {
  if (silent_) return true;
  return MessageBoxW(owner, text.c_str(), title_.c_str(), MB_YESNO | MB_ICONQUESTION | MB_SETFOREGROUND) == IDYES;
}

bool Ui::AskPath(std::wstring* path) const {
  PathState s{this, path, config_.extractPathTitle.empty() ? title_ : Widen(config_.extractPathTitle),
              Text(config_.extractPathText, text::kPathPrompt),
              config_.extractPathWidth > 0 ? config_.extractPathWidth : kDefaultPathWidth};
  return DialogBoxParamW(Instance(), MAKEINTRESOURCEW(IDD_PATH), nullptr, PathProc, reinterpret_cast<LPARAM>(&s)) ==
         IDOK;
}

sfxcore::Result Ui::Extract(sfxcore::Archive& archive, sfxcore::Output& out) const {
  if (silent_ || config_.guiMode == 2) {
    sfxcore::Progress quiet;
    return archive.Extract(out, quiet, nullptr);
  }
  ExtractState s;
  s.ui = this;
  s.archive = &archive;
  s.out = &out;
  INT_PTR shown = DialogBoxParamW(Instance(), MAKEINTRESOURCEW(IDD_PROGRESS), nullptr, ProgressProc,
                                  reinterpret_cast<LPARAM>(&s));
  if (s.thread) {
    // The window can only close early if it failed; then stop the work.
    if (!s.finished.load()) {
      s.progress.Cancel();
      s.progress.Resume();
    }
    WaitForSingleObject(s.thread, INFINITE);
    CloseHandle(s.thread);
  } else if (shown == -1) {
    // No window could be made: extract without one.
    return archive.Extract(out, s.progress, nullptr);
  }
  if (s.bigIcon) DestroyIcon(s.bigIcon);
  if (s.smallIcon) DestroyIcon(s.smallIcon);
  return s.result;
}

}  // namespace sfx
