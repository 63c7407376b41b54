#pragma once
// The module's windows: message boxes, the path dialog and the progress
// window that runs the extraction on a worker thread.
#include <windows.h>

#include <string>

#include "WindowsAndSfxCore.h"

namespace sfx {

class Ui {
 public:
  Ui(const sfxcore::Config& config, bool silent);
  bool silent() const { return silent_; }
  const wchar_t* errorTitle() const { return errorTitle_.c_str(); }
  const std::wstring& title() const { return title_; }
  // Classic look unless flag 8 asks for visual styles; call before any window.
  void ApplyLook() const;
  void Error(const std::wstring& text) const;
  void Info(const std::wstring& text) const;
  bool YesNo(const std::wstring& text, HWND owner = nullptr) const;
  // The path dialog; `path` holds the proposal and receives the user's
  // choice (as typed, trimmed). False: cancelled.
  bool AskPath(std::wstring* path) const;
  // Extracts, showing the progress window unless silent or GUIMode 2.
  sfxcore::Result Extract(sfxcore::Archive& archive, sfxcore::Output& out) const;

  const sfxcore::Config& config() const { return config_; }

 private:
  const sfxcore::Config& config_;
  bool silent_;
  std::wstring title_, errorTitle_;
};

}  // namespace sfx
