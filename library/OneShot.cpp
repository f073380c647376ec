// One-shot reads, module information and digital lines.
#include "OneShot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ModuleConnection.h"
#include "common/cp1251.h"

namespace {

using namespace kelvora;
using namespace kelvora::module;

// PutText writes this many bytes whatever the length of the text, so every buffer handed to it
// must be at least this large.
constexpr std::size_t kTextBytes = 1000;

// The monitoring slot, unless a stream holds it; then a connection of the
// call's own, so a stray call can never take the stream's module away.
Connection& SlotFor(Connection& own) {
  Connection& monitoring = MonitoringConnection();
  // The result can refer to the caller's own local, so each export declares `own` before this call
  // and keeps it until the work is done.
  return monitoring.IsOpen() ? own : monitoring;
}

// The blocking read of the one-shot exports: programs `words` codes of the
// given inputs at `rateKhz` (±10 V, single-ended) and reads them into `out`.
std::int32_t BlockingRead(Connection& c, const std::vector<std::uint16_t>& table, double rateKhz,
                          std::size_t words, std::vector<std::int16_t>& out) {
  // The module's current block is read first and then changed, so that fields not set below go
  // back with the values it reported.
  std::array<std::uint8_t, kAdcParsBytes> block{};
  if (!c.module->GET_ADC_PARS(block.data())) return kErrGetAdcPars;
  AdcParameters p = DecodeAdcParameters(block.data());
  p.clockSource = 0;
  p.clockOutput = 0;
  p.inputMode = 0;  // the analog synchronisation fields keep what the module reported
  // The copy into controlTable is not bounds-checked, so `table` must fit it. The callers pass
  // kChannels entries or a single one. Clearing the table first removes entries left from an
  // earlier, longer setting.
  p.channelCount = static_cast<std::uint16_t>(table.size());
  p.controlTable.fill(0);
  std::copy(table.begin(), table.end(), p.controlTable.begin());
  p.adcRateKhz = rateKhz;
  // One code period in milliseconds: 0.03125 at 32 kHz, 0.1 at 10 kHz.
  p.interFrameDelayMs = 1.0 / rateKhz;
  // The request timeout further down is computed from this copy, so it follows the rate asked for
  // here.
  c.adc = p;
  block = EncodeAdcParameters(p);
  if (!c.module->SET_ADC_PARS(block.data())) return kErrSetAdcPars;

  try {
    // Zero words is how the callers pass on a count outside their range. The test comes after
    // SET_ADC_PARS, so such a call has already reprogrammed the module when it fails. A failed
    // allocation ends in the same code.
    if (words == 0) return kErrReadBuffer;
    out.assign(words, 0);
  } catch (const std::exception&) {
    return kErrReadBuffer;
  }
  // Stopping first makes the read begin with the START_ADC below and not in the middle of an
  // acquisition that was still running. Each step from here on has its own code, so the result
  // tells which one failed.
  if (!c.module->STOP_ADC()) return kErrStopBeforeRead;

  IoRequestLusbapi request;
  // The request holds a bare pointer into `out`, which must therefore keep its size and storage
  // until ReadData has returned.
  request.Buffer = out.data();
  request.NumberOfWordsToPass = static_cast<std::uint32_t>(words);
  request.Overlapped = nullptr;
  request.TimeOut = RequestTimeoutMs(static_cast<double>(words), c.adc.adcRateKhz);
  if (!c.module->START_ADC()) return kErrStartAdc;
  if (!c.module->ReadData(&request)) return kErrReadData;
  if (!c.module->STOP_ADC()) return kErrStopAfterRead;
  if (!LusbCancelIo(c.handle)) return kErrCancelIo;
  return kOk;
}

// ---------------------------------------------------------------------------
// Texts of the module information. The fixed texts are written here in
// UTF-8 and converted to Windows-1251; the module's own texts are 8-bit
// already and go in unchanged. Numbers are formatted without the locale
// (always a decimal point), as the module's own tool did.

std::string Fixed(double v, int precision, int width = 0) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, precision);
  std::string s(buf, r.ptr);
  // Pads on the left only and never cuts: with width 8 and precision 3, 12.5 becomes "12.500" with
  // two spaces in front, while 48000 becomes "48000.000" and stays at nine characters.
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const std::string& l : lines) {
    // The break goes in only once something has been written, so empty strings at the start leave
    // no blank line, whereas later ones do.
    if (!out.empty()) out += '\n';
    out += l;
  }
  return out;
}

