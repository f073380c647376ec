// The import as the engineer gives it: the first channel of a source file
// into a channel of the record that is on, every question answered Yes.
#pragma once

#include <QListWidget>
#include <QString>

#include "core/modDialogs.h"
#include "datafiles/frmImport.h"

namespace importstep {

// Imports the first channel of `source` into the channel at row
// `destinationRow` of the window's list (0 for channel 1), which is on:
// "the sources differ in their settings" and "replace its data" answered Yes.
inline void ImportIntoChannelThatIsOn(const QString& source, int destinationRow) {
  dialogs::Script::PushText(source);
  dialogs::Script::Push(vbYes);  // the sources differ in their settings
  dialogs::Script::Push(vbYes);  // the channel is on: replace its data
  frmImport* w = frmImport::Show();
  w->Form_Load();
  w->lstSource->setCurrentRow(0);
  w->lstDestination->setCurrentRow(destinationRow);
  w->cmdOK_Click();
  frmImport::Unload();
}

}  // namespace importstep
