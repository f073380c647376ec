// The probe-frequency and filter windows: loading, the input type, keys on
// the real grid, Apply and its refusals, the reload by the refresh step,
// the activation that selects a probe column, filtering a record of known
// sines, the phase-marker question and the help text.
#include <QCheckBox>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <functional>

#include "core/modRefresh.h"
#include "core/modServices.h"
#include "settings/frmSetupFilter.h"
#include "settings/frmSetupProbe.h"
#include "analysis_fixture.h"
#include "support/WindowFit.h"

using namespace analysistest;

namespace {

QString Cell(ChannelGridDialog* d, int row, int col) {
  const QTableWidgetItem* item = d->MSFlexGrid1->item(row - 1, col - 1);
  return item ? item->text() : QStringLiteral("<none>");
}
QString Caption(ChannelGridDialog* d, int col) {
  return d->MSFlexGrid1->horizontalHeaderItem(col - 1)->text();
}
QString Label(ChannelGridDialog* d, int row) { return d->MSFlexGrid1->verticalHeaderItem(row - 1)->text(); }

void Type(ChannelGridDialog* d, int row, int col, const char* keys) {
  d->SetCurrentCell(row, col);
  QTest::keyClicks(d->MSFlexGrid1, QString::fromLatin1(keys));
}

// code = offset + amplitude * sin(2 pi cycles i / frames), rounded.
void WriteSine(int channel, double cycles, double amplitude, int offset = 0) {
  for (std::int32_t f = 1; f <= kFrames; ++f)
    SignalData(channel, f) = static_cast<std::int16_t>(
        offset + std::lround(amplitude * std::sin(2.0 * M_PI * cycles * (f - 1) / kFrames)));
  SignalData.MarkAllChanged();
}

// The largest distance of a channel from a sine.
double Distance(int channel, double cycles, double amplitude) {
  double worst = 0;
  for (std::int32_t f = 1; f <= kFrames; ++f)
    worst = std::max(worst, std::fabs(SignalData(channel, f) -
                                      amplitude * std::sin(2.0 * M_PI * cycles * (f - 1) / kFrames)));
  return worst;
}

class GridWindows : public SettingsFixture {
 protected:
  void TearDown() override {
    frmSetupProbe::Unload();
    frmSetupFilter::Unload();
    ServicesFromAbove().ShowHelp = nullptr;
    PathFileData.clear();
    SettingsFixture::TearDown();
  }
};

}  // namespace

TEST_F(GridWindows, ProbeWindowLoadsTheStoredValues) {
  SwitchOn({1, 3});
  ChannelProbeFreq(3, 3) = 2.5f;
  SaveProbe = true;
  frmSetupProbe* d = frmSetupProbe::Show();
  EXPECT_TRUE(SetupProbeLoaded);
  EXPECT_FALSE(d->isModal());
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Проверочные частоты"));
  EXPECT_EQ(d->MSFlexGrid1->columnCount(), 64);
  EXPECT_EQ(d->MSFlexGrid1->rowCount(), 3);  // "Все", channels 1 and 3
  EXPECT_EQ(Caption(d, 3), QStringLiteral("N3"));
  EXPECT_EQ(Label(d, 1), QStringLiteral("Все"));
  EXPECT_EQ(Label(d, 3), QStringLiteral("Канал №3 (Виброперемещение:  )"));
  EXPECT_EQ(Cell(d, 3, 3), QStringLiteral("2"));  // 2.5 * 60 / 83.3 = 1.80
  EXPECT_EQ(d->CurrentRow(), 1);
  EXPECT_EQ(d->CurrentCol(), 1);
  EXPECT_TRUE(d->chkSaveProbe->isChecked());
  EXPECT_TRUE(d->optType[0]->isChecked());

  d->optType[1]->click();
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("ProbeType")), QStringLiteral("1"));
  EXPECT_EQ(Caption(d, 3), QStringLiteral("F3, Гц"));
  EXPECT_EQ(Cell(d, 3, 3), QStringLiteral("2.50"));
}

