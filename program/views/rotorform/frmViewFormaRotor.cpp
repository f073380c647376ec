/*
 * Sets up the rotor-form frame for the polar plot. PolarSettings gathers the caption, pop-up menu,
 * hooks and drawing function that the base class is constructed with. When the frame calls that
 * function, the menu marks are read through Options and handed to PaintFormaRotor along with the
 * state and paint options.
 */
#include "views/rotorform/frmViewFormaRotor.h"

FormaRotorPolarOptions frmViewFormaRotor::Options() {
  FormaRotorPolarOptions o;
  o.stepped = Checked(mnuFormaView, 0);
  o.monotone = Checked(mnuFormaViewColor);
  o.tolerances = Checked(mnuFormaViewScale_STO) || Checked(mnuFormaViewScale_GOST);
  o.values = Checked(mnuFormaValue);
  return o;
}

namespace {

FormaRotorFrame::Settings PolarSettings() {
  FormaRotorFrame::Settings s;
  s.caption = QStringLiteral("Форма ротора");
  s.tag = QStringLiteral("ViewFormaRotor");
  s.pictureName = QStringLiteral("pctForma");
  s.hasScale = true;
  s.backgroundStyle = 2;
  s.popup = mnuFormaRotorS;
  s.initData = ViewHook::FormaRotorInitData;
  s.outError = ViewHook::FormaRotorOutError;
  s.build = ViewHook::FormaRotorBuildFormaRotor;
  s.copyPicture = ViewHook::FormaRotorCopyPicture;
  s.drawBackground = ViewHook::FormaRotorDrawBackground;
  // The marks are read at drawing time, so a changed one counts from the next drawing.
  s.drawing = [](QPainter& p, const FormaRotorFrameState& state, const FormaRotorPaintOptions& paint) {
    return PaintFormaRotor(p, state, frmViewFormaRotor::Options(), paint);
  };
  return s;
}

}  // namespace

frmViewFormaRotor::frmViewFormaRotor(QWidget* /*owner*/) : FormaRotorFrame(PolarSettings(), nullptr) {
  setObjectName(QStringLiteral("frmViewFormaRotor"));
  pctForma = picture;
}
