#include "Ui.h"

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>

#include "Layout.h"
#include "Log.h"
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

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

// Newer user32 calls, looked up at run time: Windows 7 and 8 lack them.
typedef UINT(WINAPI* GetDpiForWindowFn)(HWND);
typedef BOOL(WINAPI* SystemParametersInfoForDpiFn)(UINT, UINT, PVOID, UINT, UINT);
typedef BOOL(WINAPI* AdjustWindowRectExForDpiFn)(LPRECT, DWORD, BOOL, DWORD, UINT);
typedef BOOL(WINAPI* SetDialogDpiChangeBehaviorFn)(HWND, int, int);

FARPROC User32(const char* name) { return GetProcAddress(GetModuleHandleW(L"user32.dll"), name); }

int SystemDpi() {
  HDC dc = GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

int DpiOf(HWND wnd) {
  if (auto get = reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(User32("GetDpiForWindow"))))
    if (UINT dpi = get(wnd)) return static_cast<int>(dpi);
  return SystemDpi();
}

int CALLBACK NoteFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// The first of `faces` (ScriptFonts' list) installed here replaces the
// message font's face: Japanese in a Japanese font, not in the Chinese forms
// font linking may pick on another system. Unchanged where none is.
void UseScriptFont(LOGFONTW* font, const char* faces) {
  if (!*faces) return;
  HDC dc = GetDC(nullptr);
  for (const char* face = faces; *face;) {
    const char* end = face;
    while (*end && *end != ',') ++end;
    LOGFONTW wanted = {};
    wanted.lfCharSet = DEFAULT_CHARSET;
    // One short of the field, so the face keeps its NUL; a longer one fails and is skipped.
    if (MultiByteToWideChar(CP_UTF8, 0, face, static_cast<int>(end - face), wanted.lfFaceName, LF_FACESIZE - 1) >
        0) {
      bool found = false;
      EnumFontFamiliesExW(dc, &wanted, NoteFound, reinterpret_cast<LPARAM>(&found), 0);
      if (found) {
        std::memcpy(font->lfFaceName, wanted.lfFaceName, sizeof wanted.lfFaceName);
        font->lfCharSet = DEFAULT_CHARSET;
        break;
      }
    }
    face = *end ? end + 1 : end;
  }
  ReleaseDC(nullptr, dc);
}

// The system's message font at `dpi`, in the UI font of the texts' script
// where that matters; the message font carries Windows' font linking for
// the rest. Null: keep the template's.
HFONT MessageFont(int dpi) {
  NONCLIENTMETRICSW m = {};
  m.cbSize = sizeof m;
  auto forDpi = reinterpret_cast<SystemParametersInfoForDpiFn>(
      reinterpret_cast<void*>(User32("SystemParametersInfoForDpi")));
  if (forDpi) {
    if (!forDpi(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0, static_cast<UINT>(dpi))) return nullptr;
  } else {
    // At the system DPI, which a Windows 8.1 monitor may not share.
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) return nullptr;
    m.lfMessageFont.lfHeight = MulDiv(m.lfMessageFont.lfHeight, dpi, SystemDpi());
  }
  UseScriptFont(&m.lfMessageFont, text::ScriptFonts());
  return CreateFontIndirectW(&m.lfMessageFont);
}

// The font a window's controls use, at the DPI of the window's monitor.
struct Look {
  int dpi = 96;
  HFONT font = nullptr;  // ours; null: the template's
  ~Look() {
    if (font) DeleteObject(font);
  }
};

BOOL CALLBACK SetFontOn(HWND child, LPARAM font) {
  SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(font), TRUE);
  return TRUE;
}

void ApplyLookAt(HWND dlg, Look* look, int dpi) {
  look->dpi = dpi;
  HFONT font = MessageFont(dpi);
  if (!font) return;
  SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  EnumChildWindows(dlg, SetFontOn, reinterpret_cast<LPARAM>(font));
  if (look->font) DeleteObject(look->font);
  look->font = font;
}

