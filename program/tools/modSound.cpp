#include "tools/modSound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <numbers>

#include "core/modResponsive.h"
#include "model/base/modClock.h"
#include "model/modLog.h"

namespace {

// Time a tone may take beyond its length before it is cut (a device that
// never reports the end).
constexpr int kToneGraceMs = 1000;

// The default output device; false (and one log line per run) when there
// is none.
bool OutputDevice(QAudioDevice& device) {
  device = QMediaDevices::defaultAudioOutput();
  if (!device.isNull()) return true;
  static bool logged = false;
  if (!logged) {
    logged = true;
    WriteLog(LogStamp(Now()) + QStringLiteral(", Sound: no audio output device"));
  }
  return false;
}

// 16-bit samples at the device's own rate, mono when it takes mono.
QAudioFormat ToneFormat(const QAudioDevice& device) {
  QAudioFormat f = device.preferredFormat();
  f.setSampleFormat(QAudioFormat::Int16);
  if (f.sampleRate() <= 0) f.setSampleRate(44100);
  if (f.channelCount() <= 0) f.setChannelCount(1);
  QAudioFormat mono = f;
  mono.setChannelCount(1);
  return device.isFormatSupported(mono) ? mono : f;
}

class SystemTones : public QObject, public ToneOutput {
 public:
  explicit SystemTones(QObject* parent) : QObject(parent) {
    guard_.setSingleShot(true);
    connect(&guard_, &QTimer::timeout, this, [this] { FinishAsync(); });
  }

  void Tone(int hz, int ms) override {
    QAudioDevice device;
    if (ms <= 0 || !OutputDevice(device)) return;
    const QAudioFormat format = ToneFormat(device);
    QByteArray pcm = SinePcm(hz, ms, format.sampleRate(), format.channelCount());
    QBuffer buffer(&pcm);
    buffer.open(QIODevice::ReadOnly);
    QAudioSink sink(device, format);
    QEventLoop wait;
    connect(&sink, &QAudioSink::stateChanged, &wait, [&wait](QAudio::State s) {
      if (s == QAudio::IdleState || s == QAudio::StoppedState) wait.quit();
    });
    QTimer::singleShot(ms + kToneGraceMs, &wait, &QEventLoop::quit);
    sink.start(&buffer);
    // The caller waits as for a system beep: no input reaches the windows
    // meanwhile.
    if (sink.error() == QAudio::NoError) {
      const BusySequence busy;
      wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    sink.stop();
  }

  void ToneAsync(int hz, int ms) override {
    if (sink_ || ms <= 0) return;
    QAudioDevice device;
    if (!OutputDevice(device)) return;
    const QAudioFormat format = ToneFormat(device);
    buffer_.close();
    buffer_.setData(SinePcm(hz, ms, format.sampleRate(), format.channelCount()));
    buffer_.open(QIODevice::ReadOnly);
    sink_ = new QAudioSink(device, format, this);
    connect(sink_, &QAudioSink::stateChanged, this, [this](QAudio::State s) {
      if (s == QAudio::IdleState || s == QAudio::StoppedState) FinishAsync();
    });
    guard_.start(ms + kToneGraceMs);
    sink_->start(&buffer_);
    if (sink_ && sink_->error() != QAudio::NoError) FinishAsync();
  }

 private:
  void FinishAsync() {
    guard_.stop();
    QAudioSink* sink = sink_;
    if (!sink) return;
    sink_ = nullptr;
    sink->disconnect(this);
    sink->stop();
    sink->deleteLater();  // it may be inside its own signal
  }

  QPointer<QAudioSink> sink_;
  QBuffer buffer_;
  QTimer guard_;
};

class SystemSounds : public QObject, public SoundPlayer {
 public:
  explicit SystemSounds(QObject* parent) : QObject(parent) {}

  bool Play(const QString& path) override {
    QAudioDevice device;
    if (!OutputDevice(device)) return false;
    if (!effect_) effect_ = new QSoundEffect(device, this);
    effect_->stop();
    // The file is written anew before every play under the same name: a
    // query of its own makes the effect load it again instead of keeping
    // the sound it has.
    QUrl url = QUrl::fromLocalFile(path);
    url.setQuery(QStringLiteral("play=%1").arg(++serial_));
    effect_->setSource(url);
    effect_->play();
    return true;
  }

 private:
  QPointer<QSoundEffect> effect_;
  quint64 serial_ = 0;
};

ToneOutput* g_tones = nullptr;
SoundPlayer* g_sounds = nullptr;

template <class System>
System* SystemOutput() {
  static QPointer<System> output;
  if (!output) output = new System(QCoreApplication::instance());
  return output;
}

}  // namespace

ToneOutput& Tones() { return g_tones ? *g_tones : *SystemOutput<SystemTones>(); }
SoundPlayer& Sounds() { return g_sounds ? *g_sounds : *SystemOutput<SystemSounds>(); }

void SetToneOutput(ToneOutput* output) { g_tones = output; }
void SetSoundPlayer(SoundPlayer* player) { g_sounds = player; }

QByteArray SinePcm(int hz, int ms, int sampleRate, int channels, int amplitude) {
  if (ms <= 0 || sampleRate <= 0 || channels <= 0) return {};
  const std::int64_t frames = static_cast<std::int64_t>(sampleRate) * ms / 1000;
  QByteArray pcm;
  pcm.reserve(static_cast<qsizetype>(frames * channels * 2));
  const double step = 2.0 * std::numbers::pi * hz / sampleRate;
  for (std::int64_t i = 0; i < frames; ++i) {
    const auto v =
        static_cast<std::int16_t>(std::lround(amplitude * std::sin(step * static_cast<double>(i))));
    const auto u = static_cast<std::uint16_t>(v);
    for (int c = 0; c < channels; ++c) {
      pcm.append(static_cast<char>(u & 0xFF));
      pcm.append(static_cast<char>(u >> 8));
    }
  }
  return pcm;
}
