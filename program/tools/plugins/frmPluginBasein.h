// frmPluginBasein, "Тарировочный бассейн": calibration of up to five current meters towed past
// fixed marks; modeless, owned by the main window, one at a time.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "core/FormHost.h"
#include "tools/plugins/BaseinAccount.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Settings (Plugin\Bassein) take effect by Apply/OK; "Расчет" computes on the record with them. A
// record giving no section is refused with a warning (results "-", grid empty).
class frmPluginBasein : public QDialog, public SingleForm<frmPluginBasein> {
  Q_OBJECT
  friend class SingleForm<frmPluginBasein>;

 public:
  // ---- Controls (meter rows 1..5; cmbChannel(0) is the marker's) ----
  QCheckBox* chkOn(int i) const { return chkOn_[static_cast<std::size_t>(i)]; }
  QComboBox* cmbChannel(int i) const { return cmbChannel_[static_cast<std::size_t>(i)]; }
  QComboBox* cmbType(int i) const { return cmbType_[static_cast<std::size_t>(i)]; }
  QLineEdit* txtVertN(int i) const { return txtVertN_[static_cast<std::size_t>(i)]; }
  QLineEdit* txtKA(int i) const { return txtKA_[static_cast<std::size_t>(i)]; }
  QLineEdit* txtVertLevelOn = nullptr;
  QLineEdit* txtVertLevelOff = nullptr;
  QLineEdit* txtLevelOn = nullptr;
  QLineEdit* txtLevelOff = nullptr;
  QLineEdit* txtLenM = nullptr;
  QLineEdit* txtBaseR = nullptr;
  // Captions in the row header, one column per interval.
  QTableWidget* MSFlexGrid1 = nullptr;
  QLabel* Picture1 = nullptr;  // green swatch: "Линейный участок"
  QLabel* Picture2 = nullptr;  // red swatch: "Нелинейный участок"
  QLineEdit* txtMetkaBegin = nullptr;
  QLineEdit* txtMetkaEnd = nullptr;
  QLineEdit* txtBaseC = nullptr;
  QLineEdit* txtTimeLineField = nullptr;
  QPushButton* cmdAccount = nullptr;
  QPushButton* cmdReset = nullptr;
  QPushButton* cmdApply = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdClose = nullptr;

  // ---- Window state ----
  // False after an Apply that was refused.
  bool ApplyOK = true;
  // The settings as last loaded or applied (the check boxes are read by
  // each calculation).
  basein::Settings Current;
  // The last calculation: marks, intervals, deviations, section.
  basein::Result Last;

  // ---- Public procedures ----
  // Enables each meter's channel list and coefficient field by its check box.
  void ConfigElements();
  // Shows the results of the section from mark MarkFirst (frame SampleFirst)
  // to mark MarkLast (frame SampleLast) and each ticked meter's revolutions
  // and coefficient A; a meter that is not ticked keeps its fields.
  void AccountLineField(const std::int32_t& MarkFirst, const std::int32_t& MarkLast,
                        const std::int32_t& SampleFirst, const std::int32_t& SampleLast);
  // Loads the settings into the controls and the state, empties the grid
  // and clears the results.
  void Init();

  // ---- Handlers ----
  void chkOn_Click(int Index);
  void cmdApply_Click();
  void cmdOK_Click();
  void cmdClose_Click();
  void cmdReset_Click();
  void cmdAccount_Click();

  // The channel number of a channel list's entry text ("Канал № 7" gives 7).
  static std::int32_t ChannelOfEntry(const QString& text);

 private:
  explicit frmPluginBasein(QWidget* owner);
  ~frmPluginBasein() override;

  void BuildControls();
  // Refuses Apply: the warning, the focus on the field (when given).
  void RefuseApply(const QString& text, QWidget* field);
  // Every result "-", the grid back to its captions.
  void ClearResults();
  void ResetGrid(int intervals);
  void ShowSection(const basein::Section& s);
  void ShowGrid();

  std::array<QCheckBox*, basein::kMeters + 1> chkOn_{};
  std::array<QComboBox*, basein::kMeters + 1> cmbChannel_{};
  std::array<QComboBox*, basein::kMeters + 1> cmbType_{};
  std::array<QLineEdit*, basein::kMeters + 1> txtVertN_{};
  std::array<QLineEdit*, basein::kMeters + 1> txtKA_{};
};
