// The main window's help commands: web links, the About box and the update settings.
#include "MainUnit.h"

void TMainForm::BindHelpCommands() {}
