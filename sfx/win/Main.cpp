// The installer's entry point: finds the configuration block and the archive
// that follow this program's own image.
#include <windows.h>

namespace {

constexpr char kStartMarker[] = ";!@Install@!UTF-8!";
constexpr char kEndMarker[] = ";!@InstallEnd@!";
constexpr unsigned char k7zSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr DWORD kSearchWindow = 1u << 20;

bool ReadAt(HANDLE file, ULONGLONG offset, void* buffer, DWORD size, DWORD* got) {
  LARGE_INTEGER pos;
  pos.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, pos, nullptr, FILE_BEGIN) && ReadFile(file, buffer, size, got, nullptr);
}

// End of the PE image: the furthest raw byte of any section.
bool ImageEnd(HANDLE file, ULONGLONG* end) {
  IMAGE_DOS_HEADER dos;
  DWORD got = 0;
  if (!ReadAt(file, 0, &dos, sizeof dos, &got) || got != sizeof dos || dos.e_magic != IMAGE_DOS_SIGNATURE)
    return false;
  IMAGE_NT_HEADERS64 nt;
  if (!ReadAt(file, static_cast<ULONG>(dos.e_lfanew), &nt, sizeof nt, &got) || got != sizeof nt ||
      nt.Signature != IMAGE_NT_SIGNATURE)
    return false;
  ULONGLONG sections = static_cast<ULONG>(dos.e_lfanew) + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                       nt.FileHeader.SizeOfOptionalHeader;
  ULONGLONG furthest = 0;
  for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER sh;
    if (!ReadAt(file, sections + i * sizeof sh, &sh, sizeof sh, &got) || got != sizeof sh) return false;
    ULONGLONG e = static_cast<ULONGLONG>(sh.PointerToRawData) + sh.SizeOfRawData;
    if (e > furthest) furthest = e;
  }
  *end = furthest;
  return true;
}

long Find(const char* hay, DWORD hayLen, const char* needle, DWORD from) {
  DWORD n = lstrlenA(needle);
  for (DWORD i = from; i + n <= hayLen; ++i)
    if (RtlEqualMemory(hay + i, needle, n)) return static_cast<long>(i);
  return -1;
}

// Returns the archive's offset in the file, or 0 when there is none.
ULONGLONG LocateArchive(HANDLE file) {
  ULONGLONG end = 0;
  if (!ImageEnd(file, &end)) return 0;
  char* window = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, kSearchWindow + 64));
  if (!window) return 0;
  DWORD got = 0;
  ULONGLONG archive = 0;
  if (ReadAt(file, end, window, kSearchWindow + 64, &got)) {
    long start = Find(window, got, kStartMarker, 0);
    long at = 0;
    if (start >= 0) {
      long stop = Find(window, got, kEndMarker, static_cast<DWORD>(start));
      at = stop < 0 ? -1 : stop + static_cast<long>(sizeof kEndMarker - 1);
    }
    if (at >= 0 && static_cast<DWORD>(at) + sizeof k7zSignature <= got &&
        RtlEqualMemory(window + at, k7zSignature, sizeof k7zSignature))
      archive = end + static_cast<ULONGLONG>(at);
  }
  HeapFree(GetProcessHeap(), 0, window);
  return archive;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t self[MAX_PATH * 4];
  DWORD len = GetModuleFileNameW(nullptr, self, ARRAYSIZE(self));
  if (len == 0 || len >= ARRAYSIZE(self)) return 2;
  HANDLE file = CreateFileW(self, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  ULONGLONG archive = LocateArchive(file);
  CloseHandle(file);
  return archive ? 0 : 2;
}
