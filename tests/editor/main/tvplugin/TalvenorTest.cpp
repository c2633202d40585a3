// A minimal filter plug-in of the maker's category: it answers every selector with success.
// Each load appends "1" or "0" to the environment variable ORV_VCL_LOAD_ERRORMODES: whether the
// loading process had critical-error boxes switched off at that moment.
#include <windows.h>

#include <cstdint>
#include <string>

extern "C" __declspec(dllexport) void PluginMain(int16_t /*selector*/, void* /*block*/, intptr_t* /*data*/,
                                                 int16_t* result)
{
    if (result)
        *result = 0;
}

BOOL WINAPI DllMain(HINSTANCE /*Instance*/, DWORD Reason, LPVOID /*Reserved*/)
{
    if (Reason == DLL_PROCESS_ATTACH) {
        const UINT mode = SetErrorMode(0);
        SetErrorMode(mode);
        char seen[256] = {};
        const DWORD n = GetEnvironmentVariableA("ORV_VCL_LOAD_ERRORMODES", seen, sizeof seen);
        std::string modes = n < sizeof seen ? std::string(seen, n) : std::string();
        modes += (mode & SEM_FAILCRITICALERRORS) ? '1' : '0';
        SetEnvironmentVariableA("ORV_VCL_LOAD_ERRORMODES", modes.c_str());
    }
    return TRUE;
}
