#include "tools/service/frmPlayerSound.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "Kelvora.h"
#include "common/rounding.h"
#include "core/PictureBox.h"
#include "model/base/modClock.h"
#include "model/modGlobal.h"
#include "core/modDialogs.h"
#include "model/modLog.h"
#include "compute/modLibrary.h"
#include "model/modRegistry.h"
#include "core/modViewHooks.h"
#include "model/twips.h"
#include "datafiles/modFileWave.h"
#include "tools/ToolWidgets.h"
#include "tools/modSound.h"
#include "tools/service/ServiceMath.h"

namespace {

const QColor kTraceColor(0, 255, 0);

// The columns of a picture `width` wide that frames 1..n fall into, as the
// library places them (only a record shorter than the width leaves some
// empty).
std::vector<bool> ColumnsWithFrames(std::int32_t width, std::int32_t n) {
  std::vector<bool> hit(static_cast<std::size_t>(width), n >= width);
  if (n >= width) return hit;
  const double step = static_cast<double>(width) / n;
  double x = 0;
  for (std::int32_t k = 0; k < n; ++k, x += step) {
    const auto c = static_cast<std::int32_t>(x);
    if (c >= 0 && c < width) hit[static_cast<std::size_t>(c)] = true;
  }
  return hit;
}

}  // namespace