TEST_F(GridWindows, KeysOnTheGridEditTheCurrentCell) {
  SwitchOn({1, 2});
  frmSetupFilter* d = frmSetupFilter::Show();
  Type(d, 2, 2, "12");
  QTest::keyClick(d->MSFlexGrid1, Qt::Key_Backspace);
  Type(d, 2, 2, "5,.-x");
  EXPECT_EQ(Cell(d, 2, 2), QStringLiteral("15"));
  EXPECT_EQ(d->CurrentRow(), 2);  // no typing search moved the cell
  EXPECT_EQ(d->CurrentCol(), 2);
  QTest::keyClick(d->MSFlexGrid1, Qt::Key_Right);
  EXPECT_EQ(d->CurrentCol(), 3);
  Type(d, 3, 1, "4");
  QTest::keyClick(d->MSFlexGrid1, Qt::Key_Delete);
  EXPECT_EQ(Cell(d, 3, 1), QString());
  EXPECT_EQ(Cell(d, 2, 2), QStringLiteral("15"));
  d->cmdClear->click();
  EXPECT_EQ(Cell(d, 2, 2), QString());
}

TEST_F(GridWindows, EnterInTheGridEndsTheCellNotTheWindow) {
  SwitchOn({1, 2});
  const float before = ChannelProbeFreq(2, 2);
  frmSetupProbe* d = frmSetupProbe::Show();
  d->MSFlexGrid1->setFocus();
  Type(d, 3, 2, "7");
  for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
    QTest::keyClick(d->MSFlexGrid1, enter);
    ASSERT_EQ(frmSetupProbe::Instance(), d);
    EXPECT_TRUE(d->isVisible());
  }
  EXPECT_EQ(Cell(d, 3, 2), QStringLiteral("7"));
  EXPECT_EQ(ChannelProbeFreq(2, 2), before);  // nothing applied
  // OK itself still applies and closes.
  d->cmdOK->click();
  EXPECT_FALSE(SetupProbeLoaded);
}

// The refresh step fills the open window again in place: the window stays,
// the current cell is where loading puts it, and what was typed and not
// applied (a cell, the check box) stays for the next Apply.
TEST_F(GridWindows, ApplyAndTheRefreshRebuildTheGridInPlace) {
  SwitchOn({1, 2});
  PathFileData = QStringLiteral("/data/a.klv");  // the record of a file: Apply marks it changed
  frmSetupProbe* d = frmSetupProbe::Show();
  QPointer<frmSetupProbe> window(d);
  d->optType[1]->click();
  Type(d, 2, 1, "40");
  Type(d, 1, 2, "25");
  d->chkSaveProbe->setChecked(true);
  d->cmdApply->click();
  FlushDeletes();
  ASSERT_FALSE(window.isNull());
  EXPECT_EQ(frmSetupProbe::Instance(), d);
  EXPECT_TRUE(SetupProbeLoaded);
  EXPECT_EQ(ChannelProbeFreq(1, 1), 40.0f);
  EXPECT_EQ(ChannelProbeFreq(2, 1), 25.0f);
  EXPECT_EQ(ChannelProbeFreq(2, 2), 25.0f);
  EXPECT_TRUE(SaveProbe);
  EXPECT_FALSE(DataSave);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(GetSetting(QStringLiteral("ProbeFreq"), QStringLiteral("ProbeFreq2N2")), QStringLiteral("25"));
  EXPECT_EQ(GetSetting(QStringLiteral("Config"), QStringLiteral("SaveProbe")), QStringLiteral("True"));
  EXPECT_EQ(Cell(d, 2, 1), QStringLiteral("40.00"));
  EXPECT_EQ(Cell(d, 3, 2), QStringLiteral("25.00"));
  EXPECT_EQ(Cell(d, 1, 2), QString());
  EXPECT_EQ(d->CurrentRow(), 1);
  EXPECT_EQ(d->CurrentCol(), 1);

  // A new channel switched on elsewhere, edits not applied: the refresh
  // lists the channel and keeps the edits, and OK stores them.
  SwitchOn({4});
  Type(d, 2, 5, "7");
  d->chkSaveProbe->setChecked(false);
  AccountAllAndRefresh(1);
  FlushDeletes();
  ASSERT_FALSE(window.isNull());
  EXPECT_EQ(d->MSFlexGrid1->rowCount(), 4);
  EXPECT_EQ(Cell(d, 2, 5), QStringLiteral("7"));
  EXPECT_EQ(Cell(d, 2, 1), QStringLiteral("40.00"));
  EXPECT_FALSE(d->chkSaveProbe->isChecked());

  d->cmdOK->click();
  FlushDeletes();
  EXPECT_TRUE(window.isNull());
  EXPECT_FALSE(SetupProbeLoaded);
  EXPECT_EQ(ChannelProbeFreq(5, 1), 7.0f);
  EXPECT_EQ(ChannelProbeFreq(1, 1), 40.0f);
  EXPECT_FALSE(SaveProbe);
}