// The dialog manager's own rescaling would fight our layout on a DPI change.
void TakeOverDpiChanges(HWND dlg) {
  auto set = reinterpret_cast<SetDialogDpiChangeBehaviorFn>(
      reinterpret_cast<void*>(User32("SetDialogDpiChangeBehavior")));
  if (set) set(dlg, 1, 1);  // DDC_DISABLE_ALL
}

HFONT FontOf(HWND wnd) { return reinterpret_cast<HFONT>(SendMessageW(wnd, WM_GETFONT, 0, 0)); }

layout::Font MeasureFont(HWND dlg, int dpi) {
  HDC dc = GetDC(dlg);
  HGDIOBJ old = SelectObject(dc, FontOf(dlg));
  TEXTMETRICW tm;
  SIZE size = {0, 0};
  GetTextMetricsW(dc, &tm);
  // A-Z a-z as Windows measures dialog base units; made here, not stored in the module.
  wchar_t letters[52];
  for (int i = 0; i < 26; ++i) letters[i] = static_cast<wchar_t>(L'A' + i), letters[26 + i] = static_cast<wchar_t>(L'a' + i);
  GetTextExtentPoint32W(dc, letters, 52, &size);
  SelectObject(dc, old);
  ReleaseDC(dlg, dc);
  return layout::Font{dpi, (size.cx / 26 + 1) / 2, static_cast<int>(tm.tmHeight)};
}

// The pixels `text` needs in `control`'s font: wrapped at `width`, or on one line (width 0).
SIZE TextSize(HWND control, const std::wstring& text, int width) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, FontOf(control));
  RECT r = {0, 0, width, 0};
  DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &r,
            DT_CALCRECT | DT_NOPREFIX | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

int ControlTextWidth(HWND dlg, int id) {
  HWND control = GetDlgItem(dlg, id);
  int n = GetWindowTextLengthW(control);
  std::wstring s(static_cast<size_t>(n) + 1, L'\0');
  s.resize(static_cast<size_t>(GetWindowTextW(control, s.data(), n + 1)));
  return static_cast<int>(TextSize(control, s, 0).cx);
}

// A static control's text wrapped at a width (for layout::Measure).
struct Wrapped {
  HWND control;
  const std::wstring* text;
  static int Height(void* context, int width) {
    auto* w = static_cast<Wrapped*>(context);
    return static_cast<int>(TextSize(w->control, *w->text, width).cy);
  }
};

void Place(HWND dlg, int id, const layout::Box& b) {
  HWND control = GetDlgItem(dlg, id);
  ShowWindow(control, b.shown ? SW_SHOW : SW_HIDE);
  if (b.shown) SetWindowPos(control, nullptr, b.x, b.y, b.w, b.h, SWP_NOZORDER | SWP_NOACTIVATE);
}

RECT Frame(HWND dlg, int dpi) {
  RECT r = {0, 0, 0, 0};
  auto style = static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_STYLE));
  auto ex = static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_EXSTYLE));
  auto forDpi = reinterpret_cast<AdjustWindowRectExForDpiFn>(
      reinterpret_cast<void*>(User32("AdjustWindowRectExForDpi")));
  if (!forDpi || !forDpi(&r, style, FALSE, ex, static_cast<UINT>(dpi))) AdjustWindowRectEx(&r, style, FALSE, ex);
  return r;  // left and top negative: the frame around a client area at 0,0
}

int FrameWidth(HWND dlg, int dpi) {
  RECT r = Frame(dlg, dpi);
  return r.right - r.left;
}

