// The host seam: what core and the lower layers need of the main window,
// without knowing its class. The main window installs itself as the host
// when it is created and removes itself when it goes; until then (and in
// tests that run without a main window) a host that does nothing answers:
// no owner window, no active view, refreshers that return at once.
//
// Upper layers that need a service of a layer above the caller also reach
// it through here (the open dispatch for a dropped file, the main window's
// refreshers for the file commands).
#pragma once

#include <QString>
#include <cstdint>

class QWidget;

class MainHost {
 public:
  virtual ~MainHost() = default;

  // The main window: owner of dialogs, message boxes and owned windows.
  virtual QWidget* Window() { return nullptr; }
  // Creates and shows the main window (its load step runs).
  // The main window's pictures begin on workers, ahead of the window.
  virtual void DrawMainPicturesAhead() {}
  virtual void LoadMain() {}
  // Restores, raises and activates the main window.
  virtual void BringToFront() {}
  // Closes the main window (the program ends with it).
  virtual void CloseMain() {}

  // The tag of the active view window ("ViewSignal", "ViewSpectr", ...),
  // empty when none is active.
  virtual QString ActiveViewTag() { return QString(); }
  // The active view window itself, or nullptr.
  virtual QWidget* ActiveView() { return nullptr; }
  // Adds a view window to the main window's multi-document area and shows
  // it; false when there is no such area (the caller then shows the window
  // on its own).
  virtual bool AddView(QWidget* /*view*/) { return false; }

  // A short text in the main window's status bar (empty clears it).
  virtual void StatusText(const QString& /*text*/) {}

  // The main window's refreshers.
  virtual void RefreshToolbarChannels() {}
  virtual void RefreshStatusBar() {}
  virtual void RefreshToolbarMainMenu() {}
  virtual void SetViewStyle() {}
  // The same layout in steps (an open that turns the event loop between
  // them): BeginViewStyle closes every view; each ViewStyleStep opens the
  // next view, or arranges them after the last; false when none is left
  // (SetViewStyle meanwhile ends the steps).
  virtual void BeginViewStyle() {}
  virtual bool ViewStyleStep() { return false; }
  virtual void SelectActiveChannel(std::int32_t /*channel*/) {}
  // Shows the main toolbar, the channel toolbar and the status bar exactly
  // when the View items mnuViewToolbarMain, mnuViewToolbarChannels and
  // mnuViewStatusBar are checked.
  virtual void RefreshBars() {}

  // Opens a data file through the open dispatch; true when it was loaded.
  virtual bool OpenFile(const QString& /*path*/) { return false; }
};

// The installed host, or the one that does nothing.
MainHost& Host();
// Installs a host (nullptr: back to the one that does nothing). The host is
// not owned.
void SetMainHost(MainHost* host);
// True while a host other than the one that does nothing is installed.
bool HasMainHost();

// Installs a host for the lifetime of this object, then puts back the one
// that was there (tests).
class ScopedMainHost {
 public:
  explicit ScopedMainHost(MainHost* host);
  ~ScopedMainHost();
  ScopedMainHost(const ScopedMainHost&) = delete;
  ScopedMainHost& operator=(const ScopedMainHost&) = delete;

 private:
  MainHost* previous_;
};
