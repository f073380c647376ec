// The sound module (see SoundModule.h): tones through an audio sink, WAVE
// files through a sound effect, on the default output device.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QObject>
#include <QPointer>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>
#include <type_traits>

#include "tools/sound/SoundModule.h"

namespace {

// Time a tone may take beyond its length before it is cut (a device that
// never reports the end).
constexpr int kToneGraceMs = 1000;

// The default output device; false (and the program told) when there is none.
bool OutputDevice(const soundmodule::Needs& needs, QAudioDevice& device) {
  device = QMediaDevices::defaultAudioOutput();
  if (!device.isNull()) return true;
  needs.noDevice();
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
  SystemTones(QObject* parent, const soundmodule::Needs& needs) : QObject(parent), needs_(needs) {
    guard_.setSingleShot(true);
    connect(&guard_, &QTimer::timeout, this, [this] { FinishAsync(); });
  }

  void Tone(int hz, int ms) override {
    QAudioDevice device;
    if (ms <= 0 || !OutputDevice(needs_, device)) return;
    const QAudioFormat format = ToneFormat(device);
    QByteArray pcm = needs_.sinePcm(hz, ms, format.sampleRate(), format.channelCount());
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
      needs_.waitBegins();
      wait.exec(QEventLoop::ExcludeUserInputEvents);
      needs_.waitEnds();
    }
    sink.stop();
  }

  void ToneAsync(int hz, int ms) override {
    if (sink_ || ms <= 0) return;
    QAudioDevice device;
    if (!OutputDevice(needs_, device)) return;
    const QAudioFormat format = ToneFormat(device);
    buffer_.close();
    buffer_.setData(needs_.sinePcm(hz, ms, format.sampleRate(), format.channelCount()));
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

  const soundmodule::Needs needs_;
  QPointer<QAudioSink> sink_;
  QBuffer buffer_;
  QTimer guard_;
};

class SystemSounds : public QObject, public SoundPlayer {
 public:
  SystemSounds(QObject* parent, const soundmodule::Needs& needs) : QObject(parent), needs_(needs) {}

  bool Play(const QString& path) override {
    QAudioDevice device;
    if (!OutputDevice(needs_, device)) return false;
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
  const soundmodule::Needs needs_;
  QPointer<QSoundEffect> effect_;
  quint64 serial_ = 0;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) bool KelvoraSoundOutputs(int version, QObject* parent,
                                                                           const soundmodule::Needs* needs,
                                                                           soundmodule::Outputs* out) {
  static_assert(std::is_same_v<decltype(KelvoraSoundOutputs), soundmodule::Entry>);
  if (version != soundmodule::kVersion || needs == nullptr || out == nullptr) return false;
  auto* tones = new SystemTones(parent, *needs);
  auto* sounds = new SystemSounds(parent, *needs);
  *out = {tones, tones, sounds, sounds};
  return true;
}
