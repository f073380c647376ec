// The channel setup dialog: row enabling by type, type defaults, colour sets
// and the line settings of a channel.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include "acquisition/SetupChannelsRules.h"
#include "acquisition/frmSetupChannels.h"
#include "compute/modAccount.h"
#include "core/TextSizes.h"
#include "model/modGlobal.h"
#include "core/modRnd.h"
#include "core/modServices.h"
#include "model/modTables.h"
#include "model/twips.h"
#include "core/ShownComputations.h"

using namespace setupchannels;

namespace {

// A value that is neither Shown nor Hidden leaves the widget as the previous type left it.
void ApplyShow(QWidget* w, RowShow show) {
  if (show == RowShow::Shown) w->show();
  if (show == RowShow::Hidden) w->hide();
}

}  // namespace

// Brings one row in line with its switch, its type and the state of the acquisition. The other
// handlers here call it after changing a type or a colour, since it also repaints the row.
void frmSetupChannels::EnableElements(int Index) {
  const bool on = chkChannel(Index)->isChecked();
  const bool editable = on && !AcquisitionRunning();
  for (QWidget* w : std::initializer_list<QWidget*>{
           pctColor(Index), cmbChannel(Index), cmbPlace(Index), cmbDirect(Index), cmbVolume(Index),
           txtSensorName(Index), txtKu(Index), cmdSetKu(Index), txtZero(Index), cmdSetK0(Index), txtF(Index)})
    w->setEnabled(editable);
  // The switch's caption turns grey with the rest of the row.
  PaintChannelRow(Index);

  // These two start hidden and come back only by the type's rule. The other fields get no such
  // reset, so a rule that is silent about them keeps their last visibility.
  cmdSetKu(Index)->hide();
  txtF(Index)->hide();
  const std::int32_t t = cmbChannel(Index)->currentIndex();
  const RowTypeRule& rule = RowRuleOfType(t);
  if (rule.kuWidth > 0) {
    txtKu(Index)->show();
    FitLineEditToText(txtKu(Index), TwipsToPixelsLng(rule.kuWidth));
  }
  if (const QString tip = KuToolTipOfType(t); !tip.isEmpty()) txtKu(Index)->setToolTip(tip);
  ApplyShow(cmdSetKu(Index), rule.setKu);
  ApplyShow(txtZero(Index), rule.zero);
  if (rule.zeroWidth > 0) FitLineEditToText(txtZero(Index), TwipsToPixelsLng(rule.zeroWidth));
  if (const QString tip = ZeroToolTipOfType(t); !tip.isEmpty()) txtZero(Index)->setToolTip(tip);
  ApplyShow(cmdSetK0(Index), rule.setK0);
  ApplyShow(txtF(Index), rule.formula);

  // The common calibration depends on the whole table, not on this row: one switched-on channel of
  // type 0 is enough, and the search stops at the first.
  bool runout = false;
  for (int n = 1; n <= kChannelCount && !runout; ++n)
    runout = chkChannel(n)->isChecked() && cmbChannel(n)->currentIndex() == 0;
  cmdSetup->setEnabled(runout && !AcquisitionRunning());
}

void frmSetupChannels::chkChannel_Click(int Index) { EnableElements(Index); }

void frmSetupChannels::cmbChannel_Click(int Index) {
  // While the form loads, the type's defaults must not replace the texts being loaded.
  if (FormLoading) return;
  const TypeDefaultTexts d = TypeDefaultsOf(cmbChannel(Index)->currentIndex());
  if (d.ku) txtKu(Index)->setText(*d.ku);
  if (d.zero) txtZero(Index)->setText(*d.zero);
  EnableElements(Index);
}

void frmSetupChannels::SaveSetColor(std::int32_t Colour) {
  for (int n = 1; n <= kChannelCount; ++n) {
    ChannelColor(n) = Colour;
    EnableElements(n);
  }
  NoteOwnWrites();
}

// Positions 1 to 5 paint all channels in one colour, 6 takes a colour by channel number, 7 a
// random one, and the rest go by sensor type. A text that matches no set leaves position at 0 and
// changes nothing.
void frmSetupChannels::ImageCombo1_Click() {
  if (FormLoading || RefuseWhileHeld(windowTitle())) return;
  const QString text = ImageCombo1->currentText();
  int position = 0;
  for (int p = 1; p <= kColorSetCount; ++p)
    if (ColorSets()[p - 1].text == text) position = p;
  if (position == 0) return;
  if (position <= 5) {
    SaveSetColor(PlainSetColor(position));
    return;
  }
  for (int n = 1; n <= kChannelCount; ++n) {
    if (position == 6) {
      ChannelColor(n) = ColorSetColor(n);
    } else if (position == 7) {
      ChannelColor(n) = RandomColorOf(Rnd());
    } else {
      // The type shown in the row, applied or not.
      const std::int32_t t = cmbChannel(n)->currentIndex();
      // Two lookups: type to palette number, then number to colour. A type outside 0 to 16 gives k
      // = 0, which fails the next test, and the channel keeps its colour.
      const std::int32_t k = t >= 0 && t <= 16 ? ColorTypeKit(t) : 0;
      if (k >= 1 && k <= 64) ChannelColor(n) = ColorPalette(k);
    }
    EnableElements(n);
  }
  NoteOwnWrites();
}

void frmSetupChannels::pctColor_MouseUp(int Index) {
  if (RefuseWhileHeld(windowTitle())) return;
  // Set before the dialog is shown, so that the channel being edited is already known while it is
  // open.
  SetupLineChannel = Index;
  // The line settings dialog edits the channel's colour and line widths in
  // the channel table itself; the row then shows the new colour.
  if (ServicesFromAbove().ShowSetupLine) ServicesFromAbove().ShowSetupLine(Index);
  PaintChannelRow(Index);
  NoteOwnWrites();
}