// Sizes the window around a client area; centred on its monitor, or at the
// place Windows proposes after a DPI change.
void SizeWindow(HWND dlg, int dpi, int clientW, int clientH, const RECT* proposed) {
  RECT f = Frame(dlg, dpi);
  int width = clientW + (f.right - f.left), height = clientH + (f.bottom - f.top);
  int x, y;
  if (proposed) {
    x = proposed->left;
    y = proposed->top;
  } else {
    MONITORINFO mi = {sizeof mi, {}, {}, 0};
    GetMonitorInfoW(MonitorFromWindow(dlg, MONITOR_DEFAULTTOPRIMARY), &mi);
    const RECT& w = mi.rcWork;
    x = w.left + (w.right - w.left - width) / 2;
    y = w.top + (w.bottom - w.top - height) / 2;
  }
  SetWindowPos(dlg, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------
// The path dialog.

struct PathState {
  const Ui* ui;
  std::wstring* path;
  std::wstring title, prompt;
  int width;
  Look look;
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
  std::wstring title = text::Get(text::kBrowseTitle);
  bi.lpszTitle = title.c_str();
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  bi.lpfn = BrowseCallback;
  bi.lParam = reinterpret_cast<LPARAM>(current.c_str());
  PIDLIST_ABSOLUTE pidl = SHBrowseForFolderW(&bi);
  if (!pidl) return;
  wchar_t chosen[MAX_PATH];
  if (SHGetPathFromIDListW(pidl, chosen)) SetDlgItemTextW(dlg, IDC_PATH, chosen);
  CoTaskMemFree(pidl);
}

void LayoutPath(HWND dlg, PathState* s, const RECT* proposed) {
  Wrapped prompt{GetDlgItem(dlg, IDC_PROMPT), &s->prompt};
  layout::PathInput in{MeasureFont(dlg, s->look.dpi), s->width, FrameWidth(dlg, s->look.dpi),
                       ControlTextWidth(dlg, IDOK), ControlTextWidth(dlg, IDCANCEL), {Wrapped::Height, &prompt}};
  layout::PathLayout l = layout::LayoutPath(in);
  Place(dlg, IDC_PROMPT, l.prompt);
  Place(dlg, IDC_PATH, l.edit);
  Place(dlg, IDC_BROWSE, l.browse);
  Place(dlg, IDOK, l.ok);
  Place(dlg, IDCANCEL, l.cancel);
  SizeWindow(dlg, s->look.dpi, l.clientW, l.clientH, proposed);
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
      SetDlgItemTextW(dlg, IDOK, text::Get(text::kOk).c_str());
      SetDlgItemTextW(dlg, IDCANCEL, text::Get(text::kCancel).c_str());
      SendDlgItemMessageW(dlg, IDC_PATH, EM_SETLIMITTEXT, 32000, 0);
      TakeOverDpiChanges(dlg);
      ApplyLookAt(dlg, &s->look, DpiOf(dlg));
      LayoutPath(dlg, s, nullptr);
      return TRUE;
    case WM_DPICHANGED:
      if (!s) break;
      ApplyLookAt(dlg, &s->look, HIWORD(wp));
      LayoutPath(dlg, s, reinterpret_cast<const RECT*>(lp));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDC_BROWSE:
          Browse(dlg);
          return TRUE;
        case IDOK: {
          std::wstring chosen = Trimmed(WindowText(GetDlgItem(dlg, IDC_PATH)));
          if (chosen.empty()) {
            MessageBoxW(dlg, text::Get(text::kEmptyPath).c_str(), s->title.c_str(), MB_OK | MB_ICONWARNING);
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
  std::wstring caption, prompt;
  Look look;
  HFONT bold = nullptr;
  HICON bigIcon = nullptr, smallIcon = nullptr;
};

// The core's second decoding thread, where the machine has a second core.
class Win32Threads final : public sfxcore::Threads {
  struct Job {
    void (*fn)(void*);
    void* arg;
    HANDLE thread;
  };
  static DWORD WINAPI Run(void* p) {
    auto* job = static_cast<Job*>(p);
    job->fn(job->arg);
    return 0;
  }

 public:
  void* Start(void (*fn)(void*), void* arg) override {
    Job* job = new Job{fn, arg, nullptr};
    job->thread = CreateThread(nullptr, 0, Run, job, 0, nullptr);
    if (job->thread) return job;
    delete job;
    return nullptr;
  }
  void Join(void* handle) override { Wait(handle, INFINITE); }
  bool Wait(void* handle, unsigned milliseconds) override {
    auto* job = static_cast<Job*>(handle);
    if (WaitForSingleObject(job->thread, milliseconds) == WAIT_TIMEOUT) return false;
    CloseHandle(job->thread);
    delete job;
    return true;
  }
};

sfxcore::Result ExtractOn(sfxcore::Archive& archive, sfxcore::Output& out, sfxcore::Progress& progress) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  if (si.dwNumberOfProcessors < 2) return archive.Extract(out, progress, nullptr);
  Win32Threads threads;
  return archive.Extract(out, progress, &threads);
}

DWORD WINAPI ExtractThread(void* p) {
  auto* s = static_cast<ExtractState*>(p);
  s->result = ExtractOn(*s->archive, *s->out, s->progress);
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
    const bool right = flags & sfxcore::kGuiFlagPercentRight;
    std::wstring caption = right ? s->caption : number;
    caption += L' ';
    caption += right ? std::wstring_view(number) : std::wstring_view(s->caption);
    SetWindowTextW(s->dlg, caption.c_str());
  }
  if (flags & sfxcore::kGuiFlagPercentUnderBar) SetDlgItemTextW(s->dlg, IDC_PERCENT, number);
}

// The percentage under the bar in bold, from the window's current font.
void MakeBold(HWND dlg, ExtractState* s) {
  const std::uint32_t flags = s->ui->config().guiFlags;
  if (!(flags & sfxcore::kGuiFlagPercentUnderBar) || !(flags & sfxcore::kGuiFlagBoldPercent)) return;
  LOGFONTW lf;
  if (!GetObjectW(FontOf(dlg), sizeof lf, &lf)) return;
  lf.lfWeight = FW_BOLD;
  HFONT bold = CreateFontIndirectW(&lf);
  if (!bold) return;
  SendDlgItemMessageW(dlg, IDC_PERCENT, WM_SETFONT, reinterpret_cast<WPARAM>(bold), TRUE);
  if (s->bold) DeleteObject(s->bold);
  s->bold = bold;
}

// The installer's own icon at the window's DPI, in the window and its caption.
void LoadIcons(HWND dlg, ExtractState* s) {
  if (!(s->ui->config().guiFlags & sfxcore::kGuiFlagOwnIcon)) return;
  int big = layout::Scale(32, s->look.dpi), small = layout::Scale(16, s->look.dpi);
  HICON b = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(IDI_MODULE), IMAGE_ICON, big, big, 0));
  HICON m = static_cast<HICON>(LoadImageW(Instance(), MAKEINTRESOURCEW(IDI_MODULE), IMAGE_ICON, small, small, 0));
  SendDlgItemMessageW(dlg, IDC_LOGO, STM_SETICON, reinterpret_cast<WPARAM>(b), 0);
  SendMessageW(dlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(b));
  SendMessageW(dlg, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m));
  if (s->bigIcon) DestroyIcon(s->bigIcon);
  if (s->smallIcon) DestroyIcon(s->smallIcon);
  s->bigIcon = b;
  s->smallIcon = m;
}