// During a measurement Apply and OK store nothing: the probe frequencies and
// the filters are fields of the record that its file carries, and a filter
// would change streamed samples. The window keeps what was typed (the row
// "Все" too), and Apply after the stop stores it.
TEST_F(GridWindows, DuringAcquisitionApplyLeavesItsTexts) {
  const struct {
    const char* name;
    std::function<ChannelGridDialog*()> show;
    std::function<float(int k, int channel)> stored;
  } windows[] = {
      {"probe frequencies", [] { return static_cast<ChannelGridDialog*>(frmSetupProbe::Show()); },
       [](int k, int n) { return ChannelProbeFreq(k, n); }},
      {"filters", [] { return static_cast<ChannelGridDialog*>(frmSetupFilter::Show()); },
       [](int k, int n) { return ChannelFilter(k, n); }},
  };
  SwitchOn({1, 2});
  for (const auto& w : windows) {
    SCOPED_TRACE(w.name);
    WriteSine(1, 10, 1000);
    WriteSine(2, 200, 500);
    const std::uint64_t samples = SignalData.Revision();
    SetChecked(mnuFileRecord, true);
    ChannelGridDialog* d = w.show();
    d->optType[1]->click();
    Type(d, 1, 2, "30");
    Type(d, 2, 1, "8");
    dialogs::Script::ClearShown();
    d->cmdApply->click();
    d->cmdOK->click();
    ASSERT_EQ(Shown().size(), 2u);
    for (const auto& box : Shown()) EXPECT_TRUE(box.text.startsWith(QStringLiteral("Идет измерение")));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(SignalData.Revision(), samples);
    for (int n : {1, 2})
      for (int k : {1, 2}) EXPECT_EQ(w.stored(k, n), -1.0f) << k << " " << n;
    EXPECT_EQ(Cell(d, 1, 2), QStringLiteral("30"));
    EXPECT_EQ(Cell(d, 2, 1), QStringLiteral("8"));

    SetChecked(mnuFileRecord, false);
    d->cmdOK->click();
    FlushDeletes();
    EXPECT_EQ(w.stored(2, 1), 30.0f);
    EXPECT_EQ(w.stored(2, 2), 30.0f);
    EXPECT_EQ(w.stored(1, 1), 8.0f);
    for (int n : {1, 2})
      for (int k : {1, 2}) ChannelProbeFreq(k, n) = ChannelFilter(k, n) = -1.0f;
  }
}

// A cell that does not read stops Apply before anything changes: the
// table, the store, the flags and the texts typed stay as they were.
TEST_F(GridWindows, ApplyCommitsNothingWhenACellDoesNotRead) {
  SwitchOn({1, 2});
  frmSetupProbe* d = frmSetupProbe::Show();
  d->optType[1]->click();
  Type(d, 2, 1, "5");
  Type(d, 3, 1, "9999999999999999999999999999999999999999");
  Type(d, 1, 2, "3");
  d->chkSaveProbe->setChecked(true);
  dialogs::Script::ClearShown();
  EXPECT_FALSE(d->ApplyProbe());
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].icon(), vbCritical);
  EXPECT_EQ(Shown()[0].title, QStringLiteral("Пробные частоты"));
  EXPECT_TRUE(Shown()[0].text.startsWith(QStringLiteral("Ошибка настройки пробных частот: ")));
  EXPECT_EQ(ChannelProbeFreq(1, 1), -1.0f);
  EXPECT_EQ(ChannelProbeFreq(2, 2), -1.0f);
  EXPECT_FALSE(SaveProbe);
  EXPECT_TRUE(DataSave);
  EXPECT_EQ(refreshes, 0);
  EXPECT_TRUE(GetSetting(QStringLiteral("ProbeFreq"), QStringLiteral("ProbeFreq1N1")).isEmpty());
  EXPECT_EQ(Cell(d, 2, 1), QStringLiteral("5"));
  EXPECT_EQ(Cell(d, 1, 2), QStringLiteral("3"));
  d->cmdOK->click();
  EXPECT_TRUE(SetupProbeLoaded);
}

