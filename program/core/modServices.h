// Procedures of the higher layers that lower layers call. The layer that has
// a procedure installs it here from its Install…Commands function; until
// then the slot is empty and callers skip it (or do the least the caller
// needs, as each caller says).
//
// The main window's own services go through the host seam (modHost.h), the
// windows' rebuild procedures through the refresh hooks (modViewHooks.h),
// menu commands through the command registry (modCommands.h). This is for
// the rest: procedures of subsystems above the caller that are neither.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

struct UpperServices {
  // Acquisition: the message box for a library result code (OutErrorE140).
  std::function<void(std::int32_t code)> OutErrorE140;
  // Acquisition: the automatic-start countdown (frmWaitAutoRecord), modal.
  std::function<void()> ShowWaitAutoRecord;

  // Acquisition: looks for an E-502 module (DetectE502); 0 and ADCName =
  // "E502" when one was found.
  std::function<std::int32_t()> DetectE502;

  // Keep one line per service; add new ones below this line, each with a
  // comment naming its layer and procedure.

  // Main window: the tip of the day (frmAdvice), shown without waiting.
  std::function<void()> ShowAdvice;
  // Main window: the about box (frmAbout), shown without waiting.
  std::function<void()> ShowAbout;
  // Data files: the file-list window (frmViewFiles), modeless.
  std::function<void()> ShowViewFiles;
  // Signal view: the channel legend window (frmViewColorProperty), modeless.
  std::function<void()> ShowViewColorProperty;
  // Data files: the recent-file items of the File menu from section Recent (ReadRecentFile).
  std::function<void()> ReadRecentFile;
  // Main window: the path panel of the main status bar (OutPathFileDataToStatusBar).
  std::function<void()> OutPathFileDataToStatusBar;
  // Data files: one look for a file handed over by a second start (TimerFileOpen_Timer).
  std::function<void()> TimerFileOpen_Timer;
  // Data files: drops the handed-over paths still waiting at the end, with log lines (DropHandedOverPaths).
  std::function<void()> DropHandedOverPaths;
  // Settings: the probe-frequency dialog (frmSetupProbe), modeless, owned by the main window.
  std::function<void()> ShowSetupProbe;
  // Settings: the spectrum analyser dialog (frmSetupSpectrumAnalyser), modeless, owned by the main window.
  std::function<void()> ShowSetupSpectrumAnalyser;
  // Signal view: the line settings dialog (frmSetupLine) of a channel, modal.
  std::function<void(std::int32_t channel)> ShowSetupLine;
  // Main window: the help text window (frmHelp) showing HelpText, owned by
  // the given window (the main window when nullptr).
  std::function<void(QWidget* owner)> ShowHelp;
};

// The procedures the higher layers have installed.
UpperServices& ServicesFromAbove();
