// "Настройка измерений" (Setup > F4): the recording settings of the three recording modes
// (continuous to a file, cyclic into memory, bound to rotor revolutions), one tab each.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "acquisition/frmSetupRecRates.h"
#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class QToolButton;

// Modeless, one at a time; edits its own copy (Edited()) and leaves the settings in force and the
// record alone until Apply/OK, which check, compute, store, clear the signal and refresh. Cancel
// drops the copy. Read-only while acquisition runs.
class frmSetupRec : public QDialog, public SingleForm<frmSetupRec, &SetupRecLoaded> {
  Q_OBJECT
  friend class SingleForm<frmSetupRec, &SetupRecLoaded>;

 public:
  // ---- Controls -------------------------------------------------------------

  QTabWidget* SSTab = nullptr;  // tab index = ModeRec

  // Tab 0, continuous recording.
  QSlider* sldFreqSolid = nullptr;
  QLabel* lblFreqADC2 = nullptr;
  QLabel* lblFreqChannel2 = nullptr;
  QGroupBox* fraFreqADC2 = nullptr;  // "Частота АЦП"; says so while the set-up's rate is none of the slider's
  QComboBox* cmbRecTimeHour = nullptr;
  QComboBox* cmbRecTimeMin = nullptr;
  QComboBox* cmbRecTimeSec = nullptr;
  QLineEdit* DirSolid = nullptr;       // the data folder (read-only; chosen with cmdDirSolid)
  QToolButton* cmdDirSolid = nullptr;  // the folder chooser
  QLineEdit* txtSolidFileName = nullptr;
  QLabel* lblBuf2 = nullptr;
  QPlainTextEdit* txtInformation2 = nullptr;

  // Tab 1, cyclic acquisition.
  QSlider* sldFreqCycle = nullptr;
  QLabel* lblFreqADC3 = nullptr;
  QLabel* lblFreqChannel3 = nullptr;
  QGroupBox* fraFreqADC3 = nullptr;
  QComboBox* cmbRecTimeHourCycle = nullptr;
  QComboBox* cmbRecTimeMinCycle = nullptr;
  QComboBox* cmbRecTimeSecCycle = nullptr;
  QLabel* lblBuf3 = nullptr;
  QPlainTextEdit* txtInformation3 = nullptr;

  // Tab 2, bound to rotor revolutions: poles, mains frequency, revolutions
  // per record (typed or chosen).
  std::array<QComboBox*, 3> cmbData{};
  QLabel* lblFR = nullptr;
  QLabel* lblOneRotor = nullptr;
  QLabel* lblFG = nullptr;
  QLabel* lblTimeRec = nullptr;
  QLabel* lblStepDesc = nullptr;
  QComboBox* cmbSignalDataN = nullptr;
  QLabel* lblFreqDesc = nullptr;
  QLabel* lblFreqDescADC = nullptr;
  QComboBox* cmbTimeRefresh = nullptr;
  QLabel* lblBuffer = nullptr;
  QPlainTextEdit* txtInformation1 = nullptr;

  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;
  QPushButton* cmdApply = nullptr;

  // False while the load fills the controls and while the cyclic slider
  // rebuilds the cycle lists: the gated handlers then do nothing.
  bool FormReady = false;

  // The recording settings as the window holds them.
  struct Values {
    std::int32_t ModeRec = 0;
    std::int32_t FreqADC = 0;
    std::int32_t FreqDescR = 0;
    std::int32_t SignalDataN = 0;
    std::int32_t BlockSizeRealTime = 0;
    float TimeRefresh = 0;
    // The rotor-bound mode.
    std::int32_t Polus = 0, FreqSety = 0, NumberRotorRecord = 0;
    double FreqRotorN = 0;
    // The cyclic mode's cycle.
    std::int32_t RecTimeHourCycle = 0, RecTimeMinCycle = 0, RecTimeSecCycle = 0;
    // The continuous mode's file and its planned duration.
    QString SolidFileName;
    std::int32_t RecTimeHour = 0, RecTimeMin = 0, RecTimeSec = 0;
    QString InitDirOpen;
  };
  const Values& Edited() const { return Edit; }

  // ---- Handlers (a user's action runs them; tests may call them) -------------