frmPlayerSound::frmPlayerSound(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmPlayerSound"));
  setWindowTitle(QStringLiteral("Проигрыватель"));

  pctSignal = new PictureBox(this);
  pctSignal->setObjectName(QStringLiteral("pctSignal"));
  pctSignal->setFixedSize(TwipsToPixelsLng(5535), TwipsToPixelsLng(1695));
  pctSignal->SetBackColor(Qt::black);
  pctSignal->AddOverlay(
      [this](QPainter& p) {
        if (CursorX < 0) return;
        p.setPen(Qt::white);
        p.drawLine(CursorX, 0, CursorX, PreviewHeight);
      },
      PictureBox::OverlayMode::Xor);
  Label1 = new QLabel(QStringLiteral("Частота воспроизведения"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  cmbFreqDescWave = new QComboBox(this);
  cmbFreqDescWave->setObjectName(QStringLiteral("cmbFreqDescWave"));
  txtInfo = new QLineEdit(this);
  txtInfo->setObjectName(QStringLiteral("txtInfo"));
  txtInfo->setReadOnly(true);
  cmdPlay = MakeButton(this, QStringLiteral("Пуск"), "cmdPlay");
  cmdClose = MakeButton(this, QStringLiteral("Закрыть"), "cmdClose");
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));

  auto* rate = new QHBoxLayout;
  rate->addWidget(Label1);
  rate->addWidget(cmbFreqDescWave, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdPlay);
  buttons->addWidget(cmdClose);
  auto* v = new QVBoxLayout(this);
  const int margin = TwipsToPixelsLng(120);
  v->setContentsMargins(margin, margin, margin, margin);
  v->setSpacing(6);
  v->addWidget(pctSignal);
  v->addLayout(rate);
  v->addWidget(txtInfo);
  v->addLayout(buttons);
  // The window keeps the size its contents ask for in the font it is shown
  // with; the rate list is as wide as its longest item.
  cmbFreqDescWave->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  v->setSizeConstraint(QLayout::SetFixedSize);

  // Form_Load: the window is not marked open yet, so choosing the rate
  // writes nothing.
  for (const player::Rate& r : player::kRates) cmbFreqDescWave->addItem(QString::fromUtf16(r.text));
  FreqDescWaveN = player::OpeningRateIndex(FreqDescWaveN);
  cmbFreqDescWave->setCurrentIndex(FreqDescWaveN);
  cmbFreqDescWave_Click();
  WaveReady = false;
  PreviewWidth = pctSignal->width();
  PreviewHeight = pctSignal->height();
  BuildWaveFile();

  RegisterViewHook(ViewHook::PlayerSoundBuildWaveFile, this, [this](int) { BuildWaveFile(); });
  connect(cmbFreqDescWave, &QComboBox::activated, this, [this] { cmbFreqDescWave_Click(); });
  connect(cmdPlay, &QPushButton::clicked, this, [this] { cmdPlay_Click(); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
}

frmPlayerSound::~frmPlayerSound() = default;

void frmPlayerSound::reject() { cmdClose_Click(); }

QString frmPlayerSound::SoundFilePath() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
      .filePath(QStringLiteral("Kelvora.wav"));
}

void frmPlayerSound::StopCursor() {
  Timer1->stop();
  if (CursorX >= 0) {
    CursorX = -1;
    pctSignal->Refresh();
  }
}

void frmPlayerSound::cmbFreqDescWave_Click() {
  StopCursor();
  const int index = cmbFreqDescWave->currentIndex();
  FreqDescWaveN = index;
  if (index >= 0 && index < player::kRateCount) PlayRate = player::kRates[static_cast<std::size_t>(index)].hz;
  SaveSetting(QStringLiteral("Config"), QStringLiteral("FreqDescWaveN"), QString::number(index));
  WaveReady = false;
  if (PlayerSoundLoaded) BuildWaveFile();
}

void frmPlayerSound::BuildWaveFile() {
  // Whatever changed (the record, the active channel), the file is written
  // again at the next start.
  WaveReady = false;
  DrawPicture();
}

bool frmPlayerSound::DrawPicture() {
  const std::int32_t a = ActiveChannel;
  // The recorded frames, as the sound holds them (not the zero codes that
  // fill the arrays up behind them).
  const std::int32_t n = RecordedFrameCount();
  if (PlayRate <= 0 || n <= 0 || PreviewWidth <= 0 || PreviewHeight <= 0 || a < 1 || a > kChannelCount ||
      ChannelYm(a) == 0)
    return false;
  auto* build = KelvoraExport<decltype(AccountDataBuildSignal)>("AccountDataBuildSignal");
  if (!build) return false;
  const std::int32_t w = PreviewWidth;
  const std::int32_t h = PreviewHeight;
  SignalColumnMinMax.Redim(1, w);
  // A physical value equal to the channel's scale lies half the height
  // above the middle line.
  const double scale = h * 0.5 / (std::pow(4.0, ChannelVolume(a)) * ChannelYm(a));
  build(w, kelvora::CLng(h / 2.0), static_cast<double>(w) / n, scale, a - 1, SignalData.data(), n, 0, n - 1,
        ChannelType.data(), ChannelKu.data(), ChannelZero.data(), ChannelVolume.data(),
        ChannelZeroCode.data(), SignalColumnMinMax.data());

  pctSignal->Cls();
  const std::vector<bool> hit = ColumnsWithFrames(w, n);
  const auto row = [h](std::int32_t y) { return std::clamp(y, -1, h); };
  QPolygon trace;
  trace.reserve(2 * w + 1);
  trace << QPoint(0, row(SignalColumnMinMax(1, 1)));
  for (std::int32_t x = 1; x <= w; ++x) {
    // Columns that no frame reaches (a record shorter than the picture) are
    // passed over: the trace joins the columns that have frames.
    if (!hit[static_cast<std::size_t>(x - 1)]) continue;
    trace << QPoint(x, row(SignalColumnMinMax(1, x))) << QPoint(x, row(SignalColumnMinMax(2, x)));
  }
  {
    QPainter p(&pctSignal->Buffer());
    p.setPen(kTraceColor);
    p.drawPolyline(trace);
  }
  pctSignal->Refresh();
  txtInfo->setText(QStringLiteral("Частота дискретизации сигнала: ") + QString::number(FreqDesc) +
                   QStringLiteral(" Гц"));
  return true;
}

void frmPlayerSound::WriteWaveFile() {
  WavePath = SoundFilePath();
  QDir().mkpath(QFileInfo(WavePath).absolutePath());
  WaveReady = ExportWaveSound(WavePath, PlayRate);
}

void frmPlayerSound::cmdPlay_Click() {
  if (PlayRate < 1 || FreqDesc < 1 || SignalDataN < 1 || PreviewWidth < 1) return;
  StopCursor();
  WaveReady = false;
  if (DrawPicture()) WriteWaveFile();
  if (!WaveReady) return;
  if (!Sounds().Play(WavePath)) {
    // Said, not swallowed: nothing would play and the cursor would run.
    WriteLog(LogStamp(Now()) + QStringLiteral(", Player: no audio output device"));
    MsgBox(QStringLiteral("Нет устройства вывода звука: воспроизведение невозможно."), vbExclamation);
    return;
  }
  CursorX = -1;
  PlayStart = MonotonicMs();
  Timer1->start(kCursorTickMs);
}

void frmPlayerSound::Timer1_Timer() {
  if (PlayRate < 1 || SignalDataN < 1) return;
  const std::int32_t x =
      player::CursorX(MonotonicMs() - PlayStart, RecordedFrameCount(), PlayRate, PreviewWidth);
  if (x < 0) {
    StopCursor();
    return;
  }
  CursorX = x;
  pctSignal->Refresh();
}

void frmPlayerSound::cmdClose_Click() { Unload(); }
