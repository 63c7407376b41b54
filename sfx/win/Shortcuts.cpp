#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include "Actions.h"
#include "CommandLine.h"
#include "Texts.h"
#include "WinUtil.h"

namespace sfx {

namespace {

int FolderId(char place, bool allUsers) {
  switch (place) {
    case 'D': return allUsers ? CSIDL_COMMON_DESKTOPDIRECTORY : CSIDL_DESKTOPDIRECTORY;
    case 'S': return allUsers ? CSIDL_COMMON_STARTMENU : CSIDL_STARTMENU;
    case 'P': return allUsers ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS;
    case 'T': return allUsers ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP;
  }
  return -1;
}

std::wstring BaseName(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos && dot > 0) name.resize(dot);
  return name;
}

struct Link {
  std::wstring target, args, desc, workDir, icon;
};

HRESULT SaveLink(const Link& link, const std::wstring& file) {
  IShellLinkW* shell = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shell));
  if (FAILED(hr)) return hr;
  shell->SetPath(link.target.c_str());
  if (!link.args.empty()) shell->SetArguments(link.args.c_str());
  if (!link.desc.empty()) shell->SetDescription(link.desc.c_str());
  shell->SetWorkingDirectory(link.workDir.c_str());
  if (!link.icon.empty()) shell->SetIconLocation(link.icon.c_str(), 0);
  IPersistFile* persist = nullptr;
  hr = shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
  if (SUCCEEDED(hr)) {
    hr = persist->Save(file.c_str(), TRUE);
    persist->Release();
  }
  shell->Release();
  return hr;
}

// Makes the shortcut under one place; *where receives the .lnk's path.
bool MakeAt(int folderId, const std::wstring& subDir, const std::wstring& name, const Link& link,
            std::wstring* where, DWORD* error) {
  wchar_t base[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, folderId | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, base))) {
    *error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  std::wstring dir = subDir.empty() ? std::wstring(base) : FullPath(subDir, base);
  *where = dir;
  *where += L'\\';
  *where += name;
  *where += L".lnk";
  if (!MakeFolderTree(dir)) {
    *error = GetLastError();
    return false;
  }
  HRESULT hr = SaveLink(link, *where);
  if (FAILED(hr)) {
    *error = HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : static_cast<DWORD>(hr);
    return false;
  }
  return true;
}

// A shortcut's target and arguments are a command line too, kept apart by
// the link: <target> <arguments>. The values stay one argument each, and one
// that would be read as syntax or split the line refuses the shortcut.
ActionError Arguments(const sfxcore::Shortcut& s, const std::wstring& target, const std::wstring& installDir,
                      std::wstring* args) {
  std::string expanded, refused;
  const sfxcore::Reader reader = sfxcore::ReaderOf(Narrow(target));
  if (!sfxcore::ExpandArguments(s.cmdLine, reader, LookupEnvironment, nullptr, Narrow(installDir), ValueAnsiSplits,
                                &expanded, &refused))
    return RefusedValue(s.cmdLine, refused);
  *args = Widen(expanded);
  return CheckProgramPath(target, reader);
}

std::wstring Target(const sfxcore::Shortcut& s, const std::wstring& installDir) {
  return FullPath(Expand(s.srcFile, &installDir), installDir);
}

}  // namespace

ActionError CheckShortcuts(const sfxcore::Config& config, const std::wstring& installDir) {
  std::wstring args;
  for (const sfxcore::Shortcut& s : config.shortcuts) {
    if (s.place == 0 || s.srcFile.empty()) continue;
    ActionError e = Arguments(s, Target(s, installDir), installDir, &args);
    if (e.exitCode) return e;
  }
  return ActionError();
}

ActionError MakeShortcuts(const sfxcore::Config& config, const std::wstring& installDir) {
  bool com = false;
  ActionError result;
  for (const sfxcore::Shortcut& s : config.shortcuts) {
    if (s.place == 0 || s.srcFile.empty()) continue;
    if (!com) {
      CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
      com = true;
    }
    Link link;
    link.target = Target(s, installDir);
    result = Arguments(s, link.target, installDir, &link.args);
    if (result.exitCode) break;
    link.desc = Widen(s.desc);
    std::wstring work = Expand(s.workDir, &installDir);
    link.workDir = work.empty() ? ParentOf(link.target) : FullPath(work, installDir);
    std::wstring icon = Expand(s.icon, &installDir);
    if (!icon.empty()) link.icon = FullPath(icon, installDir);
    std::wstring name = s.name.empty() ? BaseName(link.target) : Widen(s.name);
    std::wstring subDir = Expand(s.destSubDir, &installDir);
    std::wstring where;
    DWORD error = 0;
    bool ok = false;
    if (!s.currentUser) ok = MakeAt(FolderId(s.place, true), subDir, name, link, &where, &error);
    // All users' folders need administrator rights; fall back to the current user's.
    if (!ok) ok = MakeAt(FolderId(s.place, false), subDir, name, link, &where, &error);
    if (!ok) {
      result.exitCode = sfxcore::kWriteFailed;
      result.message = WithSystemMessage(text::Get(text::kCannotLink) + where, error);
      break;
    }
  }
  return result;
}

}  // namespace sfx