TEST_F(GridWindows, HarmonicInputWithoutRatedSpeedRefusesSilently) {
  SwitchOn({1});
  FreqRotorN = 0;
  frmSetupProbe* d = frmSetupProbe::Show();
  Type(d, 2, 1, "3");
  dialogs::Script::ClearShown();
  d->cmdOK->click();
  EXPECT_TRUE(SetupProbeLoaded);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(ChannelProbeFreq(1, 1), -1.0f);
  EXPECT_EQ(refreshes, 0);
}

// Activation selects the active channel's row in the column that the
// spectrum view named, once.
TEST_F(GridWindows, ActivationSelectsTheProbeColumnOfTheActiveChannel) {
  const struct {
    bool visible;
    int active;
    int column;
    int row, col;  // the current cell after the activation
  } cases[] = {
      {true, 5, 3, 5, 3},   // the fourth of channels 1, 2, 3, 5, 8, 9, 10, 11
      {false, 5, 7, 6, 7},  // all listed: channel 5 on row 6
      {true, 4, 3, 2, 6},   // switched off, no row: the cell stays
      {true, 5, 0, 2, 6},   // no column named
      {true, 5, 65, 2, 6},  // no such column
  };
  SwitchOn({1, 2, 3, 5, 8, 9, 10, 11});
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "active " << c.active << " column " << c.column);
    VisibleChannels = c.visible;
    ActiveChannel = c.active;
    frmSetupProbe* d = frmSetupProbe::Show();
    d->SetCurrentCell(2, 6);
    ProbeSelectCol = c.column;
    d->Form_Activate();
    EXPECT_EQ(d->CurrentRow(), c.row);
    EXPECT_EQ(d->CurrentCol(), c.col);
    EXPECT_EQ(ProbeSelectCol, 0);
    d->SetCurrentCell(2, 6);
    d->Form_Activate();  // a later activation leaves the cell alone
    EXPECT_EQ(d->CurrentCol(), 6);
    frmSetupProbe::Unload();
    FlushDeletes();
  }
  // The spectrum view's way in.
  ActiveChannel = 3;
  ProbeSelectCol = 9;
  ServicesFromAbove().ShowSetupProbe = ShowSetupProbe;
  ServicesFromAbove().ShowSetupProbe();
  ASSERT_TRUE(SetupProbeLoaded);
  EXPECT_EQ(frmSetupProbe::Instance()->CurrentRow(), 4);
  EXPECT_EQ(frmSetupProbe::Instance()->CurrentCol(), 9);
  ServicesFromAbove().ShowSetupProbe = nullptr;
}

TEST_F(GridWindows, FilterWindowLoadsOnTheActiveChannel) {
  SwitchOn({3, 4});
  VisibleChannels = false;
  ActiveChannel = 3;
  ChannelFilter(2, 3) = 0.0f;
  ChannelFilter(3, 4) = 7.5f;
  frmSetupFilter* d = frmSetupFilter::Show();
  EXPECT_EQ(d->windowTitle(), QStringLiteral("Фильтр"));
  EXPECT_EQ(d->MSFlexGrid1->columnCount(), 4);
  EXPECT_EQ(d->MSFlexGrid1->rowCount(), 33);
  EXPECT_EQ(d->CurrentRow(), 4);
  EXPECT_EQ(d->CurrentCol(), 1);
  EXPECT_EQ(Caption(d, 1), QStringLiteral("ФВЧ"));
  EXPECT_EQ(Caption(d, 4), QStringLiteral("Тунель"));
  EXPECT_EQ(Cell(d, 4, 2), QStringLiteral("0"));
  EXPECT_EQ(Cell(d, 5, 3), QStringLiteral("5"));  // 7.5 * 60 / 83.3 = 5.40
  EXPECT_TRUE(d->MSFlexGrid1->verticalHeaderItem(0)->textAlignment() & Qt::AlignRight);
  frmSetupFilter::Unload();
  FlushDeletes();

  // Harmonic input without a rated speed: the plain stored values stay.
  FreqRotorN = 0;
  d = frmSetupFilter::Show();
  EXPECT_EQ(Cell(d, 5, 3), QStringLiteral("7.5"));
}