void LayoutProgress(HWND dlg, ExtractState* s, const RECT* proposed) {
  const sfxcore::Config& c = s->ui->config();
  Wrapped text{GetDlgItem(dlg, IDC_TEXT), &s->prompt};
  layout::ProgressInput in{MeasureFont(dlg, s->look.dpi),
                           c.extractDialogWidth > 0 ? c.extractDialogWidth : kDefaultProgressWidth,
                           FrameWidth(dlg, s->look.dpi),
                           c.guiFlags & sfxcore::kGuiFlagOwnIcon ? layout::Scale(32, s->look.dpi) : 0,
                           c.guiMode == sfxcore::kGuiModeDisplay,
                           (c.guiFlags & sfxcore::kGuiFlagPercentUnderBar) != 0,
                           ControlTextWidth(dlg, IDCANCEL),
                           {Wrapped::Height, &text}};
  layout::ProgressLayout l = layout::LayoutProgress(in);
  Place(dlg, IDC_LOGO, l.logo);
  Place(dlg, IDC_TEXT, l.text);
  Place(dlg, IDC_FILE, l.file);
  Place(dlg, IDC_BAR, l.bar);
  Place(dlg, IDC_PERCENT, l.percent);
  Place(dlg, IDCANCEL, l.cancel);
  SizeWindow(dlg, s->look.dpi, l.clientW, l.clientH, proposed);
}

