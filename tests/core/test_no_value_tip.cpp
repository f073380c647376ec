// The tool tip of a band value the computations could not give: it names
// the view the engineer sees and why (no spectrum, or a record shorter than
// a cycle of the band's lower edge), never a span the bands did not read.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "compute/NoValue.h"
#include "compute/modAccount.h"
#include "VolumeField.h"

namespace {

// True when `tip` names `seconds` with either decimal separator.
bool Names(const QString& tip, const char* seconds) {
  QString pattern = QString::fromLatin1(seconds);
  pattern.replace(QLatin1Char('.'), QStringLiteral("[.,]"));
  return tip.contains(QRegularExpression(pattern + QStringLiteral(" с")));
}

}  // namespace

TEST(BandNoValueTip, NamesTheViewAndTheRecordNeverAnotherSpan) {
  // A record of 0.5 s at 2,000 Hz viewed from 0.1 s to its end: bands 1
  // and 2 need a second of record, band 3 a thirtieth.
  const BandSpan span{true, 800, 1000, 2000};
  for (const int band : {1, 2}) {
    const QString tip = BandNoValueReason(band, span);
    SCOPED_TRACE(tip.toStdString());
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Нет значения: окно ")));
    EXPECT_TRUE(Names(tip, "0.40"));  // the view
    EXPECT_TRUE(Names(tip, "0.50"));  // the record, the reason
    EXPECT_TRUE(Names(tip, "1.00"));  // the least record
    EXPECT_FALSE(tip.contains(QStringLiteral("оборот")));
  }
  // Without a spectrum the bands say so, whatever the record.
  EXPECT_TRUE(
      BandNoValueReason(3, BandSpan{false, 800, 1000, 2000}).contains(QStringLiteral("спектр не вычислен")));
  // The overall level only lacks a value without a frame.
  EXPECT_EQ(BandNoValueReason(0, span), QStringLiteral("Нет значения: в окне анализа нет кадров записи"));
  // A band whose record is long enough names the view alone.
  const QString other = BandNoValueReason(3, span);
  EXPECT_TRUE(Names(other, "0.40")) << other.toStdString();
  EXPECT_FALSE(Names(other, "0.50")) << other.toStdString();
}

TEST(BandNoValueTip, AVelocityOrAccelerationRowNamesItsTypeNotTheWindow) {
  // A long record with a spectrum: a displacement's band would have a value; the rows of the
  // other types have no bands at all, and their tip says that, not the window.
  const BandSpan span{true, 8000, 100000, 2000};
  for (const std::int32_t type : {14, 15}) {
    for (const int band : {1, 2, 3}) {
      const QString tip = BandNoValueReason(band, span, type);
      SCOPED_TRACE(tip.toStdString());
      EXPECT_TRUE(tip.startsWith(QStringLiteral("Нет значения: у канала ")));
      EXPECT_TRUE(
          tip.contains(type == 14 ? QStringLiteral("виброскорости") : QStringLiteral("виброускорения")));
      EXPECT_FALSE(tip.contains(QStringLiteral("окн")));
    }
    // Their overall level is read on the frames, as every type's.
    EXPECT_EQ(BandNoValueReason(0, span, type), BandNoValueReason(0, span));
  }
  // A displacement's band without another reason names the window after "по" in its case.
  const QString tip = BandNoValueReason(3, span, 1);
  EXPECT_TRUE(tip.contains(QStringLiteral("по окну "))) << tip.toStdString();
  EXPECT_FALSE(tip.contains(QStringLiteral("по окно"))) << tip.toStdString();
}

// A band the library marks as resting on two components the record cannot tell apart across
// its edge is not a measured value, and its tip says so; the other bands keep their own reason.
TEST(BandNoValueTip, ABandTheRecordCannotResolveSaysWhy) {
  EXPECT_FALSE(VolumeValueMeasured(kelvora::kVolumeUnresolved));
  EXPECT_FALSE(VolumeValueMeasured(kelvora::kVolumeNoValue));
  EXPECT_TRUE(VolumeValueMeasured(0));
  BandSpan span{true, 20000, 20000, 4000};
  span.unresolved[2] = span.unresolved[3] = true;
  for (const int band : {2, 3}) {
    const QString tip = BandNoValueReason(band, span);
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Нет значения: "))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("по обе стороны границы полосы"))) << tip.toStdString();
  }
  EXPECT_FALSE(BandNoValueReason(1, span).contains(QStringLiteral("границы полосы")));
}
