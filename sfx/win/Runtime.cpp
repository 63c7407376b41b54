// Keeps libstdc++'s exception machinery out of the module: allocation goes
// to the process heap, and the library's few error paths end the process
// (they are unreachable in a correct program; out of memory is the one real case).
#include <windows.h>

#include <cstddef>
#include <new>

namespace sfx {
[[noreturn]] void OutOfMemory();  // Main.cpp: the box (unless silent), exit code 2
}

namespace {
[[noreturn]] void Fatal() {
  // Out of memory or a broken invariant: a box unless the run is silent (-y), then exit code 2.
  sfx::OutOfMemory();
}
void* Allocate(std::size_t n) {
  void* p = HeapAlloc(GetProcessHeap(), 0, n ? n : 1);
  if (!p) Fatal();
  return p;
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return HeapAlloc(GetProcessHeap(), 0, n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return HeapAlloc(GetProcessHeap(), 0, n ? n : 1); }
void operator delete(void* p) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }
void operator delete[](void* p) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }
void operator delete(void* p, std::size_t) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }
void operator delete[](void* p, std::size_t) noexcept { if (p) HeapFree(GetProcessHeap(), 0, p); }

namespace std {
void __throw_bad_alloc() { Fatal(); }
void __throw_bad_array_new_length() { Fatal(); }
void __throw_length_error(const char*) { Fatal(); }
void __throw_logic_error(const char*) { Fatal(); }
void __throw_out_of_range(const char*) { Fatal(); }
void __throw_out_of_range_fmt(const char*, ...) { Fatal(); }
void __throw_invalid_argument(const char*) { Fatal(); }
void __throw_bad_function_call() { Fatal(); }
}  // namespace std

extern "C" void __cxa_pure_virtual() { Fatal(); }

// The process starts here rather than in the C runtime's start-up code (its
// argument parsing, pseudo-relocation, TLS and error-report pieces cost
// about 9 KiB). No static constructor runs (the build refuses a module that
// has one): wWinMain starts with what must be set up.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show);

extern "C" [[noreturn]] void ModuleEntry() {
  STARTUPINFOW si;
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  int show = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWDEFAULT;
  ExitProcess(static_cast<UINT>(wWinMain(GetModuleHandleW(nullptr), nullptr, GetCommandLineW(), show)));
}

// DLLs that system DLLs load on their own come from System32 too (Windows
// 10 1607 and later read DependentLoadFlags; older ones ignore it). The
// image's load configuration entry points here (sfx/tools/SetLoadConfig)
// and takes its size from the Size field, which must reach past the flags.
constexpr IMAGE_LOAD_CONFIG_DIRECTORY64 LoadConfig() {
  IMAGE_LOAD_CONFIG_DIRECTORY64 c = {};
  c.Size = sizeof c;
  c.Reserved1 = LOAD_LIBRARY_SEARCH_SYSTEM32;  // DependentLoadFlags
  return c;
}
extern "C" __attribute__((used)) const IMAGE_LOAD_CONFIG_DIRECTORY64 _load_config_used = LoadConfig();

// Static destructors need not run: the process ends through ExitProcess.
extern "C" int atexit(void (*)(void)) { return 0; }
