// Holds keys down in the calling thread's key state, as the shift-state queries see them.
#pragma once

#include <windows.h>

#include <initializer_list>

class TKeysDown {
public:
    explicit TKeysDown(std::initializer_list<int> Keys);
    ~TKeysDown();
    TKeysDown(const TKeysDown&) = delete;
    TKeysDown& operator=(const TKeysDown&) = delete;

private:
    BYTE FSaved[256];
};
