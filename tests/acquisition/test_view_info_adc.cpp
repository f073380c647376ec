// Module information: the E14-140 text against the simulated module (its
// identity set in the INI file, so every line below is written out by
// hand), the E-502 detection and text through a fake vendor function
// table, and the window while a measurement runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "acquisition/frmViewInfoADC.h"
#include "acquisition/modE502.h"
#include "common/littleendian.h"
#include "core/modDialogs.h"
#include "model/modGlobal.h"
#include "model/modLog.h"
#include "model/modRegistry.h"
#include "core/modServices.h"
#include "core/modStart.h"
#include "acquisition/measurement_fixture.h"
#include "library/e140_sim_fixture.h"
#include "support/DrawingKit.h"

namespace {

// Checks the module information window by comparing its text with text written out in the tests,
// for two module families. The E14 tests run against a simulated module and the E-502 tests
// against FakeVendor, a table of callbacks that logs what it is asked. ADCName selects the family,
// so it is set, by hand or by DetectE502, before Show builds the text. The name, the error hook
// and the vendor table are shared state, which the fixture's TearDown resets after the window is
// unloaded.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

const std::vector<dialogs::Shown>& Shown() { return dialogs::Script::ShownDialogs(); }

// The two version lines: the versions our library and driver carry.
QString VersionLines() {
  // The versions come from the same constants the program requires, so a new version needs no
  // change here. Both go into one arg call, which fills %1 and %2 in a single pass.
  return QStringLiteral(
             "Библиотека libKelvora.so версии %1\r\n\r\nБиблиотека libLusbapi.so версии %2\r\n\r\n")
      .arg(QLatin1String(kRequiredLibraryVersion), QLatin1String(kRequiredDriverVersion));
}

class InfoADC : public ::testing::Test {
 protected:
  void SetUp() override {
    dialogs::Script::Clear();
    dialogs::Script::ClearShown();
    // The hook collects the codes in errors, so a test can ask for an exact list or for none at
    // all.
    ServicesFromAbove().OutErrorE140 = [this](std::int32_t code) { errors.push_back(code); };
  }
  // The window goes first, while the hooks it may use are still in place. The error hook captures
  // this fixture, and the vendor table's callbacks capture a FakeVendor local to the test body, so
  // neither may stay installed for the next test.
  void TearDown() override {
    frmViewInfoADC::Unload();
    FlushDeletes();
    ServicesFromAbove().OutErrorE140 = nullptr;
    SetE502Api(nullptr);
    ADCName.clear();
  }
  std::vector<std::int32_t> errors;
};

}  // namespace

TEST(InfoADCHelpers, BytesAndFlags) {
  EXPECT_EQ(frmViewInfoADC::ByteToHex2(0), QStringLiteral("00"));
  EXPECT_EQ(frmViewInfoADC::ByteToHex2(0x0A), QStringLiteral("0A"));
  EXPECT_EQ(frmViewInfoADC::ByteToHex2(0xFF), QStringLiteral("FF"));
  // Windows-1251 "Ток" (0xD2 0xEE 0xEA), a line feed, "A"; the zero ends it.
  EXPECT_EQ(frmViewInfoADC::BytesToText({0xD2, 0xEE, 0xEA, 10, 'A', 0, 'B'}), QStringLiteral("Ток\r\nA"));
  // Without a zero byte the text runs to the end of the array.
  EXPECT_EQ(frmViewInfoADC::BytesToText({'x', 'y'}), QStringLiteral("xy"));
  EXPECT_EQ(frmViewInfoADC::YesNo(0x800000, 0x800000), QStringLiteral("да"));
  // 0x7FFFFF has all the lower bits set but not the one asked for, so the answer must come from
  // the masked bit and not from the value being non-zero.
  EXPECT_EQ(frmViewInfoADC::YesNo(0x7FFFFF, 0x800000), QStringLiteral("нет"));
}

