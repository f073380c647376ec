// The form host: one instance of a window at a time, loaded on demand, with
// the data model's open flag (ViewSignalLoaded, ...) true exactly while the
// window exists. Interface thread only.
//
//   class frmSetupProbe : public QDialog, public SingleForm<frmSetupProbe, &SetupProbeLoaded> {
//     friend class SingleForm<frmSetupProbe, &SetupProbeLoaded>;
//     explicit frmSetupProbe(QWidget* owner);   // the load event
//     ...
//   };
//   frmSetupProbe::Show();          // loads when needed, shows, raises
//   if (SetupProbeLoaded) frmSetupProbe::Instance()->...;
//   frmSetupProbe::Unload();        // the unload event: the destructor
//
// Load creates the window with its owner (the main window unless given) and
// sets the flag; the destructor clears it (a user's close too). Unload takes
// the window out at once: flag false, Instance() nullptr, and a Load right
// after makes a new window while the old one may still await deletion.
#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <type_traits>

#include "core/RecordHold.h"
#include "core/modHost.h"
#include "model/modGlobal.h"

namespace formhost {

// The loaded forms by open flag, for code that knows a window only by its
// flag (the layout commands).
void RegisterUnloader(const bool* flag, std::function<void()> unload);
// Unloads the window of that flag when one is loaded; false when none was.
bool UnloadByFlag(const bool* flag);

// The owner of a window that was given none: the main window, or nullptr.
inline QWidget* DefaultOwner(QWidget* owner) { return owner ? owner : Host().Window(); }

// Makes a freshly built top-level window one the window manager keeps above
// `owner` and minimises with it (parent = owner; Qt::Window becomes a dialog
// type); child widgets, windows never shown and ownerless windows are left
// as they are. One not placed by its first show opens centred over its
// owner. Load runs this for every window it builds.
void OwnWindow(QWidget* w, QWidget* owner);

// Where a window of this size opens over its owner's frame: centred on it,
// moved inside `screen` (the owner's screen's free area) where it would
// stick out. An empty owner frame centres on the screen.
QPoint CentredPlace(const QRect& ownerFrame, const QSize& frameSize, const QRect& screen);

// A window's frame fitted into `screen` (its screen's free area): no wider
// and no taller than it, and moved inside it where it sticks out. An empty
// screen leaves the frame as it is.
QRect FittedFrame(const QRect& frame, const QRect& screen);

// Fits a top-level window with its frame into the free area of its screen
// (FittedFrame): a size the window was built or restored with that the
// screen cannot hold shrinks, and the window moves inside. Before the window
// manager has framed it, a title bar's height is allowed for.
void FitToScreen(QWidget* window);
// The free area FitToScreen fits into: the window's screen's, or one that a
// test stands in for it (an empty rectangle: the screen's own again).
QRect ScreenArea(const QWidget* window);
void StandInScreenArea(const QRect& area);
// The client area a window may take on that free area: less its frame (the
// window manager's once framed, before that a border and a title bar, or
// its owner's frame where that is larger).
QSize ClientRoomOnScreen(const QWidget* window);
// The frame a window manager gives a window, which a test stands in for a
// window it shows (the offscreen screen frames none); FrameOf takes it for
// every window not framed otherwise. Null margins: none stood in.
void StandInWindowFrame(const QMargins& frame);
// A top-level window's frame: the window manager's once framed (or the one
// stood in for it), before that the larger of its owner's frame and a
// border and a title bar.
QMargins FrameOf(const QWidget* window);

// Hides a window at once; deletes it once control is back in the event
// loop and no question of the dialog seam is pending (one of the windows,
// whichever is active, may have its code waiting in that question).
void Dispose(QWidget* w);

// A loaded window whose fields come from the record in memory: when another
// record takes the place of the one it was loaded from (RecordReplaced),
// `follow` runs; it loads the window's fields again or closes the window.
// The registration leaves with the window; a second one replaces the first.
void FollowRecord(QWidget* window, std::function<void()> follow);

// ---- The fields a window loaded from the record ------------------------------
// A window notes its fields once loaded, and again once stored (TakeLoaded),
// and stores only those the engineer changed since (Changed: against what it
// loaded, not the record now). A field is a named line edit, text edit,
// list, check box, option button, spin box or slider of the window.

// What a field shows: the text of a line edit, text edit or list (the item
// shown), the state of a check box or option button, a spin box's or
// slider's value.
QVariant FieldValue(const QWidget* field);
void SetFieldValue(QWidget* field, const QVariant& value);
// What every field of `window` shows now is what it was loaded with.
void TakeLoaded(QWidget* window);
// The field shows something other than what it was loaded with.
bool Changed(const QWidget* field);
// A window loaded anew (`fresh`, its fields from the record as it is now)
// keeps what the engineer changed in the window it replaces (`before`) and
// has not stored: each such field shows the typed value again. Where the
// record's value of such a field changed meanwhile, the field is marked,
// and ConfirmTypedOver asks about it before a store.
void CarryTyped(const QWidget* before, QWidget* fresh);
// Before a window stores its fields: where a field the engineer changed
// also changed in the record meanwhile, asks whether the record's values
// are to be taken instead. "Да" puts them into those fields (which are then
// not stored), "Нет" (the default) keeps the typed ones, "Отмена" stores
// nothing and gives false.
bool ConfirmTypedOver(QWidget* window, const QString& title);

// Runs the record fields' step (FollowRecordFields) after `writer` stored
// fields into the record: every other window that shows them follows, the
// writer keeps its own.
void FollowAfterStore(QWidget* writer);

}  // namespace formhost

