// Test helper, run under wine: starts a program the way a standard user
// would (wine's own token is elevated; its linked token is the limited one),
// or with this process's token, inside a job, waits for it, and writes how
// many processes the job saw (it and everything it started).
//
//   module-test-limited.exe limited|full REPORT PROGRAM [ARGS...]
//
// Exits with PROGRAM's exit code; 250+ when the helper itself failed.
#include <windows.h>

#include <string>

namespace {

// Quoted by the C runtime's rules, so PROGRAM reads its arguments unchanged.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  line += L'"';
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
    } else {
      if (c == L'"') line.append(slashes + 1, L'\\');
      slashes = 0;
    }
    line += c;
  }
  line.append(slashes, L'\\');
  line += L'"';
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // The first window-system call in a fresh prefix starts wine's desktop
  // process as a child of the caller: let that be this helper, outside the job.
  GetDesktopWindow();
  if (argc < 4) return 250;
  bool limited = lstrcmpW(argv[1], L"limited") == 0;
  HANDLE own = nullptr, token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY, &own)) return 251;
  if (limited) {
    TOKEN_LINKED_TOKEN linked = {};
    DWORD size = 0;
    if (!GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size)) return 252;
    token = linked.LinkedToken;
  } else if (!DuplicateTokenEx(own, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &token)) {
    return 252;
  }
  std::wstring line;
  for (int i = 3; i < argc; ++i) {
    if (i > 3) line += L' ';
    AppendQuoted(line, argv[i]);
  }
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  STARTUPINFOW si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  if (!job || !CreateProcessAsUserW(token, argv[3], line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                                    nullptr, &si, &pi))
    return 253;
  // In the job before it runs, so everything it starts is counted too.
  if (!AssignProcessToJobObject(job, pi.hProcess)) {
    TerminateProcess(pi.hProcess, 254);
    return 254;
  }
  ResumeThread(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 255;
  GetExitCodeProcess(pi.hProcess, &code);
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
  if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr)) return 255;
  char report[64];
  int n = wsprintfA(report, "processes=%lu\r\n", info.TotalProcesses);
  HANDLE out = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  if (out == INVALID_HANDLE_VALUE || !WriteFile(out, report, static_cast<DWORD>(n), &written, nullptr)) return 255;
  CloseHandle(out);
  return static_cast<int>(code);
}
