// "Спектр формы ротора": the harmonics of one rotor form as bars (pctSpectrForms) in the rotor-form
// frame (no scale bar).
#pragma once

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"
#include "views/rotorform/FormaRotorFrame.h"

class frmViewFormaRotorSpectr : public FormaRotorFrame,
                                public SingleForm<frmViewFormaRotorSpectr, &ViewFormaRotorSpectrLoaded> {
  friend class SingleForm<frmViewFormaRotorSpectr, &ViewFormaRotorSpectrLoaded>;

 public:
  PictureBox* pctSpectrForms = nullptr;

  // The drawing procedure.
  void BuildFormaSpectrForms() { Build(); }

  // The mark of the pop-up menu "Спектр формы ротора".
  static FormaSpectrOptions Options();

 private:
  explicit frmViewFormaRotorSpectr(QWidget* owner);
};
