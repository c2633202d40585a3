// The boxes the main window's commands show when they cannot do what was asked: one caption, one
// wording for each reason, owned by the main window.
#pragma once

#include "MainUnit.h"

#include <string>

// A "Sorry" box with Text and an OK button. A fixed text takes no memory to show when memory is short.
inline void SaySorry(TMainForm& Form, const char* Text)
{
    ModalMessageBox(Form.Handle(), Text, "Sorry", MB_OK);
}
inline void SaySorry(TMainForm& Form, const std::string& Text)
{
    SaySorry(Form, Text.c_str());
}

// The command needs an active image window and there is none.
inline void SayNoImage(TMainForm& Form)
{
    SaySorry(Form, "You must have an image open first.");
}

// The command ran out of memory before it changed anything; Text says which command.
inline void SayNoMemory(TMainForm& Form, const std::string& Text)
{
    SaySorry(Form, Text);
}
inline void SayNoMemory(TMainForm& Form, const char* Text)
{
    SaySorry(Form, Text);
}
