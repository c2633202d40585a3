/*
 * Copies the thread's 256-byte key table, sets the high bit of each given key, and puts the saved
 * table back when destroyed.
 */
#include "KeysDown.h"

#include <algorithm>
#include <iterator>

TKeysDown::TKeysDown(std::initializer_list<int> Keys)
{
    GetKeyboardState(FSaved);
    BYTE state[256];
    std::copy(std::begin(FSaved), std::end(FSaved), state);
    for (int k : Keys)
        state[k] = 0x80;
    SetKeyboardState(state);
}

TKeysDown::~TKeysDown()
{
    SetKeyboardState(FSaved);
}