// Formats into a 1,000-byte area, then copies the area whole.
void PutText(char* buffer, const std::string& text) {
  if (!buffer) return;
  char area[kTextBytes] = {};
  // At most 999 bytes are taken, and the area starts as zeros, so the text is always terminated:
  // one of 1,200 bytes loses its last 201. The cut counts bytes, which are whole characters in
  // Windows-1251.
  std::memcpy(area, text.data(), std::min(text.size(), kTextBytes - 1));
  std::memcpy(buffer, area, kTextBytes);
}

// The field may fill all 16 characters without a terminating zero, so the length is found here and
// not left to a C string function.
std::string Serial(const std::array<char, 16>& s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] != 0) ++n;
  return std::string(s.data(), n);
}

// The leading digit is part of the fixed text and not the value itself: any value above 1 is shown
// as 2, so a 7 reads "2" as well.
std::string ClockSourceText(unsigned v) {
  if (v == 0) return Utf8ToCp1251("0 - Внутренние тактовые импульсы");
  if (v == 1) return Utf8ToCp1251("1 - Внешние тактовые импульсы");
  return Utf8ToCp1251("2 - Неправильный тип источника тактовых импульсов АЦП");
}

std::string ClockOutputText(unsigned v) {
  if (v == 0) return Utf8ToCp1251("0 - Запретить трансляцию тактовых импульсов");
  if (v == 1) return Utf8ToCp1251("1 - Разрешить трансляцию тактовых импульсов");
  return Utf8ToCp1251("2 - Неправильное значение трансляции тактовых импульсов");
}

// As with the clock texts, every value above 3 is shown as 4.
std::string InputModeText(unsigned v) {
  switch (v) {
    case 0:
      return Utf8ToCp1251("0 - Отсутствие синхронизации ввода");
    case 1:
      return Utf8ToCp1251("1 - Цифровая синхронизация начала ввода");
    case 2:
      return Utf8ToCp1251("2 - Цифровая покадровая синхронизация ввода");
    case 3:
      return Utf8ToCp1251("3 - Аналоговая синхронизация ввода");
    default:
      return Utf8ToCp1251("4 - Неправильная синхронизация ввода данных");
  }
}

std::string SyncTypeText(unsigned v) {
  return v == 0 ? Utf8ToCp1251("0 - Аналоговая синхронизация по уровню")
                : Utf8ToCp1251("1 - Аналоговая синхронизация по переходу");
}

// The same mode value means different things by type: for level synchronisation (type 0) it is
// above or below, otherwise the direction of the crossing, upwards or downwards.
std::string SyncModeText(unsigned type, unsigned mode) {
  if (type == 0) return mode == 0 ? Utf8ToCp1251("0 - ВЫШЕ") : Utf8ToCp1251("1 - НИЖЕ");
  return mode == 0 ? Utf8ToCp1251("0 - СНИЗУ-ВВЕРХ") : Utf8ToCp1251("1 - СВЕРХУ-ВНИЗ");
}

}  // namespace