TEST_F(InfoADC, E14TextFromTheSimulatedModule) {
  // The expected head repeats this identity, so the two must be changed together. The settings not
  // given here keep the simulator's own defaults, such as the comments.
  SimModule sim("Name=E140\nRevision=A\nSerial=E140SIM000000042\nUsbSpeed=0\nDac=0\n");
  ADCName = QStringLiteral("E14");
  frmViewInfoADC* w = frmViewInfoADC::Show();
  const QString expectedHead =
      VersionLines() +
      QStringLiteral(
          "Модуль E140 подключен к виртуальному слоту #0\r\n"
          "Модуль работает c USB шиной в режиме Full-Speed Mode (12 Мбит/c) \r\n\r\n"
          "******* Общая информация о модуле *******\r\nФирма-изготовитель: Kelvora simulator\r\n"
          "Модуль: E140\r\nСерийный номер: E140SIM000000042\r\nРевизия: A\r\n"
          "Комментарий: Simulated E14-140 module\r\n\r\n"
          "******* Информация об интерфейсе *******\r\nНазвание интерфейса: USB 2.0\r\n"
          "Комментарий: Simulated USB interface\r\n\r\n");
  const QString& t = w->InfoText();
  EXPECT_TRUE(t.startsWith(expectedHead)) << t.toStdString();
  // No DAC in the description: its text is empty between the ADC's and the
  // current parameters'.
  EXPECT_TRUE(
      t.contains(QStringLiteral("Комментарий: Simulated ADC\r\n\r\n\r\n\r\n"
                                "******* Текущие параметры работы АЦП *******\r\n")))
      << t.toStdString();
  EXPECT_TRUE(t.endsWith(QStringLiteral(" Гц\r\n\r\n")));
  EXPECT_FALSE(t.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));  // every line break is CR LF
  EXPECT_TRUE(errors.empty());
  // The connection Show made to read the module is already closed, although the window is still
  // open.
  EXPECT_EQ(e140sim::LiveInstances(), 0);
  // The text box hands back its lines with a bare LF, so the CR LF text is converted first.
  // QString(t) makes a copy, because replace changes the string it is called on.
  EXPECT_EQ(w->txtInfo->toPlainText(), QString(t).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  EXPECT_TRUE(w->txtInfo->isReadOnly());
  // 12000 x 10650 twips, less what the test screen (800 wide) cannot hold
  // with a frame around it.
  const QRect screen = formhost::ScreenArea(w);
  // 10650 twips / 15 = 710 pixels, cut to the screen's height when that is less.
  EXPECT_EQ(w->size().height(), std::min(710, screen.height()));
  EXPECT_LE(w->size().width(), 800);
  // The width, 12000 / 15 = 800 pixels, may lose up to 20 pixels to the window frame, so it is
  // checked as a range.
  EXPECT_GE(w->size().width(), std::min(800, screen.width() - 20));
  EXPECT_TRUE(ViewInfoADCLoaded);
  drawing::UsePinnedFont();
  drawing::SaveScreenshot(w, QStringLiteral("frmViewInfoADC_E14"));
  frmViewInfoADC::Unload();
  EXPECT_FALSE(ViewInfoADCLoaded);
}

// The library writes its numbers with a point; the window shows them in
// the interface's convention, each with the decimals it had, and leaves
// names, versions and dates alone.
TEST(InfoADCHelpers, LibraryNumbersInTheInterfacesConvention) {
  struct Case {
    QLocale locale;
    const char* text;
    const char* shown;
  };
  const QLocale ru(QLocale::Russian, QLocale::Russia);
  // The label at the start of a line decides whether its number is converted. A version and a date
  // keep their points, and so does a known label that stands behind another one, as in the comment
  // line. Padding, sign and trailing zeros survive: 0.062500 becomes 0,062500.
  const Case cases[] = {
      {ru, "Тактовая частота работы MCU: 16000.000 кГц", "Тактовая частота работы MCU: 16000,000 кГц"},
      {ru, "Тактовая частота работы MCU:    8.000 кГц", "Тактовая частота работы MCU:    8,000 кГц"},
      {ru, "Корректировочные коэффициенты смещения нуля АЦП: -2.500000",
       "Корректировочные коэффициенты смещения нуля АЦП: -2,500000"},
      {ru, "Межкадровая задержка: 0.062500 мс", "Межкадровая задержка: 0,062500 мс"},
      {QLocale::c(), "Частота кадра: 1777.777778 Гц", "Частота кадра: 1777.777778 Гц"},
      {ru, "Дата сборки ПО: 01.02.2010", "Дата сборки ПО: 01.02.2010"},
      {ru, "Версия ПО для исполнительного устройства: 2.5", "Версия ПО для исполнительного устройства: 2.5"},
      {ru, "Комментарий: Частота кадра: 1.5", "Комментарий: Частота кадра: 1.5"},
  };
  for (const Case& c : cases) {
    SetSettingsLocale(c.locale);
    // A second line with a known label follows each case, so a line left alone must not stop the
    // conversion of the next one.
    const QString text = QString::fromUtf8(c.text) + QStringLiteral("\r\nЧастота работы АЦП: 200.000000 кГц");
    // The locale's own decimal point is used, so under the C locale this line is expected
    // unchanged.
    const QString shown = QString::fromUtf8(c.shown) + QStringLiteral("\r\nЧастота работы АЦП: 200") +
                          c.locale.decimalPoint() + QStringLiteral("000000 кГц");
    EXPECT_EQ(frmViewInfoADC::LocalNumbers(text), shown) << c.text;
  }
  // The checks in the loop are EXPECTs, which do not leave the function, so this reset is reached
  // after a mismatch too.
  ResetSettingsLocale();
}

