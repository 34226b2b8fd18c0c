// Holds a file open as a program that only reads it would: read access,
// shared for reading only (what .NET's File.OpenRead does).
//
// Usage: hold_file.exe FILE RELEASE
//
// Prints "held" once the file is open, or "error N" and exits with 1 when it
// cannot be opened; closes it and exits with 0 once the file RELEASE exists.

#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fputs("usage: hold_file.exe FILE RELEASE\n", stderr);
    return 2;
  }
  const HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("error %lu\n", GetLastError());
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  while (GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES) {
    Sleep(20);
  }
  CloseHandle(file);
  return 0;
}