KELVORA_API std::int32_t ReadDataChannels(double* means, std::int32_t frames) {
  Connection own;
  Connection& c = SlotFor(own);
  std::int32_t code = OpenFull(c);
  if (code != kOk) return code;
  std::vector<std::uint16_t> table;
  // Entry i of the table is input i, which is why the code of input i in frame f is found at f *
  // kChannels + i when the means are formed.
  for (int i = 0; i < kChannels; ++i) table.push_back(ControlWord(0, i, false));
  std::vector<std::int16_t> codes;
  const bool sized = frames >= 1 && frames <= 65535;
  // The 32 kHz are shared by the 32 inputs, about 1 kHz for each, so 1,000 frames take about a
  // second and the call blocks for that long.
  code = BlockingRead(c, table, 32.0, sized ? static_cast<std::size_t>(frames) * kChannels : 0, codes);
  double result[kChannels] = {};
  if (code == kOk) {
    for (int i = 0; i < kChannels; ++i) {
      long long sum = 0;
      for (std::int32_t f = 0; f < frames; ++f) sum += codes[static_cast<std::size_t>(f) * kChannels + i];
      // The division is done in integers before the conversion: a sum of -7 over 2 frames gives
      // -3. `frames` cannot be 0 here, because an unsized request never comes back with kOk.
      result[i] = static_cast<double>(sum / frames);  // truncated toward zero
    }
  }
  code = Release(c, code);
  // The caller's array is written only after the release has also succeeded; on any error it keeps
  // its old contents.
  if (code == kOk && means) std::copy(result, result + kChannels, means);
  return code;
}

KELVORA_API std::int32_t ReadDataVibro(std::int32_t channel, double* value, std::int32_t samples) {
  Connection own;
  Connection& c = SlotFor(own);
  std::int32_t code = OpenFull(c);
  if (code != kOk) return code;
  if (channel < 0 || channel >= kChannels) {
    // Not an input of the module: the parameter block is not sent.
    std::array<std::uint8_t, kAdcParsBytes> block{};
    // The block is still read, so a module that does not answer gives the same code as it would
    // for a valid input. Otherwise the call ends as if the parameters had been refused.
    return Release(c, c.module->GET_ADC_PARS(block.data()) ? kErrSetAdcPars : kErrGetAdcPars);
  }
  std::vector<std::int16_t> codes;
  // Eight is the smallest count that gives every segment one code; with fewer, the segments would
  // be empty and there would be no extremes to dereference.
  const bool sized = samples >= 8 && samples <= 65535;
  code = BlockingRead(c, {ControlWord(0, channel, false)}, 10.0,
                      sized ? static_cast<std::size_t>(samples) : 0, codes);
  double result = 0;
  if (code == kOk) {
    // The remainder is left out: 1,003 samples make segments of 125 codes, and the last 3 are not
    // looked at.
    const std::size_t segment = static_cast<std::size_t>(samples) / 8;
    double sumMax = 0, sumMin = 0;
    for (std::size_t s = 0; s < 8; ++s) {
      const auto first = codes.begin() + static_cast<std::ptrdiff_t>(s * segment);
      const auto [lo, hi] = std::minmax_element(first, first + static_cast<std::ptrdiff_t>(segment));
      sumMax += *hi;
      sumMin += *lo;
    }
    // Averaging the extremes over the segments damps single spikes: one that raises the maximum of
    // a single segment by 800 codes adds only 100 to the result.
    result = std::fabs(sumMax / 8 - sumMin / 8);
  }
  code = Release(c, code);
  if (code == kOk && value) *value = result;
  return code;
}

KELVORA_API std::int32_t ReadRevisionADC(char* revision, char* serialNumber) {
  Connection own;
  Connection& c = SlotFor(own);
  std::int32_t code = StepCreate(c);
  if (code == kOk) code = StepOpenSlot(c);
  if (code == kOk) code = StepHandle(c);
  // The code passed in is the one reported on failure; MainInfoE140 runs the same step with a
  // different one.
  if (code == kOk) code = StepDescription(c, kErrModuleName);
  // Taken before the release, while the connection is still held. After a failed step the value is
  // not used.
  const char letter = c.description.revision;
  code = Release(c, code);
  if (code == kOk) {
    if (revision) *revision = letter;
    // All 16 bytes are copied as they are and no terminator is added, so the caller must not rely
    // on one.
    if (serialNumber) std::memcpy(serialNumber, c.serial.data(), 16);
  }
  return code;
}

