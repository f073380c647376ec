// The record's values as tab-separated text for the clipboard ("Копировать значения"), built in
// blocks of 1024 frames so the command can show progress and take a cancel.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// Overlay mode copies every shown channel ascending, else the active one; a value is (code −
// ChannelZeroCode) × 1.25 / ChannelKu (0 counts as 1), no grouping. Lines end CR LF, the date line LF.
inline constexpr std::int32_t kCopyBlockFrames = 1024;

// The channels whose values are copied.
std::vector<std::int32_t> CopiedChannels();

// The six lines about the record: program and version, station, unit, mode,
// record date and time, rotation speed.
QString RecordHeadingText();
// The three lines about the channels: type, place and direction, the
// channels' entries separated by tabs.
QString ChannelHeadingText(const std::vector<std::int32_t>& channels);

// Appends v as a number text: up to 15 significant digits, no trailing
// zeros, `point` as the decimal separator and `minus` for negatives;
// 1E-05 form for exponents below -4 or above 14.
void AppendNumberText(QString& out, double v, const QString& point, const QString& minus);

class SignalValuesText {
 public:
  // Takes the channels, their scales and the record's length now: later
  // changes of SignalDataN or the channel table do not reach the text.
  // The headings are written at once; the text is reserved for the whole
  // record from the lengths of a sample of lines.
  SignalValuesText();

  std::int32_t Frames() const { return frames_; }
  std::int32_t BlockCount() const { return (frames_ + kCopyBlockFrames - 1) / kCopyBlockFrames; }
  const std::vector<std::int32_t>& Channels() const { return channels_; }

  // Appends block b (1..BlockCount()): its frames' lines.
  void AppendBlock(std::int32_t b);
  // The text so far; the builder is empty afterwards.
  QString Take();

 private:
  void AppendFrame(std::int32_t frame);

  std::vector<std::int32_t> channels_;
  std::vector<double> zero_, scale_;  // per copied channel
  std::int32_t frames_ = 0;
  QString point_, minus_;
  QString text_;
  qsizetype used_ = 0;  // characters of text_ written
};
