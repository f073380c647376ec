/*
 * Builds a text report on the ADC module and shows it in a read-only, scrolling window. The
 * constructor makes the report once, choosing the path by ADCName: for E14 the library fills text
 * buffers, which are decoded and get local decimal separators; for E502 the fields are decoded
 * from the device record and information block already held in memory. Both paths end in SetText;
 * with any other name the window stays empty. Inside the reports lines end in kCrLf, and
 * LocalNumbers depends on that.
 */
#include "acquisition/frmViewInfoADC.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <string_view>

#include "Kelvora.h"
#include "common/cp1251.h"
#include "common/littleendian.h"
#include "core/CloseOnEscape.h"
#include "model/SharedNames.h"
#include "model/modFormat.h"
#include "model/modGlobalCore.h"
#include "compute/modLibrary.h"
#include "model/modRegistry.h"
#include "core/modServices.h"
#include "core/modStart.h"
#include "model/twips.h"

namespace {

// The seven description texts of the library: 1,001 bytes each, zeroed
// for every display.
constexpr std::size_t kInfoBufferBytes = 1001;
// Must agree with the seven pointers handed to MainInfoE140.
constexpr int kInfoBuffers = 7;

// The flag lines of an E-502 record, in the order of the text.
struct FlagLine {
  // One bit of the flags word; YesNo turns it into the answer behind the text.
  std::uint32_t mask;
  const char* text;
};
const FlagLine kFlagLines[] = {
    {0x1, "Двухканальный ЦАП - "},
    {0x2, "Гальваноразвязки - "},
    {0x4, "Сигнальный процессор BlackFin - "},
    {0x100, "Измертельный блок поддерживает интерфейс USB - "},
    {0x200, "Измертельный блок поддерживает интерфейс Ethernet - "},
    {0x400, "Измертельный блок поддерживает интерфейс PCI/PCI-Express - "},
    {0x8000, "Измертельный блок выполнен в индустриалном исполнении - "},
    {0x10000, "Во Flash-памяти присутствует информация о модуле - "},
    {0x20000, "Во Flash-памяти присутствуют действительные калибровочные коэффициенты АЦП - "},
    {0x40000, "Во Flash-памяти присутствуют действительные калибровочные коэффициенты ЦАП - "},
    {0x800000, "Прошивка ПЛИС загружена - "},
    {0x1000000, "Модуль открыт - "},
};

// The position in this list is also the index of the range's calibration pair, so the order must
// not change.
const char* const kAdcRanges[] = {"±10,0В", "±5,0В", "±2,0В", "±1,0В", "±0,5В", "±0,2В"};

// The lines of the library's texts whose value is a number with a point
// and a fixed count of decimals (the rest are names, versions and dates).
const char* const kLibraryNumberLines[] = {
    "Тактовая частота работы MCU: ",
    "Корректировочные коэффициенты смещения нуля АЦП: ",
    "Корректировочные коэффициенты масштаба АЦП: ",
    "Корректировочные коэффициенты смещения нуля ЦАП: ",
    "Корректировочные коэффициенты масштаба ЦАП: ",
    "Частота работы АЦП: ",
    "Межкадровая задержка: ",
    "Частота кадра: ",
};

// "коэффициент шкалы <scale>; смещение нуля <offset>" of the pair at an
// offset of the information record (zero offset first, then the scale).
QString CalibrationText(const X502Info& info, std::size_t offset) {
  // Each pair is two 8-byte little-endian numbers, 16 bytes together; the scale is printed first
  // although it is stored second.
  return QStringLiteral("коэффициент шкалы ") + DoubleToText(kelvora::le::F64(info.data(), offset + 8)) +
         QStringLiteral("; смещение нуля ") + DoubleToText(kelvora::le::F64(info.data(), offset));
}

}  // namespace

frmViewInfoADC::frmViewInfoADC(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("frmViewInfoADC"));
  setWindowTitle(QStringLiteral("Информация АЦП"));
  txtInfo = new QPlainTextEdit(this);
  txtInfo->setObjectName(QStringLiteral("txtInfo"));
  txtInfo->setReadOnly(true);
  txtInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(txtInfo);
  resize(TwipsToPixelsLng(12000), TwipsToPixelsLng(10650));
  // A low screen gets a lower window; the text scrolls.
  formhost::FitToScreen(this);
  CloseOnEscape(this);

  // Comes last because SetText writes into txtInfo, which must exist by then.
  if (ADCName == QLatin1String("E14"))
    ShowInfoE140();
  else if (ADCName == QLatin1String("E502"))
    ShowInfoE502();
}

