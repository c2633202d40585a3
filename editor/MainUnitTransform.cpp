// The main window's resize, rotate and flip commands.
#include "MainUnit.h"

void TMainForm::BindTransformCommands() {}