KELVORA_API std::int32_t MainInfoE140(char* connection, char* module, char* usbInterface, char* controller,
                                      char* adc, char* dac, char* adcParameters) {
  Connection own;
  Connection& c = SlotFor(own);
  std::int32_t code = StepCreate(c);
  if (code == kOk) code = StepOpenSlot(c);
  if (code == kOk) code = StepHandle(c);
  if (code == kOk) code = StepName(c, false);
  if (code == kOk) code = StepUsbSpeed(c);
  if (code == kOk) code = StepDescription(c, kErrModuleDescription);
  // No text has been written up to this point, so a failure in any of the opening steps leaves all
  // seven buffers untouched.
  if (code != kOk) return Release(c, code);

  // A reference into the connection, not a copy, so the texts that use it are built before
  // Release.
  const ModuleDescription& d = c.description;
  const std::string usb =
      c.usbSpeed == 0 ? Utf8ToCp1251("Модуль работает c USB шиной в режиме Full-Speed Mode (12 Мбит/c) ")
                      : Utf8ToCp1251("Модуль работает c USB шиной в режиме High-Speed Mode (480 Мбит/c)");
  PutText(connection, Utf8ToCp1251("Модуль ") + c.name.data() +
                          Utf8ToCp1251(" подключен к виртуальному слоту #") + std::to_string(c.slot) + "\n" +
                          usb);
  PutText(module,
          Lines({Utf8ToCp1251("******* Общая информация о модуле *******"),
                 Utf8ToCp1251("Фирма-изготовитель: ") + d.manufacturer,
                 Utf8ToCp1251("Модуль: ") + d.moduleName, Utf8ToCp1251("Серийный номер: ") + Serial(d.serial),
                 Utf8ToCp1251("Ревизия: ") + std::string(1, d.revision),
                 Utf8ToCp1251("Комментарий: ") + d.comment}));
  // Only the value 1 counts as present, here and for the three parts that follow. With any other
  // value PutText is not called and the buffer keeps what the caller had in it.
  if (d.interfacePresent == 1) {
    PutText(usbInterface, Lines({Utf8ToCp1251("******* Информация об интерфейсе *******"),
                                 Utf8ToCp1251("Название интерфейса: ") + d.interfaceName,
                                 Utf8ToCp1251("Комментарий: ") + d.interfaceComment}));
  }
  if (d.controllerPresent == 1) {
    PutText(
        controller,
        Lines({Utf8ToCp1251(
                   "******* Общая информация об используемом исполнительном устройстве типа микроконтроллер "
                   "(MCU) *******"),
               Utf8ToCp1251("Название MCU: ") + d.controllerName,
               Utf8ToCp1251("Тактовая частота работы MCU: ") + Fixed(d.controllerClockKhz, 3, 8) +
                   Utf8ToCp1251(" кГц"),
               Utf8ToCp1251("Версия ПО для исполнительного устройства: ") + d.firmwareVersion,
               Utf8ToCp1251("Дата сборки ПО: ") + d.firmwareDate,
               Utf8ToCp1251("Производитель ПО: ") + d.firmwareManufacturer,
               Utf8ToCp1251("Автор ПО: ") + d.firmwareAuthor,
               Utf8ToCp1251("Комментарий ПО: ") + d.firmwareComment,
               Utf8ToCp1251("Комментарий: ") + d.controllerComment}));
  }
  // Only element 0 of the offset and scale arrays is shown, for the ADC and likewise for the DAC.
  if (d.adcPresent == 1) {
    PutText(
        adc,
        Lines({Utf8ToCp1251("******* Общая информация об используемом устройстве типа АЦП *******"),
               Utf8ToCp1251("Название АЦП: ") + d.adcName,
               Utf8ToCp1251("Корректировочные коэффициенты смещения нуля АЦП: ") + Fixed(d.adcOffset[0], 6),
               Utf8ToCp1251("Корректировочные коэффициенты масштаба АЦП: ") + Fixed(d.adcScale[0], 6),
               Utf8ToCp1251("Комментарий: ") + d.adcComment}));
  }
  if (d.dacPresent == 1) {
    PutText(
        dac,
        Lines({Utf8ToCp1251("******* Общая информация об используемом устройстве типа ЦАП *******"),
               Utf8ToCp1251("Название ЦАП: ") + d.dacName,
               Utf8ToCp1251("Корректировочные коэффициенты смещения нуля ЦАП: ") + Fixed(d.dacOffset[0], 6),
               Utf8ToCp1251("Корректировочные коэффициенты масштаба ЦАП: ") + Fixed(d.dacScale[0], 6),
               Utf8ToCp1251("Комментарий: ") + d.dacComment}));
  }

  std::array<std::uint8_t, kAdcParsBytes> block{};
  // A failure here comes after the earlier texts have been delivered, so an error code from this
  // call does not mean that the buffers are unchanged.
  if (!c.module->GET_ADC_PARS(block.data())) return Release(c, kErrGetAdcPars);
  const AdcParameters p = DecodeAdcParameters(block.data());
  c.adc = p;
  // These are the settings as the module reports them, and nothing is sent back. After a one-shot
  // read they can therefore show what BlockingRead programmed.
  PutText(
      adcParameters,
      Lines({Utf8ToCp1251("******* Текущие параметры работы АЦП *******"),
             Utf8ToCp1251("Источник тактовых импульсов: ") + ClockSourceText(p.clockSource),
             Utf8ToCp1251("Трансляция тактовых импульсов: ") + ClockOutputText(p.clockOutput),
             Utf8ToCp1251("Режим синхронизации ввода данных: ") + InputModeText(p.inputMode),
             Utf8ToCp1251("Тип аналоговой синхронизации: ") + SyncTypeText(p.syncType),
             Utf8ToCp1251("Режим аналоговой синхронизации: ") + SyncModeText(p.syncType, p.syncMode),
             Utf8ToCp1251("Канал аналоговой синхронизации: ") + std::to_string(p.syncChannel),
             Utf8ToCp1251("Порог срабатывания аналоговой синхронизации: ") + std::to_string(p.syncThreshold),
             Utf8ToCp1251("Число активных каналов (размер кадра): ") + std::to_string(p.channelCount),
             Utf8ToCp1251("Частота работы АЦП: ") + Fixed(p.adcRateKhz, 6) + Utf8ToCp1251(" кГц"),
             Utf8ToCp1251("Межкадровая задержка: ") + Fixed(p.interFrameDelayMs, 6) + Utf8ToCp1251(" мс"),
             Utf8ToCp1251("Частота кадра: ") + Fixed(p.frameRateHz, 6) + Utf8ToCp1251(" Гц")}));
  return Release(c, kOk);
}

