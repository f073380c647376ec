// The channel setup dialog "Настройка каналов" (F2): the channel table's 32 rows, synchronisation,
// differential switch, colour sets, runout gap calibration, printout.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

#include "acquisition/ChannelTableListing.h"
#include "core/ActivationWatch.h"
#include "core/FormHost.h"
#include "model/VbArray.h"
#include "model/modGlobalWindows.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QTabWidget;
class QWidget;

// Modeless, owned by the main window. Changed fields reach the table only by "Применить"/"ОК" once
// every field passed its check; the colour tools and calibration write ChannelColor, ChannelKu and
// ChannelKS at once, and "Отмена" or the close box put back what they wrote that the record holds.
class frmSetupChannels : public QDialog, public SingleForm<frmSetupChannels, &SetupChannelsLoaded> {
  Q_OBJECT
  friend class SingleForm<frmSetupChannels, &SetupChannelsLoaded>;

 public:
  // ---- Controls -------------------------------------------------------------------

  // Tabs 0 "Каналы 1-16", 1 "Каналы 17-32", 2 "Синхронизация".
  QTabWidget* SSTab1 = nullptr;

  // The rows, by channel 1..32.
  VbArray<QCheckBox*, 1, 32> chkChannel{};     // switch, caption = the channel number
  VbArray<QFrame*, 1, 32> pctColor{};          // colour box
  VbArray<QComboBox*, 1, 32> cmbChannel{};     // measurement type
  VbArray<QComboBox*, 1, 32> cmbPlace{};       // place (free text allowed)
  VbArray<QComboBox*, 1, 32> cmbDirect{};      // direction (free text allowed)
  VbArray<QComboBox*, 1, 32> cmbVolume{};      // input range
  VbArray<QLineEdit*, 1, 32> txtSensorName{};  // sensor description
  VbArray<QLineEdit*, 1, 32> txtKu{};          // coefficient
  VbArray<QPushButton*, 1, 32> cmdSetKu{};     // "...": gap calibration of the channel
  VbArray<QLineEdit*, 1, 32> txtZero{};        // zero (runout: begin point in µm)
  VbArray<QPushButton*, 1, 32> cmdSetK0{};     // "...": zero from the record in memory
  VbArray<QLineEdit*, 1, 32> txtF{};           // formula

  // Below the tabs.
  QFrame* Line1 = nullptr;
  QCheckBox* chkChannelDifferential = nullptr;
  QComboBox* ImageCombo1 = nullptr;  // colour sets; item data = the set's key
  QPushButton* cmdSetup = nullptr;   // calibration of every runout channel
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;
  QPushButton* cmdApply = nullptr;
  QPushButton* cmdReset = nullptr;
  QPushButton* cmdPrint = nullptr;
  // Why nothing can be changed: shown while a measurement runs.
  QLabel* lblMeasuring = nullptr;

  // The synchronisation tab.
  QComboBox* cmbInputMode = nullptr;
  QLabel* txtInfo = nullptr;  // help text of the selected mode
  QComboBox* cmbSynchroAdType = nullptr;
  QComboBox* cmbSynchroAdMode = nullptr;
  QComboBox* cmbSynchroAdChannel = nullptr;
  QLineEdit* txtSynchroAdPorog = nullptr;

  // ---- Public procedures -------------------------------------------------------------

  // Brings row Index into line with its switch, its type and the acquisition
  // state (enabled, shown, widths, tool tips, colours), and enables
  // "Настройка" while a switched-on runout row exists outside acquisition.
  void EnableElements(int Index);
  // Help text, enabling and sub-mode list of the synchronisation tab from
  // the current selections; the sub-mode is kept by its position.
  void ConfigSynchro();
  // Gives every channel the colour (at once, in the channel table).
  void SaveSetColor(std::int32_t Colour);

  // ---- What the user does (the controls call these; tests may too) ---------------