// The whole window in the Russian interface: the simulated module's clock,
// zero offset and scale with decimal commas.
TEST_F(InfoADC, E14NumbersWithDecimalCommas) {
  SimModule sim("Name=E140\n");
  SetSettingsLocale(QLocale(QLocale::Russian, QLocale::Russia));
  ADCName = QStringLiteral("E14");
  // The text is taken while the Russian settings are active. The reset can then come before the
  // checks, which work on the copy.
  const QString t = frmViewInfoADC::Show()->InfoText();
  ResetSettingsLocale();
  // The line breaks on both sides make this a match of the whole line, so extra text before or
  // after the number would fail it.
  EXPECT_TRUE(t.contains(QStringLiteral("\r\nТактовая частота работы MCU: 16000,000 кГц\r\n")))
      << t.toStdString();
  EXPECT_TRUE(
      t.contains(QStringLiteral("\r\nКорректировочные коэффициенты смещения нуля АЦП: -2,500000\r\n")));
  EXPECT_TRUE(t.contains(QStringLiteral("\r\nКорректировочные коэффициенты масштаба АЦП: 1,002100\r\n")));
  EXPECT_TRUE(
      t.contains(QStringLiteral("\r\nКорректировочные коэффициенты смещения нуля ЦАП: 0,500000\r\n")));
  // Catches a point left in any number followed by one of these units, including lines not named
  // above.
  EXPECT_FALSE(t.contains(QRegularExpression(QStringLiteral("\\d\\.\\d+ (кГц|мс|Гц)")))) << t.toStdString();
}

TEST_F(InfoADC, E14WithoutAModule) {
  SimModule sim("Slot=none\n");
  ADCName = QStringLiteral("E14");
  frmViewInfoADC* w = frmViewInfoADC::Show();
  // The version lines do not depend on a module, so they still come first, followed by the notice
  // in place of the module's data.
  EXPECT_EQ(w->InfoText(), VersionLines() + QStringLiteral("> Нет данных АЦП!!!"));
  EXPECT_EQ(errors, std::vector<std::int32_t>{3});  // no module in slots 0..126
}

TEST_F(InfoADC, OtherFamiliesShowNothing) {
  // The comparison is case-sensitive: "e14" counts as unknown although "E14" is a family.
  for (const char* name : {"", "E20", "e14"}) {
    ADCName = QString::fromLatin1(name);
    EXPECT_TRUE(frmViewInfoADC::Show()->InfoText().isEmpty()) << name;
    // The window is removed before the name changes, so each name is tested on a newly opened one.
    frmViewInfoADC::Unload();
    FlushDeletes();
  }
}

// A measurement runs: the window takes a connection of its own and leaves
// the stream alone.
TEST_F(InfoADC, WhileAMeasurementRuns) {
  SimModule sim("Clock=1\n");
  RunningMeasurement measurement;
  ASSERT_TRUE(measurement.Running());
  // The measurement holds one connection. This is an ASSERT because the count after Show means
  // nothing unless it starts from one.
  ASSERT_EQ(e140sim::LiveInstances(), 1);
  ADCName = QStringLiteral("E14");
  frmViewInfoADC* w = frmViewInfoADC::Show();
  EXPECT_TRUE(w->InfoText().contains(QStringLiteral("Модуль E140 подключен к виртуальному слоту #0")));
  // Still one: the window's own connection is closed again and the measurement's is not.
  EXPECT_EQ(e140sim::LiveInstances(), 1);
  // Blocks keep coming.
  const std::int32_t before = measurement.Filled();
  // A connection that is merely still open could have stalled, so the fill count has to rise after
  // the window has read the module.
  EXPECT_TRUE(PollUntil([&] { return measurement.Filled() > before; }));
  EXPECT_EQ(measurement.Stop(), 0);
  EXPECT_EQ(e140sim::LiveInstances(), 0);
}

