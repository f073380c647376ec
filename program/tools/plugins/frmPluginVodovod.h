// frmPluginVodovod, "Водовод": the flow velocities across a water conduit measured by a frame of
// current meters; modeless, without an owner, one at a time.
#pragma once

#include <QWidget>
#include <cstdint>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"
#include "tools/plugins/VodovodGeometry.h"

class PictureBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Every accepted edit is stored at once in Plugin\Vodovod and redraws. It computes no speeds: it
// shows VertuschkaSpeed as the refresh step left it (BuildPicture through the refresh hooks).
class frmPluginVodovod : public QWidget, public SingleForm<frmPluginVodovod, &PluginVodovodLoaded> {
  Q_OBJECT
  friend class SingleForm<frmPluginVodovod, &PluginVodovodLoaded>;

 public:
  // ---- Controls ----
  PictureBox* pctVodovod = nullptr;
  QPushButton* cmdView = nullptr;
  QLineEdit* txtDiameterVodovod = nullptr;
  QLineEdit* txtRayN = nullptr;
  QLineEdit* txtRayU = nullptr;
  QLineEdit* txtRadiusN = nullptr;
  // One row of radii (mm) under the header "R1".."R<RadiusN>".
  QTableWidget* msfgRadius = nullptr;
  // Rays by radii: row j - 1 is ray j ("Луч №j"), column i - 1 radius i.
  QTableWidget* msfgPlace = nullptr;
  QComboBox* cmbCell = nullptr;

  // ---- Window state ----
  vodovod::Geometry Geometry;
  vodovod::Picture Pic;
  bool FormLoading = false;

  // ---- Public procedures ----
  void BuildPicture();
  void BuildTableRadius();
  void BuildTablePlace();
  static std::int32_t SetInColorNumberChannel(std::int32_t color, std::int32_t channel) {
    return vodovod::SetInColorNumberChannel(color, channel);
  }
  static std::int32_t GetInColorNumberChannel(std::int32_t color) {
    return vodovod::GetInColorNumberChannel(color);
  }
  void AccountVT() { vodovod::AccountVT(Pic.SpeedBound); }

  // ---- Handlers ----
  void Form_Resize();
  void cmdView_Click();
  void pctVodovod_MouseMove(QPoint pos);
  void txtDiameterVodovod_Change();
  void txtRayN_Change();
  void txtRayU_Change();
  void txtRadiusN_Change();
  // A character typed into the radius grid (its code: a digit, 8 Backspace).
  void msfgRadius_KeyPress(int KeyAscii);
  // A key released in the radius grid (46 Delete clears the cell).
  void msfgRadius_KeyUp(int KeyCode);
  void msfgPlace_Click();
  void cmbCell_Click();
  // A key in the channel list (27 Esc hides it, 8 Backspace clears the cell).
  void cmbCell_KeyPress(int KeyAscii);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit frmPluginVodovod(QWidget* owner);
  ~frmPluginVodovod() override;

  void BuildControls();
  // The whole number of a field, when the field is to be taken at all.
  bool FieldValue(const QLineEdit* box, std::int32_t* value) const;
  // Takes a field's value in lo..hi into target, stores it under its key and
  // redraws; false when the field's text is not taken.
  bool TakeField(const QLineEdit* box, const char* key, std::int32_t lo, std::int32_t hi,
                 std::int32_t& target);
  void StorePlace(int row, int column, const QString& text, std::int32_t channel);
};