// The record a window's fields were loaded from: the one in memory when the
// object is made. A window that stores its fields into the record checks
// it first, so nothing of one record is ever written over another.
class RecordOrigin {
 public:
  RecordOrigin() : identity_(RecordIdentity()) {}
  // The record in memory is still that one.
  bool Current() const { return identity_ == RecordIdentity(); }
  // Nothing holds the record's fields (RefuseWhileHeld) and Current();
  // otherwise a box titled `title` says that the window's values were not
  // applied and why.
  bool CheckBeforeStore(const QString& title, HeldBy by = HeldBy::MeasurementOrReport) const;
  // The record in memory now (the window's fields were loaded again).
  void Retake() { identity_ = RecordIdentity(); }

 private:
  std::uint64_t identity_;
};

template <class Form, bool* LoadedFlag = nullptr>
class SingleForm {
 public:
  // The window, created when it is not loaded.
  template <class... Args>
  static Form* Load(QWidget* owner = nullptr, Args&&... args) {
    if (instance_) return instance_;
    QWidget* const ownedBy = formhost::DefaultOwner(owner);
    Form* f = new Form(ownedBy, std::forward<Args>(args)...);
    formhost::OwnWindow(f, ownedBy);
    instance_ = f;
    current_ = static_cast<SingleForm*>(f);
    if constexpr (kHasFlag) {
      *LoadedFlag = true;
      static const bool registered = [] {
        formhost::RegisterUnloader(LoadedFlag, [] { Unload(); });
        return true;
      }();
      (void)registered;
    }
    return f;
  }

  // Loads the window when needed, shows it and brings it to the front.
  template <class... Args>
  static Form* Show(QWidget* owner = nullptr, Args&&... args) {
    Form* f = Load(owner, std::forward<Args>(args)...);
    f->show();
    f->raise();
    f->activateWindow();
    return f;
  }

  // Loads the window anew in the place of the loaded one (its fields come
  // from the globals again); nothing when none is loaded. What the engineer
  // typed and did not apply stays (CarryTyped), and a window with a
  // TakeOverFrom(const Form&) takes over what else it keeps of the window
  // before.
  static Form* Reload() {
    Form* f = instance_;
    if (!f) return nullptr;
    const QPointer<Form> before = f;  // deleted later, not at its unload
    const QRect frame = f->geometry();
    const bool shown = f->isVisible();
    // A window never shown nor placed has no place to hand on: the new one
    // is placed as any window is at its first showing.
    const bool placed = shown || f->testAttribute(Qt::WA_Moved);
    Unload();
    Form* fresh = Load();
    if (placed) fresh->setGeometry(frame);
    if (before) {
      formhost::CarryTyped(before, fresh);
      if constexpr (requires(Form & a, const Form& b) { a.TakeOverFrom(b); }) fresh->TakeOverFrom(*before);
    }
    if (shown) fresh->show();
    return fresh;
  }

  // The loaded window, or nullptr.
  static Form* Instance() { return instance_; }
  static bool IsLoaded() { return instance_ != nullptr; }

  // Unloads the window when it is loaded; harmless otherwise.
  static void Unload() {
    Form* f = instance_;
    if (!f) return;
    instance_ = nullptr;
    current_ = nullptr;
    SetFlag(false);
    formhost::Dispose(f);
  }

 protected:
  SingleForm() = default;
  ~SingleForm() {
    // A window closed by the user (or deleted by its owner) goes here
    // without Unload: the flag must follow. A window that Unload already
    // replaced by a new one leaves the new one's flag alone.
    if (current_ == this) {
      current_ = nullptr;
      instance_ = nullptr;
      SetFlag(false);
    }
  }

 private:
  // Whether the window has an open flag (compared as types: see
  // docs/design/core.md).
  static constexpr bool kHasFlag =
      !std::is_same_v<std::integral_constant<bool*, LoadedFlag>, std::integral_constant<bool*, nullptr>>;
  static void SetFlag(bool v) {
    if constexpr (kHasFlag) *LoadedFlag = v;
  }

  static inline QPointer<Form> instance_;
  static inline SingleForm* current_ = nullptr;
};