// ---- E-502 ----------------------------------------------------------------------

namespace {

// A vendor library of the test's making: a list of devices and the calls
// made to it.
struct FakeVendor {
  std::vector<X502DevRecord> devices;
  std::int32_t listError = 0;  // a negative code: the list fails
  std::int32_t openError = 0;
  std::int32_t infoError = 0;
  X502Info info{};
  std::vector<std::string> calls;
  int object = 0;  // the one module object
  std::vector<std::uint32_t> freedCounts;

  // The callbacks capture this, so the FakeVendor must stay alive and in place while its table is
  // installed. They read the fields when called, which lets a test change devices or error codes
  // without installing the table again.
  E502Api Api() {
    E502Api a;
    // The total goes to count and the number actually copied is returned. With two devices, size 0
    // gives a count of 2 and returns 0, and a second call with size 2 copies both and returns 2. A
    // failing list returns before count is written.
    a.UsbGetDevRecordsList = [this](X502DevRecord* list, std::uint32_t size, std::uint32_t,
                                    std::uint32_t* count) -> std::int32_t {
      calls.push_back("list " + std::to_string(size));
      if (listError < 0) return listError;
      *count = static_cast<std::uint32_t>(devices.size());
      const std::uint32_t n = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(devices.size()));
      for (std::uint32_t i = 0; i < n; ++i) list[i] = devices[i];
      return static_cast<std::int32_t>(n);
    };
    a.Create = [this]() -> void* {
      calls.push_back("create");
      // The address serves as an opaque handle: nothing is stored in it, and the open call checks
      // that it gets the same one back.
      return &object;
    };
    a.OpenByDevRecord = [this](void* m, const X502DevRecord* r) {
      calls.push_back("open " + E502Serial(*r).toStdString());
      EXPECT_EQ(m, &object);
      return openError;
    };
    a.GetDevInfo = [this](void*, X502Info* i) {
      calls.push_back("info");
      // Filling the record with 0xEE exposes a caller that reads straight into its stored record:
      // byte 71 would become 238 instead of keeping its old value.
      std::memset(i->data(), 0xEE, i->size());  // a failing call may leave anything
      if (infoError == 0) *i = info;
      return infoError;
    };
    a.Close = [this](void*) {
      calls.push_back("close");
      return 0;
    };
    a.Free = [this](void*) {
      calls.push_back("free");
      return 0;
    };
    // List releases are kept apart from calls, so the expected call sequences below do not mention
    // them.
    a.FreeDevRecordList = [this](X502DevRecord*, std::uint32_t n) {
      freedCounts.push_back(n);
      return 0;
    };
    a.GetErrorString = [](std::int32_t code) -> const char* {
      return code == -7 ? "\xCE\xF8\xE8\xE1\xEA\xE0 USB" : "Other";  // "Ошибка USB" in Windows-1251
    };
    return a;
  }
};

// Builds a raw record: name at byte 4, serial at 36, flags as a little-endian 32-bit value at 132.
// The strings are copied without their terminators and rely on the zeroed record to end them, so a
// name must stay under 32 bytes or it runs into the serial.
X502DevRecord Device(const char* name, const char* serial, std::uint32_t flags) {
  X502DevRecord r{};
  std::memcpy(r.data() + 4, name, std::strlen(name));
  std::memcpy(r.data() + 36, serial, std::strlen(serial));
  kelvora::le::PutU32(r.data(), 132, flags);
  return r;
}

}  // namespace

