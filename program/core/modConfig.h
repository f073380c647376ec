// The general settings as a whole: loading them from the configuration store
// into the data model and the menu check marks, saving the channel table and
// the recording settings, returning the store to its factory settings, and
// clearing the parameter values published for other programs.
//
// Stored values are never trusted: a text that does not convert reads as its
// key's default, an index of a table or a menu outside its range reads as its
// default (or is pulled to its bound where the table below says so), and the
// load always runs to its end.
#pragma once

#include <QStringList>

// Reads the general settings into the globals and the check marks of the
// main window's menus (at start-up and after a saved configuration was put
// back into the store). Needs the constant tables (InitTables). Writes
// nothing of its own to the store; the spectrum and cascade drawing types
// are stored again as read, the spokes of the rotor form are stored again
// when a value lies outside the lists of their dialog (brought into them),
// and the overlay mode, when stored on, is switched on through its View
// command.
//
// Bounds applied where the values are read:
//   channel Type<n> 0..16 (else 1), Volume<n> 0..3 (else 0),
//   FirstChannelActive 1..32 (else 1), SignalDataN 0..1048576 (clamped),
//   BlockSizeRealTime 0..1048576 (clamped; absent: from TimeRefresh),
//   ModeRec 0..2 (else 1), ScaleSpectr 0..3 (else 2), ViewStyle 0..10
//   (else 1), ColorTypeKit<t> 1..64 (else its default), ColorBackKitSel
//   0..5 (else 1), MarkerN 0..100 (clamped), and every menu index (an
//   index without an item reads as the key's default).
// Each group of check marks is set from the store alone: one item checked
// (the stored one), or none.
void LoadConfigReg();
// The part of that load that says what the record's samples are and how
// they were acquired, read alone in the same way: each channel's Channel,
// Type, Place, Direct, Ku, Zero, Volume, SensorName, F and KS,
// ChannelDifferential (ChannelsOnCount recounted), the measurement object
// (Station, Agregat, Mode, Polus, FreqSety, FreqRotorN, FreqOneGarmonic,
// NumberRotorRecord), the 28 remarks, and the input mode and
// synchronisation (InputMode, SynchroAdType, SynchroAdMode,
// SynchroAdChannel, SynchroAdPorog). The kind, rates and length are the
// recording set-up's in the store (LoadConfigReg), not the record's.
void LoadRecordLabels();
// The "open the last file at the start" option (FileLastLoad) as the store
// holds it, read as LoadConfigReg reads it, before that load.
bool StoredFileLastLoad();

// Writes the channel table, probe frequencies, filters, object description,
// synchronisation and recording settings from the globals.
void SaveConfigReg();
// While one lives, SaveConfigReg stores nothing; the holder stores the
// settings itself when it was asked to (the start does once its first
// pictures are on screen).
class ConfigSaveHeld {
 public:
  ConfigSaveHeld();
  ~ConfigSaveHeld();
  ConfigSaveHeld(const ConfigSaveHeld&) = delete;
  ConfigSaveHeld& operator=(const ConfigSaveHeld&) = delete;
  // Whether SaveConfigReg was called since this one was made.
  bool Asked() const;

 private:
  int heldBefore_;
};
// Stores the line step of the spectrum computed last (StepDesc) alone, as
// SaveConfigReg stores it.
void SaveSpectrumLineStep();

// Returns the store to the factory settings: every section goes, then the
// nine recent files, Channel|Active1 = "1" and the clean-exit flag
// Config|GoodRun (when it was there) are written back. No global
// changes; the caller loads again or restarts.
void ResetConfigReg();

// Deletes Channel|Ch<n>Parameter<k> for n, k = 1..32.
void DeleteChannelParameterKeys();

// The signal pop-up's "Окно каналов" follows the overlay (Imposition): open
// while signals are overlaid, greyed otherwise with the reason.
void FollowImpositionInColorProperty();

// The names of the store's sections, as the store knows them ("Plugin\\Bassein").
const QStringList& ConfigSectionNames();