// A low-pass between two sines (10 and 200 lines of a record of 1024
// frames at 1024 Hz) leaves the lower one.
TEST_F(GridWindows, LowPassRemovesTheUpperSine) {
  SwitchOn({1, 2});
  for (std::int32_t f = 1; f <= kFrames; ++f) {
    const double x = 2.0 * M_PI * (f - 1) / kFrames;
    SignalData(1, f) =
        static_cast<std::int16_t>(std::lround(1000 * std::sin(10 * x) + 500 * std::sin(200 * x)));
  }
  WriteSine(2, 200, 500);
  SignalData.MarkAllChanged();
  PathFileData = QStringLiteral("/data/a.klv");  // the record of a file: Apply marks it changed
  const std::uint64_t before = SignalData.Revision();
  frmSetupFilter* d = frmSetupFilter::Show();
  d->optType[1]->click();
  Type(d, 2, 2, "50");
  d->cmdApply->click();
  EXPECT_EQ(ChannelFilter(2, 1), 50.0f);
  EXPECT_LE(Distance(1, 10, 1000), 2.0);
  EXPECT_LE(Distance(2, 200, 500), 0.0 + 1.0);  // no filter value: untouched
  EXPECT_GT(SignalData.Revision(), before);
  for (std::int32_t f : {1, 100, 517, kFrames}) EXPECT_EQ(SignalDataR8(1, f), SignalData(1, f));
  EXPECT_FALSE(DataSave);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(GetSetting(QStringLiteral("Filter"), QStringLiteral("Filter2N1")), QStringLiteral("50"));
  EXPECT_EQ(Cell(d, 2, 2), QStringLiteral("50.00"));
}

TEST_F(GridWindows, PhaseMarkerQuestion) {
  const struct {
    int answer;
    bool applied;
    bool markerFiltered;
  } cases[] = {{vbYes, true, true}, {vbNo, true, false}, {vbCancel, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    SetUp();
    SwitchOn({1, 2, 3});
    ChannelType(2) = 3;
    ChannelType(3) = 3;
    for (int n : {1, 2, 3}) WriteSine(n, 200, 500);
    frmSetupFilter* d = frmSetupFilter::Show();
    d->optType[1]->click();
    Type(d, 1, 2, "50");  // "Все": every channel, both markers included
    dialogs::Script::ClearShown();
    dialogs::Script::Push(c.answer);
    EXPECT_EQ(d->ApplyFilter(), c.applied);
    ASSERT_EQ(Shown().size(), 1u);  // only the first marker is asked about
    EXPECT_EQ(Shown()[0].text, QStringLiteral("Фильтровать сигнал отметчика?"));
    EXPECT_EQ(Shown()[0].title, QStringLiteral("Фильтр"));
    EXPECT_EQ(Shown()[0].buttons(), vbYesNoCancel);
    EXPECT_EQ(Shown()[0].icon(), vbExclamation);
    const bool filtered[] = {c.applied, c.markerFiltered, c.applied};
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(Distance(n, 200, 500) < 2.0, !filtered[n - 1]);
      EXPECT_EQ(ChannelFilter(2, n), filtered[n - 1] ? 50.0f : -1.0f);
    }
    EXPECT_EQ(refreshes, c.applied ? 1 : 0);
    EXPECT_EQ(GetSetting(QStringLiteral("Filter"), QStringLiteral("Filter2N1")).isEmpty(), !c.applied);
    if (!c.applied) {
      EXPECT_EQ(Cell(d, 1, 2), QStringLiteral("50"));  // the grid keeps what was typed
    }
    if (c.answer == vbNo) {
      EXPECT_EQ(Cell(d, 3, 2), QString());
    }
    frmSetupFilter::Unload();
    TearDown();
  }
}

// A long record browsed at 1:8: FreqDesc is already the rate of the frames
// in memory (1,024 Hz here), so a low-pass at 100 Hz keeps 50 Hz and
// removes 200 Hz.
TEST_F(GridWindows, DecimatedRecordIsFilteredAtItsOwnRate) {
  SwitchOn({1, 2});
  WriteSine(1, 50, 1000);
  WriteSine(2, 200, 1000);
  SolidBlockView = 8;
  frmSetupFilter* d = frmSetupFilter::Show();
  d->optType[1]->click();
  Type(d, 1, 2, "100");  // "Все"
  EXPECT_TRUE(d->ApplyFilter());
  EXPECT_LT(Distance(1, 50, 1000), 2.0);
  EXPECT_LT(Distance(2, 0, 0), 2.0);
  SolidBlockView = 1;
}

