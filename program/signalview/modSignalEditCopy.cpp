/*
 * Builds the copied record as one text, headings first and then one line of numbers per frame. The
 * constructor fixes the channels, zero codes, scales and number signs, writes the headings and
 * sizes the buffer; AppendBlock then adds lines in the order it is called, and Take ends the text.
 * While lines are being added, text_.size() is only the room available and used_ is the true
 * length, because AppendFrame writes through a raw pointer at used_.
 */
#include "signalview/modSignalEditCopy.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modNumberText.h"
#include "model/modTables.h"
#include "model/modVersion.h"

namespace {

const QChar kTab = u'\t';

// The most characters one value takes (a one-character separator and sign):
// sign, 15 digits, separator, "E+308".
constexpr qsizetype kNumberChars = 24;

// Put and PutNumber check no bounds: the caller must have made room beforehand.
QChar* Put(QChar* p, const QString& s) {
  for (const QChar c : s) *p++ = c;
  return p;
}

// Writes v at p and returns the position after it: the 15-digit rounding of
// v, trailing zeros dropped (the shortest text that reads back as v, when
// one of at most 15 digits exists).
QChar* PutNumber(QChar* p, double v, const QString& point, const QString& minus) {
  // Negative zero also compares equal to 0, so it comes out without a minus sign.
  if (v == 0) {
    *p++ = u'0';
    return p;
  }
  if (!std::isfinite(v)) {
    if (v != v) return Put(p, QStringLiteral("NaN"));
    if (v < 0) p = Put(p, minus);
    return Put(p, QStringLiteral("Inf"));
  }
  // The absolute value keeps every digit at a fixed place: buf[0], the point at buf[1], buf[2] to
  // buf[15], 'e' at buf[16] and the exponent's sign at buf[17].
  char buf[40];
  const std::to_chars_result r =
      std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 14);
  // buf: d.dddddddddddddde±XX
  char digits[15];
  digits[0] = buf[0];
  for (int i = 1; i < 15; ++i) digits[i] = buf[i + 1];
  int nd = 15;
  while (nd > 1 && digits[nd - 1] == '0') --nd;
  int e = 0;
  // from_chars takes a leading minus but not a plus, so the plus is stepped over.
  std::from_chars(buf[17] == '+' ? buf + 18 : buf + 17, r.ptr, e);
  if (v < 0) p = Put(p, minus);
  if (e >= -4 && e < 15) {
    if (e >= 0) {
      // Zeros dropped above are put back before the separator: 1500 has digits 15 and e = 3, which
      // gives 1, 5, 0, 0. For 1234.5 the loop writes 1234 and the rest follows the separator.
      for (int i = 0; i <= e; ++i) *p++ = QLatin1Char(i < nd ? digits[i] : '0');
      if (nd > e + 1) {
        p = Put(p, point);
        for (int i = e + 1; i < nd; ++i) *p++ = QLatin1Char(digits[i]);
      }
    } else {
      *p++ = u'0';
      p = Put(p, point);
      // 0.00025 has digits 25 and e = -4, so three zeros stand between the separator and 25.
      for (int i = 0; i < -e - 1; ++i) *p++ = u'0';
      for (int i = 0; i < nd; ++i) *p++ = QLatin1Char(digits[i]);
    }
    return p;
  }
  *p++ = QLatin1Char(digits[0]);
  if (nd > 1) {
    p = Put(p, point);
    for (int i = 1; i < nd; ++i) *p++ = QLatin1Char(digits[i]);
  }
  *p++ = u'E';
  *p++ = e < 0 ? u'-' : u'+';
  const int a = e < 0 ? -e : e;
  if (a >= 100) *p++ = QLatin1Char(static_cast<char>('0' + a / 100));
  *p++ = QLatin1Char(static_cast<char>('0' + a / 10 % 10));
  *p++ = QLatin1Char(static_cast<char>('0' + a % 10));
  return p;
}

// The range check comes before the name lookup; a type outside 0..16 gives an empty name.
QString TypeName(std::int32_t channel) {
  const std::int32_t t = ChannelType(channel);
  return t >= 0 && t <= 16 ? ChannelTypeNames(t) : QString();
}

}  // namespace

// Without overlay, an active channel outside 1..kChannelCount gives an empty list.
std::vector<std::int32_t> CopiedChannels() {
  std::vector<std::int32_t> list;
  if (!Imposition) {
    if (ActiveChannel >= 1 && ActiveChannel <= kChannelCount) list.push_back(ActiveChannel);
    return list;
  }
  for (std::int32_t c = 1; c <= kChannelCount; ++c)
    if (ChannelActive(c) != 0) list.push_back(c);
  return list;
}