// Font, icons and layout for the window's DPI; again on every DPI change.
void FitProgress(HWND dlg, ExtractState* s, int dpi, const RECT* proposed) {
  ApplyLookAt(dlg, &s->look, dpi);
  MakeBold(dlg, s);
  LoadIcons(dlg, s);
  LayoutProgress(dlg, s, proposed);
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
      s->caption = c.extractTitle.empty() ? s->ui->title() : Widen(c.extractTitle);
      SetWindowTextW(dlg, s->caption.c_str());
      s->prompt = text::Or(c.extractDialogText, text::kExtracting);
      SetDlgItemTextW(dlg, IDC_TEXT, s->prompt.c_str());
      SetDlgItemTextW(dlg, IDCANCEL, text::Or(c.extractCancelText, text::kCancel).c_str());
      SendDlgItemMessageW(dlg, IDC_BAR, PBM_SETRANGE32, 0, 100);
      TakeOverDpiChanges(dlg);
      FitProgress(dlg, s, DpiOf(dlg), nullptr);
      ShowPercent(s);
      SetTimer(dlg, kTimer, 100, nullptr);
      s->thread = CreateThread(nullptr, 0, ExtractThread, s, 0, nullptr);
      if (!s->thread) {
        s->result = sfxcore::Result(sfxcore::Problem::CannotStartThread);
        EndDialog(dlg, 0);
      }
      return TRUE;
    }
    case WM_TIMER: {
      ShowPercent(s);
      std::string item;
      if (s->ui->config().guiMode == sfxcore::kGuiModeDisplay && s->progress.TakeItem(&item)) {
        std::wstring name = Widen(item);
        for (wchar_t& ch : name)
          if (ch == L'/') ch = L'\\';
        SetDlgItemTextW(dlg, IDC_FILE, name.c_str());
      }
      return TRUE;
    }
    case WM_DPICHANGED:
      if (!s) break;
      FitProgress(dlg, s, HIWORD(wp), reinterpret_cast<const RECT*>(lp));
      return TRUE;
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
      title_(config.title.empty() ? std::wstring(text::kDefaultTitle) : Widen(config.title)),
      errorTitle_(config.errorTitle.empty() ? title_ : Widen(config.errorTitle)) {}

void Ui::ApplyLook() const {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&icc);
  if (config_.guiFlags & sfxcore::kGuiFlagVisualStyles) return;
  // uxtheme is not a known DLL: load it from System32 only.
  HMODULE theme = LoadLibraryExW(L"uxtheme.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!theme) theme = LoadLibraryExW(SystemFile(L"uxtheme.dll").c_str(), nullptr, 0);
  if (!theme) return;
  auto set = reinterpret_cast<SetThemeAppPropertiesFn>(
      reinterpret_cast<void*>(GetProcAddress(theme, "SetThemeAppProperties")));
  if (set) set(0);
}

void Ui::Error(const std::wstring& text) const {
  LogLine(text);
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
              text::Or(config_.extractPathText, text::kPathPrompt),
              config_.extractPathWidth > 0 ? config_.extractPathWidth : kDefaultPathWidth, {}};
  return DialogBoxParamW(Instance(), MAKEINTRESOURCEW(IDD_PATH), nullptr, PathProc, reinterpret_cast<LPARAM>(&s)) ==
         IDOK;
}

sfxcore::Result Ui::Extract(sfxcore::Archive& archive, sfxcore::Output& out) const {
  if (silent_ || config_.guiMode == sfxcore::kGuiModeHidden) {
    sfxcore::Progress quiet;
    return ExtractOn(archive, out, quiet);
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
    return ExtractOn(archive, out, s.progress);
  }
  if (s.bigIcon) DestroyIcon(s.bigIcon);
  if (s.smallIcon) DestroyIcon(s.smallIcon);
  return s.result;
}

}  // namespace sfx
