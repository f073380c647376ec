/*
 * Sets up the same frame for the diagram, which draws through PaintFormaRotorDiagram. The settings
 * go to the base constructor together with a font. The drawing function fetches the menu marks
 * through Options whenever it is called, so nothing here keeps a copy of them.
 */
#include "views/rotorform/frmViewFormaRotorDiagram.h"

FormaRotorDiagramOptions frmViewFormaRotorDiagram::Options() {
  FormaRotorDiagramOptions o;
  o.bars = Checked(mnuDiagramaViewType, 1);
  o.extended = Checked(mnuDiagramaView, 2);
  o.monotone = Checked(mnuDiagramaViewColor);
  // Either of the two scale marks is enough to turn the tolerances on.
  o.tolerances = Checked(mnuDiagramaViewScale_STO) || Checked(mnuDiagramaViewScale_GOST);
  o.values = Checked(mnuDiagramaValue);
  return o;
}

namespace {

FormaRotorFrame::Settings DiagramSettings() {
  FormaRotorFrame::Settings s;
  s.caption = QStringLiteral("Диаграмма формы ротора");
  s.tag = QStringLiteral("ViewFormaRotorDiagram");
  s.pictureName = QStringLiteral("pctDiagrama");
  s.hasScale = true;
  s.backgroundStyle = 0;
  s.popup = mnuFormaRotorDiagrams;
  s.initData = ViewHook::FormaRotorDiagramInitData;
  s.outError = ViewHook::FormaRotorDiagramOutError;
  s.build = ViewHook::FormaRotorDiagramBuildFormaRotorDiagram;
  s.copyPicture = ViewHook::FormaRotorDiagramCopyPicture;
  s.drawBackground = ViewHook::FormaRotorDiagramDrawBackground;
  s.drawing = [](QPainter& p, const FormaRotorFrameState& state, const FormaRotorPaintOptions& paint) {
    return PaintFormaRotorDiagram(p, state, frmViewFormaRotorDiagram::Options(), paint);
  };
  return s;
}

}  // namespace

frmViewFormaRotorDiagram::frmViewFormaRotorDiagram(QWidget* /*owner*/)
    : FormaRotorFrame(DiagramSettings(), [] {
        // The base receives a pointer, so the font is static: it is built at the first
        // construction and outlives the window, and a later window gets the same one.
        static const QFont font = FormaRotorDiagramFont();
        return &font;
      }()) {
  setObjectName(QStringLiteral("frmViewFormaRotorDiagram"));
  pctDiagrama = picture;
}