QString RecordHeadingText() {
  return QStringLiteral("Kelvora v") + ProgramVersionText() + kCrLf + QStringLiteral("Станция: ") + Station +
         kCrLf + QStringLiteral("Гидроагрегат №") + QString::number(Agregat) + kCrLf +
         QStringLiteral("Режим: ") + Mode + kCrLf + QStringLiteral("Дата и время: ") +
         GeneralDateText(RecordDateTime) + u'\n' + QStringLiteral("Частота вращения: ") + RotationText +
         kCrLf;
}

// The three lines grow side by side in the order of `channels`, so each entry stands above its
// column of values.
QString ChannelHeadingText(const std::vector<std::int32_t>& channels) {
  QString type, place, direct;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const std::int32_t c = channels[i];
    if (i > 0) {
      type += kTab;
      place += kTab;
      direct += kTab;
    }
    type += QStringLiteral("Тип измерения: ") + TypeName(c);
    place += QStringLiteral("Место: ") + ChannelPlace(c);
    direct += QStringLiteral("Направление: ") + ChannelDirect(c);
  }
  return type + kCrLf + place + kCrLf + direct + kCrLf;
}

// Both signs are cut to 8 characters so that the longest number fits the 40-character buffer: 8 +
// 8 + 15 digits + 5 for the exponent = 36.
void AppendNumberText(QString& out, double v, const QString& point, const QString& minus) {
  QChar buf[kNumberChars + 16];
  const QChar* end = PutNumber(buf, v, point.left(8), minus.left(8));
  out.append(buf, end - buf);
}

SignalValuesText::SignalValuesText()
    : channels_(CopiedChannels()),
      // The recorded frames: the zero codes behind them were never recorded.
      frames_(RecordedFrameCount()),
      point_(SettingsLocale().decimalPoint()),
      minus_(SettingsLocale().negativeSign()) {
  for (const std::int32_t c : channels_) {
    const double ku = ChannelKu(c);
    zero_.push_back(ChannelZeroCode(c));
    scale_.push_back(ku == 0 ? 1.0 : ku);
  }
  const QString heading = RecordHeadingText() + ChannelHeadingText(channels_);
  // The length of the whole text from a sample of lines spread over the
  // record; the text grows on its own should the guess fall short.
  constexpr std::int32_t kSample = 64;
  text_ = heading;
  used_ = text_.size();
  qsizetype sample = 0;
  // 6400 frames give a step of 100; records shorter than 128 frames are sampled from the start
  // with step 1.
  const std::int32_t step = std::max(1, frames_ / kSample);
  std::int32_t lines = 0;
  text_.resize(used_ + (kNumberChars + 2) * static_cast<qsizetype>(channels_.size()) + 2);
  for (std::int32_t f = 1; f <= frames_ && lines < kSample; f += step, ++lines) {
    const qsizetype before = used_;
    AppendFrame(f);
    sample += used_ - before;
    // Going back to the end of the headings lets each sample line overwrite the one before, so
    // none stays in the text.
    used_ = before;
  }
  // Average line length times frames, plus 16 spare lines: 64 lines of 1280 characters in all and
  // 6400 frames give 128000 + 320. An empty record has no sample and must not divide by it.
  const qsizetype estimate = lines > 0 ? sample * frames_ / lines + sample / lines * 16 : 0;
  text_.resize(heading.size() + estimate + 64);
}

void SignalValuesText::AppendFrame(std::int32_t frame) {
  const qsizetype need =
      static_cast<qsizetype>(channels_.size()) * (kNumberChars + point_.size() + minus_.size()) + 2;
  // Growing by at least half keeps reallocations few when the estimate was too small.
  if (used_ + need > text_.size()) text_.resize(std::max(used_ + need, text_.size() + text_.size() / 2));
  // Taken only after the resize, which can move the characters elsewhere.
  QChar* const start = text_.data() + used_;
  QChar* p = start;
  const std::int16_t* codes = SignalData.Frame(frame);
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    if (i > 0) *p++ = kTab;
    // Channels count from 1, the codes of a frame from 0. Code 1000 with zero code 200 and scale 2
    // gives 800 × 1.25 / 2 = 500.
    const double value = ((codes[channels_[i] - 1] - zero_[i]) * 1.25) / scale_[i];
    p = PutNumber(p, value, point_, minus_);
  }
  *p++ = u'\r';
  *p++ = u'\n';
  used_ += p - start;
}

// A block number out of range adds nothing. With 2000 frames block 2 runs from 1025 to 2000, the
// last block being cut at the record's end.
void SignalValuesText::AppendBlock(std::int32_t b) {
  if (b < 1 || b > BlockCount()) return;
  const std::int32_t first = kCopyBlockFrames * (b - 1) + 1;
  const std::int32_t last = std::min(kCopyBlockFrames * b, frames_);
  for (std::int32_t f = first; f <= last; ++f) AppendFrame(f);
}

// The cut removes the unwritten room behind used_, which would otherwise go out with the text.
QString SignalValuesText::Take() {
  text_.truncate(used_);
  used_ = 0;
  return std::move(text_);
}
