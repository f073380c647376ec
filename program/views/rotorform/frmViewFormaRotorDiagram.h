// "Диаграмма формы ротора": one rotor form as a diagram per pole (pctDiagrama) in the rotor-form
// frame.
#pragma once

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"
#include "views/rotorform/FormaRotorFrame.h"

class frmViewFormaRotorDiagram : public FormaRotorFrame,
                                 public SingleForm<frmViewFormaRotorDiagram, &ViewFormaRotorDiagramLoaded> {
  friend class SingleForm<frmViewFormaRotorDiagram, &ViewFormaRotorDiagramLoaded>;

 public:
  PictureBox* pctDiagrama = nullptr;

  // The drawing procedure.
  void BuildFormaRotorDiagram() { Build(); }

  // The marks of the pop-up menu "Диаграмма формы ротора".
  static FormaRotorDiagramOptions Options();

 private:
  explicit frmViewFormaRotorDiagram(QWidget* owner);
};