TEST_F(InfoADC, E502Detection) {
  FakeVendor vendor;
  const E502Api api = vendor.Api();
  SetE502Api(&api);

  // None connected.
  EXPECT_EQ(DetectE502(), 1);
  // Having no device is an ordinary result, reported by the return value 1 without a box.
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(ADCName.isEmpty());
  // The list keeps one element even when there are no devices.
  EXPECT_EQ(E502DevList.size(), 1u);

  // Two connected: only the first is opened; its record is read.
  vendor.devices = {Device("E502", "1S2", 0x101), Device("E502", "2S2", 0)};
  // A marker byte that shows later whether the stored record was replaced.
  vendor.info[71] = 9;
  vendor.calls.clear();
  EXPECT_EQ(DetectE502(), 0);
  EXPECT_EQ(ADCName, QStringLiteral("E502"));
  // The list is asked for twice, first with size 0 for the count and then with room for both
  // devices. The module is closed and freed as soon as its record is read, so no handle stays open
  // after detection.
  EXPECT_EQ(vendor.calls,
            (std::vector<std::string>{"list 0", "list 2", "create", "open 1S2", "info", "close", "free"}));
  EXPECT_EQ(E502DevCount, 2);
  EXPECT_EQ(E502Info[71], 9);

  // The information request fails: no message, the last record stays; the
  // earlier list goes back to the vendor library first.
  vendor.infoError = -20;
  ADCName.clear();
  EXPECT_EQ(DetectE502(), -20);
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(E502Info[71], 9);
  // Byte 0 was zero in the good record and would be 0xEE had the failed call's buffer been copied.
  EXPECT_EQ(E502Info[0], 0);
  // One release, with the earlier list's count of 2. The first detection found no devices and
  // added no release of its own.
  EXPECT_EQ(vendor.freedCounts, std::vector<std::uint32_t>{2});

  // The open fails: a plain box with the vendor's text; freed, not closed.
  vendor.openError = -7;
  vendor.calls.clear();
  EXPECT_EQ(DetectE502(), -7);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].text, QStringLiteral("Ошибка открытия модуля: Ошибка USB"));
  EXPECT_EQ(Shown()[0].style, vbOKOnly);
  EXPECT_EQ(Shown()[0].title, QStringLiteral("Kelvora"));
  // infoError is still -20, but the sequence has no "info", so the result -7 comes from the open
  // alone.
  EXPECT_EQ(vendor.calls, (std::vector<std::string>{"list 0", "list 2", "create", "open 1S2", "free"}));
  // The name was cleared before the two failing detections, so it is set once a device is found,
  // whether or not the module can be read.
  EXPECT_EQ(ADCName, QStringLiteral("E502"));

  // The list fails.
  dialogs::Script::ClearShown();
  vendor.listError = -7;
  // A failed list gives the fixed code -1, whereas a failed open passes the vendor's own code on.
  // The vendor's text still reaches the box.
  EXPECT_EQ(DetectE502(), -1);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].text, QStringLiteral("Ошибка получения списка USB-устройтв: Ошибка USB"));
  EXPECT_EQ(E502DevList.size(), 1u);
}

