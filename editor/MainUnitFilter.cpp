// The main window's filter commands: plug-in items, Last Filter and the host's events.
#include "MainUnit.h"

void TMainForm::FilterItemClick(TObject* /*Sender*/) {}

void TMainForm::AboutFilterClick(TObject* /*Sender*/) {}

void TMainForm::BindFilterCommands() {}
