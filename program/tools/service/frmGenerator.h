// frmGenerator, "Генератор": adds a sine or square wave with a constant component to one channel of
// the record in memory, or clears it; modeless, owned by the main window, one instance.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>

#include "core/FormHost.h"
#include "tools/service/SignalSynthesis.h"

class QGroupBox;
class QPushButton;
class QRadioButton;
class QSlider;

// Both buffers follow and the record counts as changed; the channel table is left alone. Refused
// with the hold's box while a measurement or report holds the record. Stored only by "Добавить".
class frmGenerator : public QDialog, public SingleForm<frmGenerator> {
  Q_OBJECT
  friend class SingleForm<frmGenerator>;

 public:
  // ---- Controls ----
  QGroupBox* fraN = nullptr;
  QSlider* sldN = nullptr;  // 1..32
  QGroupBox* fraA = nullptr;
  QSlider* sldA = nullptr;  // 0..10000 mV
  QGroupBox* fraF = nullptr;
  QSlider* sldF1 = nullptr;  // 0..1000 Hz, "Грубо"
  QSlider* sldF2 = nullptr;  // 0..99 hundredths, "Точно"
  QGroupBox* fraS = nullptr;
  QSlider* sldS = nullptr;  // 0..359 degrees
  QGroupBox* FrameC = nullptr;
  QSlider* SliderC = nullptr;              // 0..10000 mV
  std::array<QRadioButton*, 2> optType{};  // 0 sine, 1 square
  QPushButton* cmdAdd = nullptr;
  QPushButton* cmdClear = nullptr;
  QPushButton* cmdClose = nullptr;

  // ---- Values (section Generator) ----
  std::int32_t N = 1;
  generator::Wave W;  // A, F1, F2, S, Type, Const

  // ---- Events ----
  void sldN_Click();
  void sldA_Click();
  void sldF1_Click();
  void sldF2_Click();
  void sldS_Click();
  void SliderC_Click();
  void sldF1_Change();
  void optType_Click(int Index);
  void cmdAdd_Click();
  void cmdClear_Click();
  void cmdClose_Click();

  void OutValuesToFrames();

 protected:
  void reject() override;

 private:
  explicit frmGenerator(QWidget* owner);
  ~frmGenerator() override;
};