TEST_F(InfoADC, E502Text) {
  // The E-502 coefficients follow the default locale, while the E14 numbers above follow the
  // settings locale. TearDown does not restore this one, so the test does so at its end.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  FakeVendor vendor;
  // Four bits are set, and four of the twelve yes/no lines in the expected text read "да".
  vendor.devices = {Device("E502", "8T123456", 0x1 | 0x100 | 0x10000 | 0x1000000)};
  std::uint8_t* b = vendor.info.data();
  // The high byte is the major number: 0x0203 shows as 2.3.
  kelvora::le::PutU16(b, 68, 0x0203);
  b[70] = 7;
  b[71] = 12;
  // Four bytes from the highest down, each in decimal: 0x01020A0B shows as 1.2.10.11.
  kelvora::le::PutU32(b, 72, 0x01020A0B);
  // These bytes print as two hex digits each, so the leading zeros of 0x00, 0x0A and 0x05 must
  // appear.
  const std::uint8_t mac[6] = {0x00, 0x0A, 0x1B, 0xFF, 0x05, 0x10};
  std::memcpy(b + 76, mac, 6);
  // Each pair is zero offset, then scale, but the text prints the scale first. The values cover a
  // negative, a whole number without decimals, a tiny one that needs an exponent and a large one
  // that must show no digit grouping.
  const double adc[6][2] = {{-12.5, 1.0001}, {0, 1}, {0.25, 0.5}, {1e-20, 2}, {-1, 3}, {123456.75, 4}};
  for (int i = 0; i < 6; ++i) {
    // A pair takes 16 bytes, so the sixth range has its offset at 192 + 80 = 272 and its scale at
    // 280.
    kelvora::le::PutF64(b, 192 + 16 * i, adc[i][0]);
    kelvora::le::PutF64(b, 200 + 16 * i, adc[i][1]);
  }
  // The two output channels are laid out the same way: offset and scale at 544 and 552, then at
  // 560 and 568.
  kelvora::le::PutF64(b, 544, 0.5);
  kelvora::le::PutF64(b, 552, 0.999);
  kelvora::le::PutF64(b, 560, -0.5);
  kelvora::le::PutF64(b, 568, 1.001);
  const E502Api api = vendor.Api();
  SetE502Api(&api);
  // The name has to come from the detection itself, since Show uses it to choose the E-502 text.
  ADCName.clear();
  EXPECT_EQ(DetectE502(), 0);
  frmViewInfoADC* w = frmViewInfoADC::Show();
  EXPECT_EQ(
      w->InfoText(),
      QStringLiteral("Модуль АЦП: E502\r\nСерийный номер: 8T123456\r\n\r\n"
                     "Двухканальный ЦАП - да\r\n"
                     "Гальваноразвязки - нет\r\n"
                     "Сигнальный процессор BlackFin - нет\r\n"
                     "Измертельный блок поддерживает интерфейс USB - да\r\n"
                     "Измертельный блок поддерживает интерфейс Ethernet - нет\r\n"
                     "Измертельный блок поддерживает интерфейс PCI/PCI-Express - нет\r\n"
                     "Измертельный блок выполнен в индустриалном исполнении - нет\r\n"
                     "Во Flash-памяти присутствует информация о модуле - да\r\n"
                     "Во Flash-памяти присутствуют действительные калибровочные коэффициенты АЦП - нет\r\n"
                     "Во Flash-памяти присутствуют действительные калибровочные коэффициенты ЦАП - нет\r\n"
                     "Прошивка ПЛИС загружена - нет\r\n"
                     "Модуль открыт - да\r\n\r\n"
                     "Версия ПЛИС: 2.3\r\n"
                     "Версия ПЛИС аналоговой части: 7\r\n"
                     "Ревизия платы: 12\r\n"
                     "Версия прошивки контроллера Cortex-M4: 1.2.10.11\r\n"
                     "Заводской MAC-адрес: 00.0A.1B.FF.05.10\r\n\r\n"
                     "Калибровочные коэффициенты измерительного модуля\r\n"
                     "Калибровочные коэффициенты АЦП\r\n"
                     "диапазон ±10,0В: коэффициент шкалы 1,0001; смещение нуля -12,5\r\n"
                     "диапазон ±5,0В: коэффициент шкалы 1; смещение нуля 0\r\n"
                     "диапазон ±2,0В: коэффициент шкалы 0,5; смещение нуля 0,25\r\n"
                     "диапазон ±1,0В: коэффициент шкалы 2; смещение нуля 1E-20\r\n"
                     "диапазон ±0,5В: коэффициент шкалы 3; смещение нуля -1\r\n"
                     "диапазон ±0,2В: коэффициент шкалы 4; смещение нуля 123456,75\r\n"
                     "Калибровочные коэффициенты ЦАП\r\n"
                     "канал 1: коэффициент шкалы 0,999; смещение нуля 0,5\r\n"
                     "канал 2: коэффициент шкалы 1,001; смещение нуля -0,5\r\n"));
  drawing::UsePinnedFont();
  drawing::SaveScreenshot(w, QStringLiteral("frmViewInfoADC_E502"));
  QLocale::setDefault(QLocale::c());
}

TEST_F(InfoADC, WithoutTheVendorLibraries) {
  // Not installed here: no E-502, no box, a line in the log.
  SetE502Api(nullptr);
  // With the old log gone, the count below covers just this test's lines.
  QFile::remove(LogFilePath());
  // The same result as having no device connected, so a caller need not tell the two apart.
  EXPECT_EQ(DetectE502(), 1);
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(ADCName.isEmpty());
  QFile log(LogFilePath());
  // Opening for reading does not create a file, so success here means the detection wrote the log
  // anew.
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray text = log.readAll();
  EXPECT_EQ(text.count("E502"), 1) << text.toStdString();
  EXPECT_TRUE(text.contains("libe502api.so"));
  // Later detections in the same run do not log again.
  EXPECT_EQ(DetectE502(), 1);
  // readAll left the position at the end. Without the rewind the second read would miss the first
  // line and count 0.
  log.seek(0);
  EXPECT_EQ(log.readAll().count("E502"), 1);
}
