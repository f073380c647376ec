// frmViewSignal: the drawing pass (state set at once, pixels once per turn of the event loop).
#include <QMetaObject>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstring>

#include "Kelvora.h"
#include "core/KeyedStatusBar.h"
#include "compute/modAccount.h"
#include "core/modCommands.h"
#include "compute/modLibrary.h"
#include "core/modRefresh.h"
#include "mainwindow/frmMain.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modRegistry.h"
#include "signalview/SignalPainter.h"
#include "signalview/SignalPicture.h"
#include "signalview/frmViewSignal.h"

using signalgeo::Nearest;

namespace {

// The phase-mark search of the pass, kept while what it reads stays the
// same: the next pass puts its results back instead of searching again.
struct PhaseMarkSearch {
  // Holds what decides a search's outcome, compared field by field by the defaulted operator==. A
  // new argument that can change the result of the call in Run() needs a field here and a line in
  // Now(), or old marks would be put back for new settings.
  struct Inputs {
    std::uint64_t revision = 0;
    std::int32_t frames = 0, rate = 0, automatic = 0, level = 0, direct = 0, viewBegin = 0, viewEnd = 0,
                 selectBegin = 0, selectEnd = 0, dead = 0, noise = 0, scan = 0;
    double nominal = 0.0;
    std::array<std::int32_t, 32> on{}, type{};
    bool operator==(const Inputs&) const = default;
  };
  static Inputs Now() {
    Inputs in;
    in.revision = SignalData.Revision();
    in.frames = RecordedFrameCount();  // frames never recorded hold no marks
    in.rate = FreqDesc;
    in.automatic = OtmetchickAuto;
    in.level = OtmetchickLevel;
    in.direct = OtmetchickDirect;
    const FrameRange view = AnalysedView(), selection = AnalysisSelection();
    in.viewBegin = view.begin;
    in.viewEnd = view.end;
    in.selectBegin = selection.begin;
    in.selectEnd = selection.end;
    in.dead = OtmetchickDrebezg;
    in.noise = OtmetchickNoise;
    in.scan = RecordPosition;
    in.nominal = FreqRotorN;
    // Each copy takes 32 * 4 = 128 bytes from the head of the table, so the tables must keep
    // 32-bit elements.
    std::memcpy(in.on.data(), ChannelOn.data(), sizeof(in.on));
    std::memcpy(in.type.data(), ChannelType.data(), sizeof(in.type));
    return in;
  }

  // Leaves the marks, speeds and percents in the Otmetchick globals whether it searches or
  // restores, so callers read the globals and need not know which happened.
  void Run() {
    const Inputs in = Now();
    // `valid` covers the first pass, when `inputs` still holds its defaults and there is nothing
    // saved to put back.
    if (valid && in == inputs) {
      Restore();
      return;
    }
    const std::int32_t frames = in.frames;
    KelvoraCall<decltype(Otmetchick)>(
        "Otmetchick", 0, SignalData.data(), frames, ChannelOn.data(), ChannelType.data(), &OtmetchickCount,
        OtmetchickPos.data(), OtmetchickRpm.data(), FreqDesc, FreqRotorN, &OtmetchickRpmFirst,
        &OtmetchickRpmLast, &OtmetchickPercentFirst, &OtmetchickPercentLast, OtmetchickAuto, &OtmetchickLevel,
        &OtmetchickDirect, in.viewBegin, in.viewEnd, in.selectBegin, in.selectEnd, OtmetchickDrebezg,
        OtmetchickNoise, RecordPosition);
    Save();
    // What the next pass will find, the level and polarity the search set
    // included.
    inputs = Now();
    valid = true;
  }

