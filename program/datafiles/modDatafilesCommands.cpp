/*
 * Connects the data-file procedures to the rest of the program in one pass at start. Menu and
 * toolbar command identifiers are bound to their handlers in the command registry, and the slots
 * of ServicesFromAbove are filled with procedures that the main window calls without going through
 * a command.
 */
#include "datafiles/modDatafilesCommands.h"

#include "core/modCommands.h"
#include "core/modHost.h"
#include "core/modServices.h"
#include "datafiles/frmImport.h"
#include "datafiles/frmViewFileProperty.h"
#include "datafiles/frmViewFiles.h"
#include "datafiles/modFileCommands.h"
#include "datafiles/modRecentFiles.h"
#include "datafiles/modSolidBlock.h"

void InstallDatafilesCommands() {
  SetBeforeCommand(FinishOpen);
  OnCommand(mnuFileOpen, mnuFileOpen_Click);
  OnCommand(mnuFileSave, mnuFileSave_Click);
  OnCommand(mnuFileImport, mnuFileImport_Click);
  OnCommand(mnuFileExport, mnuFileExport_Click);
  OnCommand(mnuFileCopy, mnuFileCopy_Click);
  // A click has already inverted the check mark.
  OnCommand(mnuFileFiles, ApplyFileFilesMark);
  OnCommand(mnuFileProperty, mnuFileProperty_Click);
  OnCommandIndex(mnuFileRecentFile, mnuFileRecentFile_Click);
  // The copy items of the views share the handler of File > Copy, so a change to that handler
  // reaches all of them.
  for (const CommandId copy : {mnuSignalCopy, mnuSpectrCopy, mnuSpectrumCopy, mnuTraectoriaCopy, mnuFormaCopy,
                               mnuDiagramaCopy, mnuSpectrFormsCopy})
    OnCommand(copy, mnuFileCopy_Click);

  OnCommand(mnuViewBlockFirst, mnuViewBlockFirst_Click);
  OnCommand(mnuViewBlockPrevious, mnuViewBlockPrevious_Click);
  OnCommand(mnuViewBlockNext, mnuViewBlockNext_Click);
  OnCommand(mnuViewBlockLast, mnuViewBlockLast_Click);
  OnCommand(mnuViewBlockMin, mnuViewBlockMin_Click);
  OnCommand(mnuViewBlockMinus, mnuViewBlockMinus_Click);
  OnCommand(mnuViewBlockPlus, mnuViewBlockPlus_Click);
  OnCommand(mnuViewBlockMax, mnuViewBlockMax_Click);

  ServicesFromAbove().ReadRecentFile = ReadRecentFile;
  ServicesFromAbove().TimerFileOpen_Timer = TimerFileOpen_Timer;
  ServicesFromAbove().DropHandedOverPaths = DropHandedOverPaths;
  // The owner window is looked up when the slot is called, not while the commands are being
  // installed.
  ServicesFromAbove().ShowViewFiles = [] { frmViewFiles::Show(Host().Window()); };
}
