/*
 * Turns a numeric result code into a Russian message, logs it and shows it in a box. Lookup picks
 * the fixed text and, for many codes, the name of the failed call or buffer; MessageOf joins the
 * two with the separator it is given. The box text uses line breaks there, while the log uses " /
 * " so that the message stays on one line.
 */
#include "acquisition/modError.h"

#include "core/modDialogs.h"
#include "compute/modLibrary.h"
#include "model/SharedNames.h"
#include "model/base/modClock.h"
#include "model/modGlobalCore.h"
#include "model/modLog.h"

namespace {

// Both pointers refer to string literals, which live for the whole run, so the struct can be
// returned by value and never frees anything.
struct ErrorText {
  const char16_t* message;
  const char16_t* name;  // nullptr: the message stands alone
};

// Messages shared by several codes.
constexpr const char16_t* kNoDataMemory = u"Невозможно выделить память под хранение данных!";
constexpr const char16_t* kNoBufferMemory = u"Невозможно выделить память под буфер данных!";
// Codes 19 and 21 give this same text with the same name; only the number in front tells them
// apart.
constexpr const char16_t* kAdcNotStopped = u"Невозможно остановить работу АЦП!";

// Code 1 is answered in MessageOf before this is called, because its text contains a file name
// worked out at run time.
ErrorText Lookup(std::int32_t code, E140Source source) {
  // Code 26 is the one code whose meaning depends on the source: a failed TTL_OUT for the digital
  // lines, a data file that could not be created for the rest. The other codes of the digital-line
  // exports use the common table.
  if (source == E140Source::DigitalLines && code == 26)
    return {u"Невозможна установка выходных цифровых линий!", u"TTL_OUT"};
  switch (code) {
    case 2:
      return {u"Невозможно получить указатель на интерфейс!", u"CreateLInstance"};
    case 3:
      return {u"Невозможно обнаружить модуль E14-140 в виртуальных слотах!", u"OpenLDevice"};
    case 4:
      return {u"Невозможно прочитать дескриптор устройства!", u"GetModuleHandle"};
    case 5:
      return {u"Невозможно прочитать название модуля!", u"GetModuleName"};
    case 6:
      return {u"Модуль не E14-140!", nullptr};
    case 7:
      return {u"Невозможно получить скорость работы шины USB!", u"GetUsbSpeed"};
    case 8:
      return {u"Невозможно получить информацию из ППЗУ модуля!", u"GET_MODULE_DESCRIPTION"};
    case 9:
      return {u"Невозможно получить текущие параметры работы АЦП!", u"GET_ADC_PARS"};
    case 10:
      return {u"Невозможно передать требуемые параметры работы АЦП в модуль!", u"SET_ADC_PARS"};
    case 11:
      return {kNoBufferMemory, u"ReadBuffer"};
    case 12:
      return {u"Невозможно освободить интерфейс модуля!", u"ReleaseLInstance"};
    case 13:
      return {u"Невозможно создать и запустить поток сбора данных!", u"ServiceReadThread"};
    case 14:
      return {kNoDataMemory, u"SignalDataDll"};
    case 15:
      return {kNoDataMemory, u"ChannelOnDll"};
    case 16:
      return {kNoDataMemory, u"ChannelVolumeDll"};
    case 18:
      return {u"Частота АЦП превышает 100 кГц!", nullptr};
    case 19:
      return {kAdcNotStopped, u"STOP_ADC"};
    case 20:
      return {u"Невозможно выполнить запрос на ввод данных!", u"ReadData"};
    case 21:
      return {kAdcNotStopped, u"STOP_ADC"};
    case 22:
      return {u"Невозможно прервать возможно незавершённый асинхронный запрос на приём данных!", u"CancelIo"};
    case 23:
      return {u"Невозможно запустить АЦП!", u"START_ADC"};
    case 24:
      return {u"Невозможно перевести в высокоимпендансное состояние выходные цифровые линии!",
              u"ENABLE_TTL_OUT"};
    case 25:
      return {u"Невозможно чтение состояния входных цифровых линий!", u"TTL_IN"};
    case 26:
      return {u"Невозможно создать файл для записи получаемых с модуля данных", nullptr};
    case 27:
      return {u"Ошибка выполнения потока сбора данных", nullptr};
    case 28:
      return {u"Невозможно сохранить заголовок файла", nullptr};
    case 29:
      return {u"Невозможно выделить память под буфер заголовка!", u"BufferHeadline"};
    case 30:
      return {u"Невозможно открыть файл для чтения заголовка", nullptr};
    case 31:
      return {u"Невозможно чтение заголовка!", nullptr};
    case 32:
      return {u"Невозможно сохранить заголовок!", nullptr};
    case 33:
      return {kNoDataMemory, nullptr};
    case 34:
      return {kNoBufferMemory, nullptr};
    case 35:
      return {u"Невозможно открыть файл для чтения данных!", nullptr};
    case 36:
      return {u"Невозможно чтение файла данных!", nullptr};
    case 49:
      return {u"Частота АЦП превышает 200 кГц!", nullptr};
    case 50:
      return {u"Модуль не может работать с заданной частотой АЦП! Выберите частоту в настройке измерений.",
              u"SET_ADC_PARS"};
    // Numbers without a case, such as 17 or 37 to 48, end here as well; the box and the log still
    // show the number itself.
    default:
      return {u"Неизвестная ошибка!", nullptr};
  }
}

// The message and its name, joined by `separator`.
QString MessageOf(std::int32_t code, E140Source source, const QString& separator) {
  if (code == 1) {
    // The driver library as this system names its file.
    return QStringLiteral("Библиотеки ") + LibraryFileName(QStringLiteral("Lusbapi.dll")) +
           QStringLiteral(" не версии  3.4.0.2!") + separator + QStringLiteral("GetDllVersion");
  }
  const ErrorText t = Lookup(code, source);
  QString text = QString::fromUtf16(t.message);
  // The separator is added only together with a name, so code 6 ends after its message with no
  // empty line or dangling " / ".
  if (t.name) text += separator + QString::fromUtf16(t.name);
  return text;
}

}  // namespace

QString ErrorE140Text(std::int32_t code, E140Source source) {
  // Code 12 gives three lines: "Error #12", the message and "ReleaseLInstance". Code 6 has no name
  // and gives two.
  return QStringLiteral("Error #") + QString::number(code) + kCrLf + MessageOf(code, source, kCrLf);
}

// The log line is written before the box opens, because MsgBox holds the caller until the user
// closes it; the entry is therefore made even while the box is still waiting. The box text is
// built separately, from the same code and source, so a code added to Lookup appears in both.
void OutErrorE140(std::int32_t code, E140Source source) {
  // Every code reaches the log, also where no box may interrupt the mode.
  WriteLog(LogStamp(Now()) + QStringLiteral(", Error #") + QString::number(code) + QStringLiteral(": ") +
           MessageOf(code, source, QStringLiteral(" / ")));
  if (Mode == kModeStationary) return;
  MsgBox(ErrorE140Text(code, source), vbCritical + vbOKOnly, QStringLiteral("Kelvora"));
}