  void SSTab_Click();
  // A measurement starts while the window is open: unapplied changes are dropped; after it (started
  // or not) the window shows the settings again, read-only while the measurement runs.
  void BeforeAcquisitionStart();
  void AfterAcquisitionStart();
  // The measurement has ended: a window left read-only shows the settings editable again. Called
  // after every change of the record command; waits while a stop is still under way.
  void AfterAcquisitionEnd();

  void cmdOK_Click();
  void cmdApply_Click();
  void cmdCancel_Click();
  void cmbData_Change(int Index);
  void cmbData_Click(int Index);
  void cmbSignalDataN_Click();
  void cmbTimeRefresh_Click();
  // The folder field changed: InitDirOpen follows, the disk text is rebuilt.
  void DirSolid_Change();
  // The folder chooser: a chosen folder goes into DirSolid.
  void cmdDirSolid_Click();
  void cmbRecTimeHour_Click();
  void cmbRecTimeMin_Click();
  void cmbRecTimeSec_Click();
  void cmbRecTimeHourCycle_Click();
  void cmbRecTimeMinCycle_Click();
  void cmbRecTimeSecCycle_Click();
  void sldFreqSolid_Change();
  void sldFreqSolid_Scroll();
  void sldFreqCycle_Change();
  void sldFreqCycle_Scroll();

  // ---- Computations of the modes ----------------------------------------------

  // Rotor-bound tab: the rotor, record and rate values from its four fields.
  // Skipped (values and read-outs keep what they hold) while FormReady is
  // False or while a field holds no whole number above 0.
  void AccountData();
  // Continuous tab: disk capacity, use, free space with the longest
  // recording that fits, and the size of the planned file.
  void OutInfoRecord2();
  // Cyclic tab: the cycle from its lists and the smallest buffer that holds
  // it; false (with a message for a cycle under 1 s or too large a buffer,
  // but none while the window loads) when refused.
  bool AccountBufferMin();

  // ---- Disk space ---------------------------------------------------------------

  // Capacity and free bytes of the disk that holds a folder; zeros when it
  // cannot be told.
  struct DiskSpace {
    double capacity = 0;
    double free = 0;
  };
  using DiskSpaceProvider = std::function<DiskSpace(const QString& folder)>;
  // Replaces how the disk is asked (tests); an empty provider goes back to
  // the system's (QStorageInfo).
  static void SetDiskSpaceProvider(DiskSpaceProvider provider);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  explicit frmSetupRec(QWidget* owner);
  ~frmSetupRec() override;

  Values Edit;
  // The copy from the settings in force, and the copy made the settings in
  // force.
  void TakeValues();
  void PutValues() const;
  // The channels that share the module's rate (at least 1).
  static std::int32_t ChannelsOn();

  void BuildControls();
  void Form_Load();
  bool ApplyRecordSettings();
  bool ApplySteps();
  // Mode 0: the file name is checked and taken (messages shown); false refuses.
  bool TakeSolidFileName();
  // Reads the rotor-bound fields: -1 when each holds a whole number above 0
  // that fits 32 bits, else the index of the first that does not
  // (cmbData 0..2, cmbSignalDataN 3).
  int ReadRotorFields(setuprec::RotorFields& out) const;
  void FillTimeList(QComboBox* list, int last, std::int32_t shown);
  void ProbeModule();
  void SetReadOnly(bool readOnly);
  bool ReadOnly = false;  // set by SetReadOnly
  // True while the load fills the window: it shows the set-up as it is, and the cyclic buffer's
  // refusals wait for the engineer's own change or Apply.
  bool Loading = false;
  void ShowSliderRate(QSlider* slider, QLabel* rateLabel, QLabel* channelLabel, std::int32_t channelRate);

  // A set-up rate that no slider position gives (one read from a file or a configuration): each
  // slider opens at the nearest position and gives the set-up's own rate until it is moved.
  struct RatePlace {
    QSlider* slider = nullptr;
    QGroupBox* frame = nullptr;
    int ownAt = -1;  // the position that stands for the set-up's rate; -1 once moved or when none
  };
  std::array<RatePlace, 2> RatePlaces{};  // the continuous and the cyclic slider
  std::int32_t SetupRate = 0;             // the set-up's rate as loaded
  void PlaceSlider(RatePlace& place);
  // The rate a slider gives now.
  std::int32_t SliderRate(const RatePlace& place) const;
  void SliderMoved(RatePlace& place);
};
