/*
 * Sets up the frame for the harmonics, drawn through PaintFormaSpectrForms. SpectrSettings
 * supplies the base class with its hooks and drawing function, and the drawing function asks
 * Options for the value mark at every call.
 */
#include "views/rotorform/frmViewFormaRotorSpectr.h"

FormaSpectrOptions frmViewFormaRotorSpectr::Options() {
  FormaSpectrOptions o;
  o.values = Checked(mnuSpectrFormsValue);
  return o;
}

namespace {

FormaRotorFrame::Settings SpectrSettings() {
  FormaRotorFrame::Settings s;
  s.caption = QStringLiteral("Спектр формы ротора");
  s.tag = QStringLiteral("ViewFormaRotorSpectr");
  s.pictureName = QStringLiteral("pctSpectrForms");
  // Without a scale bar there is no scale for Options to read either, which is why it fills a
  // single mark.
  s.hasScale = false;
  s.backgroundStyle = 1;
  s.popup = mnuFormaRotorSpectrs;
  s.initData = ViewHook::FormaRotorSpectrInitData;
  s.outError = ViewHook::FormaRotorSpectrOutError;
  s.build = ViewHook::FormaRotorSpectrBuildFormaSpectrForms;
  s.copyPicture = ViewHook::FormaRotorSpectrCopyPicture;
  s.drawBackground = ViewHook::FormaRotorSpectrDrawBackground;
  s.drawing = [](QPainter& p, const FormaRotorFrameState& state, const FormaRotorPaintOptions& paint) {
    return PaintFormaSpectrForms(p, state, frmViewFormaRotorSpectr::Options(), paint);
  };
  return s;
}

}  // namespace

frmViewFormaRotorSpectr::frmViewFormaRotorSpectr(QWidget* /*owner*/)
    : FormaRotorFrame(SpectrSettings(), nullptr) {
  setObjectName(QStringLiteral("frmViewFormaRotorSpectr"));
  pctSpectrForms = picture;
}
