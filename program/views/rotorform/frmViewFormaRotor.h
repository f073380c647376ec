// "Форма ротора": one rotor form as a polar plot (pctForma), with the form
// selector and the scale scroll bar of the rotor-form frame.
#pragma once

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"
#include "views/rotorform/FormaRotorFrame.h"

class frmViewFormaRotor : public FormaRotorFrame,
                          public SingleForm<frmViewFormaRotor, &ViewFormaRotorLoaded> {
  friend class SingleForm<frmViewFormaRotor, &ViewFormaRotorLoaded>;

 public:
  PictureBox* pctForma = nullptr;

  // The drawing procedure.
  void BuildFormaRotor() { Build(); }

  // The marks of the pop-up menu "Форма ротора".
  static FormaRotorPolarOptions Options();

 private:
  explicit frmViewFormaRotor(QWidget* owner);
};
