// Where a benchmark program finds what the build made for it.
#pragma once

#include <windows.h>

#include <string>

// The build's folder of test plug-ins, for a program in a folder two levels below the build's.
inline std::string TestPluginFolder()
{
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir(exe);
    dir.resize(dir.find_last_of('\\') + 1);
    return dir + "..\\..\\testplugins";
}