  // Each time the dialog becomes the active window: the focus goes to the
  // active channel's switch, or to the field ChannelFieldToEdit names.
  void Form_Activate();
  void cmdApply_Click();
  void cmdOK_Click();
  void cmdCancel_Click();
  void cmdReset_Click();
  void cmdPrint_Click();
  void chkChannel_Click(int Index);
  void cmbChannel_Click(int Index);
  void pctColor_MouseUp(int Index);
  void ImageCombo1_Click();
  void SSTab1_Click(int PreviousTab);
  void cmbInputMode_Click();
  void cmbSynchroAdType_Click();
  void chkChannelDifferential_Click();
  void cmdSetKu_Click(int Index);
  void cmdSetup_Click();
  void cmdSetK0_Click(int Index);

  // True when the last Apply stored everything (OK closes only then).
  bool ApplyDone = false;
  // True while the load step fills the controls.
  bool FormLoading = false;

  // The dialog's reading of a typed number (decimal point or comma).
  static bool TextToDouble(const QString& Text, double& Value);

  // Loaded anew over the same record: what the window before wrote with its
  // tools (colours, coefficients, begin codes) and what it had before are
  // kept, so that Cancel still takes back that and only that.
  void TakeOverFrom(const frmSetupChannels& before);

  // ---- Printing ----------------------------------------------------------------------------

  // The listing as the printout shows it, with the synchronisation texts of
  // the controls as they stand.
  std::vector<ListingLine> Listing() const;
  // Draws the lines on the printer in its fixed-pitch font, 8 points, page
  // after page. A fault of the printer aborts the job; false then.
  static bool PrintListing(QPrinter& printer, const std::vector<ListingLine>& lines);
  // Called on the printer before the print dialog (tests send the job to a
  // PDF file this way); empty in the program.
  static inline std::function<void(QPrinter&)> PrinterSetup;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit frmSetupChannels(QWidget* owner);
  ~frmSetupChannels() override;

  void BuildChannelTab(int first);
  void BuildRow(class QGridLayout* grid, int row, int n);
  void BuildSynchroTab();
  void BuildBottom(class QVBoxLayout* layout);
  void Form_Load();
  void PaintChannelRow(int Index);
  void RestoreChannelValues();
  void SetDifferentialTabs(bool differential);
  // Channel n's place field's tip: the whole place, or what the field is
  // for while it is empty.
  void ShowPlaceTip(int n);
  // The back colour of a row's colour box as a colour value (0xBBGGRR).
  std::int32_t ColorBoxValue(int Index) const;
  // ReadDataChannels (each input's mean code over 4,096 frames, ±10 V, 1.25 mV a code) into column
  // `column` of DataChannelsADC with the busy cursor: 0 or the library's code (-1 without it).
  std::int32_t ReadChannelMeans(int column);
  // The row's stored-channel text of the calibration prompts.
  QString CalibrationChannelText(int Index) const;
  // The coefficient (voltage change over gap change) and begin point (the mean at the second gap)
  // of a calibrated row into the channel table and the row's fields; false (nothing stored) when
  // the coefficient is below 0.1 mV/µm. ku receives the coefficient.
  bool StoreCalibration(int Index, double& ku);
  // After a tool wrote the channel table: what it wrote is the window's own
  // (Cancel takes it back while the record still holds it), and the other
  // windows follow.
  void NoteOwnWrites();

  ActivationWatch activation_;

  // The colours, coefficients and begin codes before the window's tools
  // wrote them, and what they wrote last.
  VbArray<std::int32_t, 1, 32> SavedColor{};
  VbArray<float, 1, 32> SavedKu{};
  VbArray<float, 1, 32> SavedKS{};
  VbArray<std::int32_t, 1, 32> MineColor{};
  VbArray<float, 1, 32> MineKu{};
  VbArray<float, 1, 32> MineKS{};
  RecordOrigin origin_;  // the record whose channel table the rows show
};
