// "Цвета типа канала": the colour of each of the 17 measurement types from the 64-colour palette
// (ColorTypeKit), window-modal over the general parameters dialog.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "core/FormHost.h"

class QGroupBox;
class QLabel;
class QPushButton;

// "Применить"/"ОК" store Config|ColorTypeKit<t>, "Сброс" uses the built-in kit without storing;
// "Отмена", Esc and the close box put back the kit in force at opening or at the last Apply.
class frmSetupColorType : public QDialog, public SingleForm<frmSetupColorType> {
  Q_OBJECT
  friend class SingleForm<frmSetupColorType>;

 public:
  static constexpr int kTypeRows = 17;
  static constexpr int kPaletteSize = 64;
  // Widths of the dialog, twips.
  static constexpr int kNarrowTwips = 3240;
  static constexpr int kWideTwips = 6585;

  // Type rows k = 1..17 (type k - 1).
  QLabel* pctColorTypeChannel(int k) const { return swatch_.at(static_cast<std::size_t>(k - 1)); }
  QLabel* lblTypeChannel(int k) const { return name_.at(static_cast<std::size_t>(k - 1)); }
  // The palette, chips 1..64, inside Frame1.
  QGroupBox* Frame1 = nullptr;
  QLabel* pctSelect(int i) const { return chip_.at(static_cast<std::size_t>(i - 1)); }
  QPushButton* cmdReset = nullptr;
  QPushButton* cmdApply = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  // The type row whose colour is being chosen (1..17); 0 until the palette
  // was first opened.
  int SelectedTypeIndex = 0;
  // True while the palette shows.
  bool PaletteOpen() const;

  // ---- Public procedures ---------------------------------------------------
  // Opens the palette for type row index (1..17; any other does nothing).
  void OpenPallete(int index);
  // Enables or disables the type names (the selected one stays enabled)
  // and the four buttons.
  void ActivateElements(bool flag);
  // Paints every type swatch, its tool tip and its name from ColorTypeKit;
  // an index outside 1..64 is first replaced by the type's built-in one.
  void SetColorPct();

  // ---- Handlers ------------------------------------------------------------
  void lblTypeChannel_Click(int Index);
  void pctColorTypeChannel_Click(int Index);
  void pctSelect_Click(int Index);
  void cmdReset_Click();
  void cmdApply_Click();
  void cmdOK_Click();
  void cmdCancel_Click();

 protected:
  void reject() override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit frmSetupColorType(QWidget* owner);
  void ShowChip(int row, int chip);
  void RestoreKit();
  void RefreshAll();

  std::array<QLabel*, kTypeRows> swatch_{};
  std::array<QLabel*, kTypeRows> name_{};
  std::array<QLabel*, kPaletteSize> chip_{};
  // The kit in force at opening or at the last Apply.
  std::array<std::int32_t, kTypeRows> held_{};
};
