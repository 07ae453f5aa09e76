// A program that imports GetTickCount64 as one built for Vista would: the import check must
// refuse it (win32_imports_planted).
#include <windows.h>

extern "C" __declspec(dllimport) ULONGLONG WINAPI GetTickCount64();

int main() {
    return GetTickCount64() == 0 ? 1 : 0;
}