frmViewInfoADC::~frmViewInfoADC() = default;

QString frmViewInfoADC::ByteToHex2(std::uint8_t value) {
  // The width of 2 with a zero as filler keeps small values at two digits, so 10 gives "0A". The
  // conversion writes lowercase letters, hence toUpper.
  return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

QString frmViewInfoADC::BytesToText(const std::vector<std::uint8_t>& bytes) {
  // The text ends at the first zero byte. If there is none, end is the end of the vector, so the
  // view never runs past the buffer.
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  const std::string_view raw(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<std::size_t>(end - bytes.begin()));
  QString text = QString::fromStdString(kelvora::Cp1251ToUtf8(raw));
  // LocalNumbers splits on kCrLf, so the library's line feeds have to be converted before it sees
  // the text.
  text.replace(QLatin1Char('\n'), kCrLf);
  return text;
}

// Rewrites only lines that begin with one of the known labels, and in those only the number
// directly after the label. Other lines, such as versions and dates, keep their points.
QString frmViewInfoADC::LocalNumbers(const QString& text) {
  // Captures the leading blanks, the signed whole part and the decimals. The look-ahead demands a
  // blank or the end of the line, so "1.2.3" does not match.
  static const QRegularExpression number(QStringLiteral("( *)(-?\\d+)\\.(\\d+)(?= |$)"));
  QStringList lines = text.split(kCrLf);
  for (QString& line : lines) {
    for (const char* label : kLibraryNumberLines) {
      const QString head = QString::fromUtf8(label);
      if (!line.startsWith(head)) continue;
      // Anchored at the end of the label: a number further along the line is not picked up.
      const QRegularExpressionMatch m = number.match(line, head.size(), QRegularExpression::NormalMatch,
                                                     QRegularExpression::AnchorAtOffsetMatchOption);
      if (!m.hasMatch()) break;
      // The same decimals, the separator of the interface.
      const double value = QLocale::c().toDouble(m.captured(2) + QLatin1Char('.') + m.captured(3));
      // As many zeros as the library wrote decimals: "12.50" gives the pattern "0.00" and, with a
      // comma as separator, "12,50". The blanks captured in front are put back so the spacing
      // stays.
      const QString pattern = QStringLiteral("0.") + QString(m.capturedLength(3), QLatin1Char('0'));
      line.replace(m.capturedStart(), m.capturedLength(), m.captured(1) + FormatPattern(value, pattern));
      break;
    }
  }
  return lines.join(kCrLf);
}

QString frmViewInfoADC::YesNo(std::uint32_t value, std::uint32_t mask) {
  return (value & mask) != 0 ? QStringLiteral("да") : QStringLiteral("нет");
}

QString frmViewInfoADC::InfoE140Text() {
  // The files by the names they have on this system (libKelvora.so, ...).
  const QString library = LibraryFileName(QStringLiteral("Kelvora.dll"));
  const QString driver = LibraryFileName(QStringLiteral("Lusbapi.dll"));
  QString t = QStringLiteral("Библиотека ") + library + QStringLiteral(" версии ") + GetFileVersion(library) +
              kCrLf + kCrLf;
  t += QStringLiteral("Библиотека ") + driver + QStringLiteral(" версии ") + GetFileVersion(driver) + kCrLf +
       kCrLf;
  // Each buffer starts filled with zeros, so one the library leaves untouched reads as an empty
  // text.
  std::vector<std::vector<std::uint8_t>> buffers(kInfoBuffers,
                                                 std::vector<std::uint8_t>(kInfoBufferBytes, 0));
  // During a measurement the module is the stream's.
  auto* info = RefuseModuleConnection(QStringLiteral("Информация АЦП"))
                   ? nullptr
                   : KelvoraExport<decltype(MainInfoE140)>("MainInfoE140");
  // Starts as a failure, so a refused connection or an export that could not be obtained ends in
  // the same "no data" line as an error from the module.
  std::int32_t rc = -1;
  if (info) {
    // Hands out raw pointers into the buffers, so the vectors must not be resized while the
    // library is writing.
    auto at = [&](int i) { return reinterpret_cast<char*>(buffers[static_cast<std::size_t>(i)].data()); };
    rc = info(at(0), at(1), at(2), at(3), at(4), at(5), at(6));
    // Without the library its loader has told the user already.
    if (rc != 0 && ServicesFromAbove().OutErrorE140) ServicesFromAbove().OutErrorE140(rc);
  }
  // The library versions collected so far stay in the report even when the module gives nothing.
  if (rc != 0) return t + QStringLiteral("> Нет данных АЦП!!!");
  for (const auto& b : buffers) t += LocalNumbers(BytesToText(b)) + kCrLf + kCrLf;
  return t;
}

QString frmViewInfoADC::InfoE502Text(const X502DevRecord& record, const X502Info& info) {
  const std::uint8_t* b = info.data();
  QString t = QStringLiteral("Модуль АЦП: ") + E502DeviceName(record) + kCrLf;
  t += QStringLiteral("Серийный номер: ") + E502Serial(record) + kCrLf + kCrLf;
  const std::uint32_t flags = E502Flags(record);
  for (const FlagLine& f : kFlagLines) t += QString::fromUtf8(f.text) + YesNo(flags, f.mask) + kCrLf;
  t += kCrLf;
  // The high byte is the major number and the low byte the minor: 0x0105 prints as "1.5".
  const std::uint16_t fpga = kelvora::le::U16(b, x502::kInfoFpgaVer);
  t += QStringLiteral("Версия ПЛИС: %1.%2").arg(fpga >> 8).arg(fpga & 0xFF) + kCrLf;
  t += QStringLiteral("Версия ПЛИС аналоговой части: %1").arg(b[x502::kInfoPldaVer]) + kCrLf;
  t += QStringLiteral("Ревизия платы: %1").arg(b[x502::kInfoBoardRev]) + kCrLf;
  const std::uint32_t mcu = kelvora::le::U32(b, x502::kInfoMcuVer);
  t += QStringLiteral("Версия прошивки контроллера Cortex-M4: %1.%2.%3.%4")
           .arg(mcu >> 24)
           .arg((mcu >> 16) & 0xFF)
           .arg((mcu >> 8) & 0xFF)
           .arg(mcu & 0xFF) +
       kCrLf;
  QStringList mac;
  for (std::size_t i = 0; i < 6; ++i) mac << ByteToHex2(b[x502::kInfoMac + i]);
  t += QStringLiteral("Заводской MAC-адрес: ") + mac.join(QLatin1Char('.')) + kCrLf + kCrLf;
  t += QStringLiteral("Калибровочные коэффициенты измерительного модуля") + kCrLf;
  t += QStringLiteral("Калибровочные коэффициенты АЦП") + kCrLf;
  // The pairs lie 16 bytes apart, so the third range (i = 2) starts 32 bytes into the block, with
  // its scale at 40.
  for (std::size_t i = 0; i < 6; ++i)
    t += QStringLiteral("диапазон ") + QString::fromUtf8(kAdcRanges[i]) + QStringLiteral(": ") +
         CalibrationText(info, x502::kInfoAdcCalib + 16 * i) + kCrLf;
  t += QStringLiteral("Калибровочные коэффициенты ЦАП") + kCrLf;
  // Channels are numbered from 1 in the text but from 0 in the record.
  for (std::size_t i = 0; i < 2; ++i)
    t +=
        QStringLiteral("канал %1: ").arg(i + 1) + CalibrationText(info, x502::kInfoDacCalib + 16 * i) + kCrLf;
  return t;
}

void frmViewInfoADC::ShowInfoE140() { SetText(InfoE140Text()); }

void frmViewInfoADC::ShowInfoE502() {
  // Reports on the first device of the list. With an empty list a default record takes its place,
  // so front() is not called on an empty container.
  SetText(InfoE502Text(E502DevList.empty() ? X502DevRecord{} : E502DevList.front(), E502Info));
}

void frmViewInfoADC::SetText(const QString& text) {
  // text_ keeps the report with its kCrLf line ends; only the copy for the text box is reduced to
  // plain line feeds.
  text_ = text;
  QString shown = text;
  shown.replace(kCrLf, QStringLiteral("\n"));
  txtInfo->setPlainText(shown);
}