TEST_F(GridWindows, FilterRefusesWithoutARecordOrBlock) {
  const struct {
    std::int32_t* value;
  } cases[] = {{&SignalDataN}, {&FreqDesc}, {&SolidBlockView}, {&BlockSizeFFT}};
  SwitchOn({1});
  WriteSine(1, 200, 500);
  for (const auto& c : cases) {
    const std::int32_t kept = *c.value;
    *c.value = 0;
    frmSetupFilter* d = frmSetupFilter::Show();
    d->optType[1]->click();
    Type(d, 2, 2, "50");
    d->cmdOK->click();
    EXPECT_TRUE(SetupFilterLoaded);
    EXPECT_EQ(ChannelFilter(2, 1), -1.0f);
    EXPECT_LT(Distance(1, 200, 500), 1.0);
    EXPECT_EQ(refreshes, 0);
    *c.value = kept;
    frmSetupFilter::Unload();
    FlushDeletes();
  }
}

TEST_F(GridWindows, HelpShowsTheTwelveParagraphsOverTheWindow) {
  SwitchOn({1});
  QWidget* owner = nullptr;
  QString shown;
  ServicesFromAbove().ShowHelp = [&](QWidget* w) {
    owner = w;
    shown = HelpText;
  };
  frmSetupFilter* d = frmSetupFilter::Show();
  EXPECT_EQ(d->cmdHelp->text(), QStringLiteral("?"));
  EXPECT_EQ(d->cmdHelp->toolTip(), QStringLiteral("Помощь"));
  d->cmdHelp->click();
  EXPECT_EQ(owner, d);
  const QStringList parts = shown.split(QStringLiteral("\r\n\r\n"));
  ASSERT_EQ(parts.size(), 13);
  EXPECT_TRUE(parts[12].isEmpty());
  EXPECT_EQ(parts[0], QStringLiteral("Функция фильтрации сигнала."));
  EXPECT_EQ(parts[6], QStringLiteral("Кнопка \"Очистка\" производит очистку всех полей."));
  EXPECT_EQ(
      parts[11],
      QStringLiteral("Для одновременной фильтрации сигналов по всем каналам, значения вводятся в строку "
                     "\"Все\"."));
}

TEST_F(GridWindows, Screenshots) {
  SwitchOn({1, 2, 3, 5});
  ColorType = true;
  ChannelType(1) = 0;
  ChannelType(2) = 1;
  ChannelType(3) = 3;
  ChannelType(5) = 14;
  ChannelPlace(1) = QStringLiteral("ВГП");
  ChannelDirect(1) = QStringLiteral("+X");
  ChannelProbeFreq(1, 1) = 1.388f;
  ChannelProbeFreq(2, 1) = 2.777f;
  ChannelFilter(2, 2) = 50.0f;
  ChannelFilter(1, 5) = 0.5f;
  frmSetupProbe* p = frmSetupProbe::Show();
  Type(p, 1, 3, "4");
  drawing::SaveScreenshot(p, QStringLiteral("frmSetupProbe"));
  frmSetupFilter* f = frmSetupFilter::Show();
  f->optType[1]->click();
  drawing::SaveScreenshot(f, QStringLiteral("frmSetupFilter"));
}

// Long row labels (a displacement channel with a long place and direction)
// and the column captions of both input types show whole.
TEST_F(GridWindows, LabelsCaptionsAndButtonsShowWhole) {
  SwitchOn({1, 11});
  ChannelType(1) = 15;
  ChannelType(11) = 1;
  ChannelPlace(11) = QStringLiteral("Крестовина");
  ChannelDirect(11) = QStringLiteral("Радиальное");
  for (QDialog* d : std::initializer_list<QDialog*>{frmSetupProbe::Show(), frmSetupFilter::Show()}) {
    for (QRadioButton* type : d->findChildren<QRadioButton*>()) {
      type->click();
      QCoreApplication::processEvents();
      const std::vector<fit::Offender> cut = fit::Check(d, d->objectName());
      EXPECT_TRUE(cut.empty()) << type->text().toStdString() << "\n" << fit::Describe(cut);
    }
    d->close();
    QCoreApplication::processEvents();
  }
}