  void Save() {
    // Bounds the copying only: a count of 10005 saves 10001 entries and a negative one saves none,
    // while rawCount keeps the number as it was reported.
    count = std::clamp(OtmetchickCount, 0, 10001);
    positions.assign(OtmetchickPos.data(), OtmetchickPos.data() + count);
    speeds.assign(OtmetchickRpm.data(), OtmetchickRpm.data() + count);
    rawCount = OtmetchickCount;
    first = OtmetchickRpmFirst;
    last = OtmetchickRpmLast;
    percentFirst = OtmetchickPercentFirst;
    percentLast = OtmetchickPercentLast;
  }
  // Const for the saved copy, though it overwrites the globals. Level and polarity are not put
  // back: equal inputs mean they already hold the saved values.
  void Restore() const {
    OtmetchickCount = rawCount;
    std::copy(positions.begin(), positions.end(), OtmetchickPos.data());
    std::copy(speeds.begin(), speeds.end(), OtmetchickRpm.data());
    OtmetchickRpmFirst = first;
    OtmetchickRpmLast = last;
    OtmetchickPercentFirst = percentFirst;
    OtmetchickPercentLast = percentLast;
  }

  bool valid = false;
  Inputs inputs;
  std::int32_t count = 0, rawCount = 0, percentFirst = 0, percentLast = 0;
  std::vector<std::int32_t> positions;
  std::vector<double> speeds;
  double first = 0.0, last = 0.0;
};

// One search shared by the whole program and built on first use, so its saved result outlives any
// single form.
PhaseMarkSearch& PhaseMarks() {
  static PhaseMarkSearch search;
  return search;
}

}  // namespace

bool frmViewSignal::PassAllowed() const {
  return SignalDataN > 0 && FreqDesc > 0 && ViewEnd > ViewBegin && CheckChannelNumber(ActiveChannel) &&
         state_.PictureWidth >= kMinPictureSize && state_.PictureHeight >= kMinPictureSize;
}

// Updates the state before returning but leaves the pixels to a queued call, so several calls
// within one event cost one painting. Code that reads the picture's pixels straight afterwards has
// to call FlushPicture() first.
void frmViewSignal::BuildSignal() {
  if (!PassAllowed()) return;
  // The drawing crew wakes while the pass is prepared.
  ExpectSignalScene(state_);
  PrepareSignal();
  RequestPicture();
}

void frmViewSignal::PrepareSignal() {
  SignalViewState& s = state_;
  RefreshRotation();
  OutInfoToStatusBar();
  s.CrossX = s.CrossY = -1;
  pctSignal->SetCrossHair(-1, -1);
  // The mouse steps and AddRemark() turn pixels into frames with this value until the next pass,
  // so a change of zoom, width or record length needs a pass before they are used.
  s.PixelsPerSample = signalgeo::PixelsPerSampleOf(s.SliderH.Value, s.PictureWidth, RecordedFrameCount());
  if (Checked(mnuSignalLineCenter))
    s.DrawX = Nearest(signalgeo::FrameXSpan(s.CenterSample, ViewBegin, ViewEnd, s.PictureWidth));
  // Every shown channel gets its zero line (the middle when it had none) and
  // its scale (the automatic one when it had none) for good.
  std::int32_t lastShown = 0;
  for (std::int32_t n = 1; n <= 32; ++n) {
    if (!ChannelDrawn(n)) continue;
    if (ChannelY(n) == kNoZeroLine) ChannelY(n) = Nearest(s.PictureHeight / 2.0);
    // The count is held at 1 or more, so the picture is never shared out among zero channels.
    if (!ScaleSet(ChannelYm(n))) ChannelYm(n) = AutoScaleOf(n, std::max(1, CountChannelsShown()));
    s.ChannelPixelScale = signalgeo::ChannelPixelScaleOf(s.PictureHeight, ChannelVolume(n), ChannelYm(n));
    // ChannelPixelScale is overwritten on each turn; the active channel's scale is set aside
    // because CrossHairStep() converts with it between passes.
    if (n == ActiveChannel) s.ActivePixelScale = s.ChannelPixelScale;
    lastShown = n;
  }
  if (lastShown != 0) SetDimensionByScale(ChannelYm(lastShown));
  RefreshElementsImposition();
}

