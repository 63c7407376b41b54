// Test helper, run under wine: starts a program with the rest of its own
// command line, as given, and ends when that program and every process it
// started have ended (all of them are in one job), with the program's exit
// code. What an installer leaves running after it ends has then done its work.
//
//   module-test-waitall.exe PROGRAM [ARGS...]
//
// Exit code 255 (and a line on stderr) when the program could not be run.
#include <windows.h>

#include <cstdio>

namespace {

// The command line after this program's own name.
wchar_t* Rest(wchar_t* line) {
  if (*line == L'"') {
    for (++line; *line && *line != L'"'; ++line) {
    }
    if (*line) ++line;
  } else {
    while (*line && *line != L' ' && *line != L'\t') ++line;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

int Fail(const char* what) {
  std::fprintf(stderr, "module-test-waitall: %s failed (error %lu)\n", what, GetLastError());
  return 255;
}

}  // namespace

int wmain() {
  wchar_t* command = Rest(GetCommandLineW());
  if (!*command) return Fail("no program given:");
  // The prefix's desktop process starts with its first window and stays:
  // made here, outside the job, it is never waited for.
  GetDesktopWindow();
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  if (!job || !port) return Fail("CreateJobObject");
  JOBOBJECT_ASSOCIATE_COMPLETION_PORT link = {job, port};
  if (!SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &link, sizeof link))
    return Fail("SetInformationJobObject");
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // Suspended until it is in the job, so nothing it starts can get out.
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi))
    return Fail("CreateProcess");
  if (!AssignProcessToJobObject(job, pi.hProcess)) {
    TerminateProcess(pi.hProcess, 255);
    return Fail("AssignProcessToJobObject");
  }
  ResumeThread(pi.hThread);
  for (;;) {
    DWORD message = 0;
    ULONG_PTR key = 0;
    OVERLAPPED* data = nullptr;
    if (!GetQueuedCompletionStatus(port, &message, &key, &data, 100000)) return Fail("waiting for the job's end");
    if (message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) break;
  }
  DWORD code = 255;
  GetExitCodeProcess(pi.hProcess, &code);
  return static_cast<int>(code);
}