KELVORA_API std::int32_t DigitalLinesEnableTtlOut(std::int32_t enable) {
  Connection own;
  Connection& c = SlotFor(own);
  std::int32_t code = OpenToSlot(c);
  if (code != kOk) return code;
  // Only the low byte decides: 256 disables the outputs, while -1 enables them.
  if (!c.module->ENABLE_TTL_OUT((enable & 0xFF) != 0)) code = kErrEnableTtlOut;
  return Release(c, code);
}

KELVORA_API std::int32_t DigitalLinesTtlIn(std::int32_t* lines) {
  Connection own;
  Connection& c = SlotFor(own);
  std::int32_t code = OpenToSlot(c);
  if (code != kOk) return code;
  std::uint16_t word = 0;
  if (!c.module->TTL_IN(&word)) code = kErrTtlIn;
  code = Release(c, code);
  // `*lines` is left alone if either the read or the release failed.
  if (code == kOk && lines) *lines = static_cast<std::int32_t>(word);  // zero-extended
  return code;
}

KELVORA_API std::int32_t DigitalLinesTtlOut(std::int32_t lines) {
  Connection own;
  Connection& c = SlotFor(own);
  std::int32_t code = OpenToSlot(c);
  if (code != kOk) return code;
  // Bits above the low 16 are dropped without an error: 0x12345 sets the lines to 0x2345.
  if (!c.module->TTL_OUT(static_cast<std::uint16_t>(lines & 0xFFFF))) code = kErrTtlOut;
  return Release(c, code);
}