// The search runs first because the channel test and the text below read what it leaves in the
// globals. Without a main window the text is still built and only the panel is skipped.
void frmViewSignal::RefreshRotation() {
  PhaseMarks().Run();
  frmMain* main = MainForm();
  KeyedStatusBar* bar = main ? main->StatusBar : nullptr;
  if (FindOtmetchickChannel() == 0) {
    if (bar) bar->SetPanelVisible(QStringLiteral("FreqRotor"), false);
    return;
  }
  RotationText =
      RotationTextOf(OtmetchickRpmFirst, OtmetchickRpmLast, OtmetchickPercentFirst, OtmetchickPercentLast);
  if (bar) {
    bar->SetPanelVisible(QStringLiteral("FreqRotor"), true);
    bar->SetText(QStringLiteral("FreqRotor"), RotationText);
  }
}

void frmViewSignal::RequestPicture() {
  if (picturePending_) return;
  picturePending_ = true;
  // With `this` as the context object, Qt drops the queued call if the form is destroyed before it
  // runs.
  QMetaObject::invokeMethod(
      this, [this] { FlushPicture(); }, Qt::QueuedConnection);
}

void frmViewSignal::FlushPicture() {
  // After a direct call, as from DetectNumberChannelOnSignal(), the queued one still arrives; it
  // finds the flag down and does not paint twice.
  if (!picturePending_) return;
  // Lowered before the painting, so a request made during it queues a new picture instead of being
  // lost.
  picturePending_ = false;
  // The full refresh step on its way draws it.
  if (ViewsWaitForTheStep::Now()) return;
  DrawPicture();
}

SignalScene frmViewSignal::Scene(ColumnSource source) const {
  return BuildSignalScene(state_, pctSignal->font(), source);
}

void frmViewSignal::DrawPicture() {
  // Asked again because the record, the view or the size may have changed between the request and
  // this turn of the event loop.
  if (!PassAllowed()) return;
  ++passCount_;
  BuildSignalSceneTracesLater(scene_, state_, pctSignal->font());
  PaintOptions options;
  options.band = false;  // an overlay of the picture
  backdrop_.Paint(pctSignal->Buffer(), scene_, options, pctSignal->Background(), pctSignal->BackColor(),
                  [this] { pctSignal->Cls(); });
  pctSignal->SetBand(scene_.hasBand, scene_.band);
  pctSignal->Refresh();
}

// Moves only the overlay band, with no new scene, which lets a selection drag call it on every
// mouse move. SelectBegin below 1 means no selection.
void frmViewSignal::BuildSelectRegion() {
  if (SelectBegin < 1) {
    pctSignal->SetBand(false);
    return;
  }
  pctSignal->SetBand(
      true, signalgeo::SelectionBand(SelectBegin, SelectEnd, ViewBegin, ViewEnd, state_.PictureWidth));
}

void frmViewSignal::RequestAccountActiveChannel() {
  if (accountPending_) return;
  accountPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        accountPending_ = false;
        // The full refresh step on its way computes all of it.
        if (ViewsWaitForTheStep::Now()) return;
        // The rotation speeds of a selection dragged meanwhile.
        RefreshRotation();
        AccountActiveChannel();
      },
      Qt::QueuedConnection);
}

void frmViewSignal::SetMaxValueMas() {
  // A new record length refits the window and stores the zoom; otherwise the global function of
  // the same name, reached through ::, adjusts the state and reports whether anything changed. The
  // controls are synchronised in either case.
  if (RecordLengthChanged(state_)) {
    FitWindowToRecord(state_);
    SaveSettingLong(QStringLiteral("Config"), QStringLiteral("SliderH"), state_.SliderH.Value);
    SliderH_Change();
  } else if (::SetMaxValueMas(state_)) {
    SliderH_Change();
    ConfigSliderH();
  }
  SyncControls();
}

std::int32_t frmViewSignal::DetectNumberChannelOnSignal(float X, float Y) {
  // The channel is recognised by the colour of its pixels, so a picture still pending is painted
  // before the buffer is read. Points outside the image read as -1, and a result that is no active
  // channel becomes 0.
  FlushPicture();
  const QImage& image = pctSignal->Buffer();
  const std::int32_t found = signalgeo::ChannelInBox(
      X, Y, [&image](int x, int y) { return image.valid(x, y) ? VbColorOf(image.pixel(x, y)) : -1; },
      ChannelColor.data(), ActiveChannel);
  return CheckChannelNumber(found) && ChannelActive(found) != 0 ? found : 0;
}
