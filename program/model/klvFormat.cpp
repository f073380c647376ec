/*
 * Translates KLV headers between file bytes and KlvHeader, and works out how many frames the
 * sample data after a header holds. Layouts are field lists built once by replaying the edits of
 * successive versions; LayoutOf hands them out, and ParseHeader and SerializeHeader walk the
 * chosen list through the shared Transfer routine, so reading and writing cannot differ in field
 * order. A caller reads the preamble first, picks a layout by version, parses, then validates,
 * because parsing checks length but not values. The remaining functions convert text and remarks,
 * compare two headers, and derive frame counts and durations.
 */
#include "model/klvFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/channelrate.h"
#include "common/cp1251.h"
#include "common/littleendian.h"
#include "common/rounding.h"

namespace kelvora::klv {

namespace {

using F = Field;

// --- Building the 21 layouts ------------------------------------------------
//
// Version 0 is listed in full; every later version is its predecessor with
// the edits of that version. Offsets and lengths are then summed from the
// field sizes.

std::vector<FieldEntry> Version0() {
  // The order here is the byte order in the file. The second number is the count of values per
  // channel for probes and filters; for SolidFileName, added later, it is the width in bytes.
  // Other fields take their size from FieldSize alone.
  return {{F::Signature},
          {F::VersionMajor},
          {F::VersionMinor},
          {F::VersionRevision},
          {F::Polus},
          {F::FreqSety},
          {F::NumberRotorRecord},
          {F::StepDesc},
          {F::SignalDuration},
          {F::FreqDesc},
          {F::Station},
          {F::Agregat},
          {F::Mode},
          {F::RecordDateTime},
          {F::Imposition},
          {F::FirstChannelActive},
          {F::ChannelOn},
          {F::ChannelActive},
          {F::ChannelType},
          {F::ChannelPlace},
          {F::ChannelDirect},
          {F::ChannelKu},
          {F::ChannelColor},
          {F::ChannelProbeFreq, 5},
          {F::ChannelFilter, 3},
          {F::SignalDataN},
          {F::Remark}};
}

using Fields = std::vector<FieldEntry>;

// Returns v.size() when the field is absent. The edit helpers below use the result unchecked, so
// an edit may name only a field that the preceding layout contains.
std::size_t IndexOf(const Fields& v, F f) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i].field == f) return i;
  return v.size();
}
// The added entries keep their listed order directly behind the anchor field, so the list in an
// edit is again the byte order.
void InsertAfter(Fields& v, F after, std::initializer_list<FieldEntry> add) {
  v.insert(v.begin() + static_cast<std::ptrdiff_t>(IndexOf(v, after) + 1), add);
}
void InsertBefore(Fields& v, F before, std::initializer_list<FieldEntry> add) {
  v.insert(v.begin() + static_cast<std::ptrdiff_t>(IndexOf(v, before)), add);
}
void Remove(Fields& v, F f) { v.erase(v.begin() + static_cast<std::ptrdiff_t>(IndexOf(v, f))); }
// The index is taken before the erase because the field can no longer be found afterwards; the new
// entries then start exactly where the old one stood.
void Replace(Fields& v, F f, std::initializer_list<FieldEntry> with) {
  const std::size_t i = IndexOf(v, f);
  v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
  v.insert(v.begin() + static_cast<std::ptrdiff_t>(i), with);
}
// Changes how many values or bytes a field takes without moving it in the order. Later fields
// shift only when BuildLayouts sums the offsets again.
void SetParam(Fields& v, F f, int param) { v[IndexOf(v, f)].param = param; }

// Applies the edits that turn layout v-1 into layout v.
void Evolve(Fields& v, int version) {
  // Each case assumes the list already carries the edits of the versions before it. Changing an
  // early case therefore changes the later layouts too, and with them the reading of files in
  // those versions.
  switch (version) {
    case 1:
      InsertAfter(v, F::ChannelKu, {{F::ChannelKS}});
      break;
    case 2:
      InsertAfter(v, F::ChannelColor, {{F::ChannelVolume}});
      InsertAfter(v, F::SignalDataN,
                  {{F::InputMode},
                   {F::SynchroAdType},
                   {F::SynchroAdMode},
                   {F::SynchroAdChannel},
                   {F::SynchroAdPorog}});
      break;
    case 3:
      InsertAfter(v, F::FreqDesc, {{F::FreqDescR}, {F::FreqRotorN}, {F::FreqOneGarmonic}});
      break;
    case 4:
      InsertAfter(v, F::ChannelVolume, {{F::ChannelSensorName}});
      break;
    case 5:
      InsertAfter(v, F::FirstChannelActive, {{F::BlockSize}});
      InsertAfter(v, F::ChannelSensorName, {{F::ChannelY}, {F::ChannelYm}});
      break;
    case 6:
      // One block size becomes three, so from here on BlockSize is absent and validation has to
      // ask the layout which of the two forms it holds.
      Replace(v, F::BlockSize, {{F::BlockSizeFFT}, {F::BlockSizeFFTa}, {F::BlockSizeFFTr}});
      InsertAfter(v, F::SynchroAdPorog, {{F::ViewStyle}});
      break;
    case 7:
      InsertAfter(v, F::ViewStyle, {{F::E140SN}});
      InsertBefore(v, F::Remark, {{F::RemarkFirst}});
      break;
    case 8:
      SetParam(v, F::ChannelProbeFreq, 7);
      // RemarkFirst was added by the previous step and goes again here, so version 7 is the one
      // layout that has it.
      Remove(v, F::RemarkFirst);
      break;
    case 9:
      SetParam(v, F::ChannelFilter, 4);
      break;
    case 10:
      InsertAfter(v, F::ChannelKu, {{F::ChannelZeroMv}});
      break;
    case 11:
      InsertAfter(v, F::ChannelYm, {{F::ChannelDifferential}});
      InsertAfter(v, F::E140SN, {{F::SolidRecord}, {F::SolidFileName, 25}, {F::FreqADC}});
      break;
    case 12:
      InsertAfter(v, F::Remark,
                  {{F::MarkerN},
                   {F::MarkerDate},
                   {F::MarkerRemark},
                   {F::MarkerColor},
                   {F::MarkerOn},
                   {F::MarkerShift}});
      break;
    case 13:
      InsertAfter(v, F::ChannelZeroMv, {{F::ChannelF}});
      break;
    case 14:
      // The length stays the same, four bytes per channel, but the bytes change from an integer to
      // a float. Reading them under the neighbouring version would give wrong values without any
      // length error.
      Replace(v, F::ChannelZeroMv, {{F::ChannelZero}});
      break;
    case 15:
      SetParam(v, F::SolidFileName, 26);
      break;
    case 16: {
      // Up to version 15 Imposition stands directly before FirstChannelActive. The two entries are
      // overwritten in swapped order and ViewScan follows them; this relies on no earlier edit
      // having put a field between the two.
      const std::size_t i = IndexOf(v, F::Imposition);
      v[i] = {F::FirstChannelActive};
      v[i + 1] = {F::Imposition};
      v.insert(v.begin() + static_cast<std::ptrdiff_t>(i + 2), FieldEntry{F::ViewScan});
      break;
    }
    case 17:
      // The 16-bit flag gives way to seven 32-bit values, so the header grows by 28 - 2 = 26 bytes
      // and FreqADC and the remarks move by as much. Validation derives the recording mode from
      // whichever of the two forms is present.
      Replace(v, F::SolidRecord,
              {{F::ModeRec},
               {F::RecTimeHour},
               {F::RecTimeMin},
               {F::RecTimeSec},
               {F::RecTimeHourCycle},
               {F::RecTimeMinCycle},
               {F::RecTimeSecCycle}});
      break;
    case 18:
      break;  // same bytes; the remark slots widen to 32 characters
    case 19:
      SetParam(v, F::ChannelProbeFreq, 16);
      break;
    case 20:
      SetParam(v, F::ChannelProbeFreq, 64);
      break;
    default:
      break;
  }
}

// Runs upward from version 0 with one list that is edited in place and copied into each layout.
// The order matters, since a version cannot be built without its predecessor.
std::array<Layout, kVersionCount> BuildLayouts() {
  std::array<Layout, kVersionCount> out;
  Fields fields = Version0();
  for (int v = 0; v < kVersionCount; ++v) {
    if (v > 0) Evolve(fields, v);
    Layout& l = out[static_cast<std::size_t>(v)];
    l.version = v;
    l.fields = fields;
    int offset = 0;
    for (const FieldEntry& e : fields) {
      // The offset is stored before the field's size is added, so it marks the field's first byte;
      // after the loop the sum is the header length and also the position of the first sample.
      l.offsets.push_back(offset);
      offset += FieldSize(e);
      // The counts are copied out of the entries so that users of a layout need not search the
      // field list. For version 8 probeCount becomes 7, for version 20 it becomes 64.
      if (e.field == F::ChannelProbeFreq) l.probeCount = e.param;
      if (e.field == F::ChannelFilter) l.filterCount = e.param;
    }
    l.length = offset;
    l.remarkSlot = v >= 18 ? 32 : 10;
  }
  return out;
}

// --- Field transfer -----------------------------------------------------------
//
// One routine walks a field in both directions; the codec decides whether a
// value is read from or written to the bytes.

class Reader {
 public:
  // Holds a bare pointer without an end. The caller must have compared the buffer's size with the
  // bytes the fields will take, as ParseHeader and ParsePreamble do.
  explicit Reader(const std::uint8_t* p) : p_(p) {}
  void I16(std::int16_t& v) { v = le::I16(Take(2)); }
  void I32(std::int32_t& v) { v = le::I32(Take(4)); }
  void F32(float& v) { v = le::F32(Take(4)); }
  void F64(double& v) { v = le::F64(Take(8)); }
  // Takes the full width as stored, padding and NUL bytes included, still in the file's encoding.
  // Conversion and trimming are left to Text and RawText.
  void Text(std::string& s, int width) {
    s.assign(reinterpret_cast<const char*>(Take(width)), static_cast<std::size_t>(width));
  }

 private:
  const std::uint8_t* Take(int bytes) {
    const std::uint8_t* at = p_;
    p_ += bytes;
    return at;
  }
  const std::uint8_t* p_;
};

// Has the same method names as Reader so that Transfer can be compiled for either. Like Reader it
// does not check bounds: the buffer must have the layout's length.
class Writer {
 public:
  explicit Writer(std::uint8_t* p) : p_(p) {}
  void I16(const std::int16_t& v) { le::PutI16(Take(2), 0, v); }
  void I32(const std::int32_t& v) { le::PutI32(Take(4), 0, v); }
  void F32(const float& v) { le::PutF32(Take(4), 0, v); }
  void F64(const double& v) { le::PutF64(Take(8), 0, v); }
  // Stored bytes, cut or padded with spaces to the width.
  void Text(const std::string& s, int width) {
    // A string of 3 bytes in a field of 10 is written as 3 bytes and 7 spaces; one of 12 bytes
    // loses its last 2. The cut counts stored bytes, so the string must already be in the file's
    // encoding.
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t n = std::min(s.size(), w);
    std::uint8_t* at = Take(width);
    std::memcpy(at, s.data(), n);
    std::memset(at + n, ' ', w - n);
  }

 private:
  std::uint8_t* Take(int bytes) {
    std::uint8_t* at = p_;
    p_ += bytes;
    return at;
  }
  std::uint8_t* p_;
};

// H is KlvHeader when reading and const KlvHeader when writing; the auto& parameters of the
// lambdas carry that constness through. The bytes moved for a field must equal what FieldSize
// returns for it, otherwise the fields behind it are read or written at shifted positions.
template <class IO, class H>
void Transfer(IO& io, H& h, const FieldEntry& e) {
  auto each32 = [&](auto& arr, auto fn) {
    for (int c = 0; c < kChannels; ++c) fn(arr[static_cast<std::size_t>(c)]);
  };
  auto each100 = [&](auto& arr, auto fn) {
    for (int m = 0; m < kMarkers; ++m) fn(arr[static_cast<std::size_t>(m)]);
  };
  auto i32 = [&](auto& v) { io.I32(v); };
  auto f32 = [&](auto& v) { io.F32(v); };
  auto f64 = [&](auto& v) { io.F64(v); };
  auto text = [&](int w) { return [&io, w](auto& s) { io.Text(s, w); }; };
  switch (e.field) {
    case F::Signature:
      io.Text(h.Signature, kSignatureWidth);
      break;
    case F::VersionMajor:
      io.I32(h.VersionMajor);
      break;
    case F::VersionMinor:
      io.I32(h.VersionMinor);
      break;
    case F::VersionRevision:
      io.I32(h.VersionRevision);
      break;
    case F::Polus:
      io.I32(h.Polus);
      break;
    case F::FreqSety:
      io.I32(h.FreqSety);
      break;
    case F::NumberRotorRecord:
      io.I32(h.NumberRotorRecord);
      break;
    case F::StepDesc:
      io.F64(h.StepDesc);
      break;
    case F::SignalDuration:
      io.F32(h.SignalDuration);
      break;
    case F::FreqDesc:
      io.I32(h.FreqDesc);
      break;
    case F::FreqDescR:
      io.I32(h.FreqDescR);
      break;
    case F::FreqRotorN:
      io.F64(h.FreqRotorN);
      break;
    case F::FreqOneGarmonic:
      io.F64(h.FreqOneGarmonic);
      break;
    case F::Station:
      io.Text(h.Station, kStationWidth);
      break;
    case F::Agregat:
      io.I32(h.Agregat);
      break;
    case F::Mode:
      io.Text(h.Mode, kModeWidth);
      break;
    case F::RecordDateTime:
      io.F64(h.RecordDateTime);
      break;
    case F::FirstChannelActive:
      io.I32(h.FirstChannelActive);
      break;
    case F::Imposition:
      io.I32(h.Imposition);
      break;
    case F::ViewScan:
      io.I32(h.ViewScan);
      break;
    case F::BlockSize:
      io.I32(h.BlockSize);
      break;
    case F::BlockSizeFFT:
      io.I32(h.BlockSizeFFT);
      break;
    case F::BlockSizeFFTa:
      io.I32(h.BlockSizeFFTa);
      break;
    case F::BlockSizeFFTr:
      io.I32(h.BlockSizeFFTr);
      break;
    case F::ChannelOn:
      each32(h.ChannelOn, i32);
      break;
    case F::ChannelActive:
      each32(h.ChannelActive, i32);
      break;
    case F::ChannelType:
      each32(h.ChannelType, i32);
      break;
    case F::ChannelPlace:
      each32(h.ChannelPlace, text(kPlaceWidth));
      break;
    case F::ChannelDirect:
      each32(h.ChannelDirect, text(kDirectWidth));
      break;
    case F::ChannelKu:
      each32(h.ChannelKu, f32);
      break;
    case F::ChannelZeroMv:
      each32(h.ChannelZeroMv, i32);
      break;
    case F::ChannelZero:
      each32(h.ChannelZero, f32);
      break;
    case F::ChannelF:
      each32(h.ChannelF, text(kFormulaWidth));
      break;
    case F::ChannelKS:
      each32(h.ChannelKS, f32);
      break;
    case F::ChannelColor:
      each32(h.ChannelColor, i32);
      break;
    case F::ChannelVolume:
      each32(h.ChannelVolume, i32);
      break;
    case F::ChannelSensorName:
      each32(h.ChannelSensorName, text(kSensorNameWidth));
      break;
    case F::ChannelY:
      each32(h.ChannelY, i32);
      break;
    case F::ChannelYm:
      each32(h.ChannelYm, i32);
      break;
    case F::ChannelDifferential:
      io.I32(h.ChannelDifferential);
      break;
    case F::ChannelProbeFreq:
      // Channels form the outer loop, so the values of one channel lie together in the file. Only
      // the first e.param values are moved: reading a version 0 header fills five probes per
      // channel and leaves the rest of the array as it was.
      for (auto& ch : h.ChannelProbeFreq)
        for (int i = 0; i < e.param; ++i) io.F32(ch[static_cast<std::size_t>(i)]);
      break;
    case F::ChannelFilter:
      for (auto& ch : h.ChannelFilter)
        for (int i = 0; i < e.param; ++i) io.F32(ch[static_cast<std::size_t>(i)]);
      break;
    case F::SignalDataN:
      io.I32(h.SignalDataN);
      break;
    case F::InputMode:
      io.I32(h.InputMode);
      break;
    case F::SynchroAdType:
      io.I32(h.SynchroAdType);
      break;
    case F::SynchroAdMode:
      io.I32(h.SynchroAdMode);
      break;
    case F::SynchroAdChannel:
      io.I32(h.SynchroAdChannel);
      break;
    case F::SynchroAdPorog:
      io.I32(h.SynchroAdPorog);
      break;
    case F::ViewStyle:
      io.I32(h.ViewStyle);
      break;
    case F::E140SN:
      io.Text(h.E140SN, kE140SNWidth);
      break;
    case F::SolidRecord:
      io.I16(h.SolidRecord);
      break;
    case F::ModeRec:
      io.I32(h.ModeRec);
      break;
    case F::RecTimeHour:
      io.I32(h.RecTimeHour);
      break;
    case F::RecTimeMin:
      io.I32(h.RecTimeMin);
      break;
    case F::RecTimeSec:
      io.I32(h.RecTimeSec);
      break;
    case F::RecTimeHourCycle:
      io.I32(h.RecTimeHourCycle);
      break;
    case F::RecTimeMinCycle:
      io.I32(h.RecTimeMinCycle);
      break;
    case F::RecTimeSecCycle:
      io.I32(h.RecTimeSecCycle);
      break;
    case F::SolidFileName:
      // The width comes from the layout entry, not from a constant, because it is 25 bytes in
      // versions 11 to 14 and 26 from version 15 on.
      io.Text(h.SolidFileName, e.param);
      break;
    case F::FreqADC:
      io.I32(h.FreqADC);
      break;
    case F::RemarkFirst:
      io.Text(h.RemarkFirst, kRemarkFieldWidth);
      break;
    case F::Remark:
      io.Text(h.Remark, kRemarkFieldWidth);
      break;
    case F::MarkerN:
      io.I32(h.MarkerN);
      break;
    case F::MarkerDate:
      each100(h.MarkerDate, f64);
      break;
    case F::MarkerRemark:
      each100(h.MarkerRemark, text(kMarkerRemarkWidth));
      break;
    case F::MarkerColor:
      each100(h.MarkerColor, i32);
      break;
    case F::MarkerOn:
      each100(h.MarkerOn, i32);
      break;
    case F::MarkerShift:
      each100(h.MarkerShift, i32);
      break;
    case F::Count_:
      break;
  }
}

// Removes spaces at both ends but no other characters, so a NUL or tab stays. Text of nothing but
// spaces gives an empty string, which the first test handles before last is used.
std::string TrimSpaces(std::string s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

}  // namespace

// The size in bytes of a field in the file, with per-channel and per-marker arrays counted whole.
// BuildLayouts derives the offsets from it, so a new field needs a case here and a matching one in
// Transfer. The default of 4 suits 32-bit integers and also SignalDuration, a 32-bit float; a
// field of another size that is forgotten here would misplace what follows it.
int FieldSize(const FieldEntry& e) {
  switch (e.field) {
    case F::Signature:
      return kSignatureWidth;
    case F::StepDesc:
    case F::FreqRotorN:
    case F::FreqOneGarmonic:
    case F::RecordDateTime:
      return 8;
    case F::Station:
      return kStationWidth;
    case F::Mode:
      return kModeWidth;
    case F::ChannelOn:
    case F::ChannelActive:
    case F::ChannelType:
    case F::ChannelKu:
    case F::ChannelZeroMv:
    case F::ChannelZero:
    case F::ChannelKS:
    case F::ChannelColor:
    case F::ChannelVolume:
    case F::ChannelY:
    case F::ChannelYm:
      return 4 * kChannels;
    case F::ChannelPlace:
      return kPlaceWidth * kChannels;
    case F::ChannelDirect:
      return kDirectWidth * kChannels;
    case F::ChannelF:
      return kFormulaWidth * kChannels;
    case F::ChannelSensorName:
      return kSensorNameWidth * kChannels;
    case F::ChannelProbeFreq:
    case F::ChannelFilter:
      return 4 * e.param * kChannels;
    case F::E140SN:
      return kE140SNWidth;
    case F::SolidRecord:
      return 2;
    case F::SolidFileName:
      return e.param;
    case F::RemarkFirst:
    case F::Remark:
      return kRemarkFieldWidth;
    case F::MarkerDate:
      return 8 * kMarkers;
    case F::MarkerRemark:
      return kMarkerRemarkWidth * kMarkers;
    case F::MarkerColor:
    case F::MarkerOn:
    case F::MarkerShift:
      return 4 * kMarkers;
    case F::Count_:
      return 0;
    default:
      return 4;  // every other field is a Long
  }
}

// Names are looked up by the enumerator's numeric value, so the table must follow the order of
// Field, which differs from the order of fields in a header. A value outside the enumeration gives
// "?".
const char* FieldName(Field f) {
  static const char* const kNames[] = {"Signature",
                                       "VersionMajor",
                                       "VersionMinor",
                                       "VersionRevision",
                                       "Polus",
                                       "FreqSety",
                                       "NumberRotorRecord",
                                       "StepDesc",
                                       "SignalDuration",
                                       "FreqDesc",
                                       "FreqDescR",
                                       "FreqRotorN",
                                       "FreqOneGarmonic",
                                       "Station",
                                       "Agregat",
                                       "Mode",
                                       "RecordDateTime",
                                       "FirstChannelActive",
                                       "Imposition",
                                       "ViewScan",
                                       "BlockSize",
                                       "BlockSizeFFT",
                                       "BlockSizeFFTa",
                                       "BlockSizeFFTr",
                                       "ChannelOn",
                                       "ChannelActive",
                                       "ChannelType",
                                       "ChannelPlace",
                                       "ChannelDirect",
                                       "ChannelKu",
                                       "ChannelZeroMv",
                                       "ChannelZero",
                                       "ChannelF",
                                       "ChannelKS",
                                       "ChannelColor",
                                       "ChannelVolume",
                                       "ChannelSensorName",
                                       "ChannelY",
                                       "ChannelYm",
                                       "ChannelDifferential",
                                       "ChannelProbeFreq",
                                       "ChannelFilter",
                                       "SignalDataN",
                                       "InputMode",
                                       "SynchroAdType",
                                       "SynchroAdMode",
                                       "SynchroAdChannel",
                                       "SynchroAdPorog",
                                       "ViewStyle",
                                       "E140SN",
                                       "SolidRecord",
                                       "ModeRec",
                                       "RecTimeHour",
                                       "RecTimeMin",
                                       "RecTimeSec",
                                       "RecTimeHourCycle",
                                       "RecTimeMinCycle",
                                       "RecTimeSecCycle",
                                       "SolidFileName",
                                       "FreqADC",
                                       "RemarkFirst",
                                       "Remark",
                                       "MarkerN",
                                       "MarkerDate",
                                       "MarkerRemark",
                                       "MarkerColor",
                                       "MarkerOn",
                                       "MarkerShift"};
  // Catches a name that is missing or surplus at compile time, but not two names in the wrong
  // order.
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<std::size_t>(Field::Count_));
  const auto i = static_cast<std::size_t>(f);
  return i < static_cast<std::size_t>(Field::Count_) ? kNames[i] : "?";
}

// Offset 0 counts as present, since Signature starts there; only the -1 of OffsetOf means absent.
bool Layout::Has(Field f) const { return OffsetOf(f) >= 0; }

int Layout::OffsetOf(Field f) const {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].field == f) return offsets[i];
  return -1;
}

// The table is built on the first call and lives until the program ends, so the returned pointer
// can be kept and must not be freed. A version outside 0 to kVersionCount - 1 gives nullptr, which
// the caller has to test before using the layout.
const Layout* LayoutOf(int version) {
  static const std::array<Layout, kVersionCount> layouts = BuildLayouts();
  if (version < 0 || version >= kVersionCount) return nullptr;
  return &layouts[static_cast<std::size_t>(version)];
}

// Fields that the layout lacks keep the values `out` had on entry, so pass a freshly initialised
// header unless old values are wanted. A true result means only that enough bytes were there; the
// values still have to go through validation.
bool ParseHeader(const std::uint8_t* data, std::size_t size, const Layout& layout, KlvHeader& out) {
  if (data == nullptr || size < static_cast<std::size_t>(layout.length)) return false;
  Reader r(data);
  for (const FieldEntry& e : layout.fields) Transfer(r, out, e);
  return true;
}

// Reads the fields needed to choose a layout, before one is known. This works because no edit in
// Evolve touches the first four fields, so they lie at the same place in every version. The
// signature is handed back without being compared.
bool ParsePreamble(const std::uint8_t* data, std::size_t size, Preamble& out) {
  if (data == nullptr || size < 22) return false;
  Reader r(data);
  r.Text(out.Signature, kSignatureWidth);
  r.I32(out.VersionMajor);
  r.I32(out.VersionMinor);
  r.I32(out.VersionRevision);
  return true;
}

// Fields of `h` that the layout lacks are dropped silently. The vector gets the layout's length at
// once because Writer does not extend it, and the fields together fill it completely.
std::vector<std::uint8_t> SerializeHeader(const KlvHeader& h, const Layout& layout) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(layout.length));
  Writer w(out.data());
  for (const FieldEntry& e : layout.fields) Transfer(w, h, e);
  return out;
}

std::string Fixed(std::string_view utf8, int width) {
  return ToFixedCp1251(utf8, static_cast<std::size_t>(width));
}

std::string Text(std::string_view stored) { return TrimSpaces(Cp1251ToUtf8(stored)); }

// Keeps the padding spaces that Text removes, for callers to whom the stored width matters.
std::string RawText(std::string_view stored) { return Cp1251ToUtf8(stored); }

// `slot` has to be the layout's remarkSlot: with 10, the second remark starts at byte 10, with 32
// at byte 32. A wrong slot cuts the texts at the wrong places without an error.
std::array<std::string, kRemarkCount> UnpackRemarks(std::string_view stored, int slot) {
  std::array<std::string, kRemarkCount> out;
  const std::size_t s = static_cast<std::size_t>(slot);
  for (std::size_t i = 0; i < kRemarkCount; ++i) {
    const std::size_t from = s * i;
    // Remarks beyond the end of a short field stay empty. The test also keeps substr from throwing
    // for a start position past the end.
    if (from >= stored.size()) break;
    // The last remark has no slot limit and takes whatever remains of the field.
    const std::size_t len = i + 1 < kRemarkCount ? s : std::string_view::npos;
    out[i] = Text(stored.substr(from, len));
  }
  return out;
}

// Packs with slots of 32, which UnpackRemarks can read back only for layouts from version 18 on,
// where remarkSlot is 32.
std::string PackRemarks(const std::array<std::string, kRemarkCount>& utf8) {
  std::string out;
  out.reserve(kRemarkFieldWidth);
  for (std::size_t i = 0; i + 1 < kRemarkCount; ++i) out += Fixed(utf8[i], 32);
  // The last remark is appended in full length; the resize below then cuts the whole text to the
  // field width, or fills it with spaces.
  out += Utf8ToCp1251(utf8[kRemarkCount - 1]);
  out.resize(kRemarkFieldWidth, ' ');
  return out;
}

// Returns the reason for refusing the header, in Russian for the user, or an empty string when it
// is accepted. It needs no file length, so it can also judge a header that is not yet in a file.
// The first failure ends the check, and `facts`, which may be null, is filled only on success.
// Fields absent from the layout are skipped, because their values did not come from the file.
std::string ValidateHeaderFields(const KlvHeader& h, const Layout& layout, HeaderFacts* facts) {
  // These fields are stored in 32 bits but have to fit 16: 32767 passes, 32768 is refused.
  auto fits16 = [](std::int32_t v) {
    return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
  };
  if (h.Polus == 0) return "число полюсов ротора равно 0";
  if (h.FirstChannelActive < 1 || h.FirstChannelActive > kChannels) return "неверный номер активного канала";
  for (int c = 0; c < kChannels; ++c) {
    const auto i = static_cast<std::size_t>(c);
    if (h.ChannelType[i] < 0 || h.ChannelType[i] > 16) return "неверный тип канала " + std::to_string(c + 1);
    if (layout.Has(F::ChannelVolume) && (h.ChannelVolume[i] < 0 || h.ChannelVolume[i] > 3))
      return "неверный диапазон канала " + std::to_string(c + 1);
  }
  if (layout.Has(F::InputMode) &&
      !(fits16(h.InputMode) && fits16(h.SynchroAdType) && fits16(h.SynchroAdMode) &&
        fits16(h.SynchroAdChannel) && fits16(h.SynchroAdPorog)))
    return "параметры синхронизации вне допустимого диапазона";
  if (layout.Has(F::ViewStyle) && (h.ViewStyle < 0 || h.ViewStyle > 10)) return "неверный вид окон";
  if (layout.Has(F::MarkerN) && (h.MarkerN < 0 || h.MarkerN > kMarkers)) return "неверное число маркеров";
  // The FFT block sizes size the spectrum: 0 (no block of its own, "Нет" of
  // the spectrum analyser: the record's length) up to kMaxFrames.
  auto fftBlock = [](std::int32_t v) { return v >= 0 && v <= kMaxFrames; };
  if (layout.Has(F::BlockSizeFFT) &&
      !(fftBlock(h.BlockSizeFFT) && fftBlock(h.BlockSizeFFTa) && fftBlock(h.BlockSizeFFTr)))
    return "неверный размер блока БПФ";
  if (layout.Has(F::BlockSize) && !fftBlock(h.BlockSize)) return "неверный размер блока БПФ";

  // A channel is enabled only by the value 1; another nonzero value does not count.
  // FrameLayoutChange uses the same test, and the two must agree because the number of enabled
  // channels sets the size of a frame.
  int on = 0;
  for (const std::int32_t v : h.ChannelOn) on += v == 1 ? 1 : 0;
  if (on == 0) return "нет включенных каналов";

  // Mode 0 is a continuous recording. Layouts from version 17 store the mode, versions 11 to 16
  // have a flag whose nonzero value maps to 0, and older ones are treated as mode 2, a record of
  // fixed length.
  std::int32_t modeRec = 2;
  if (layout.Has(F::ModeRec))
    modeRec = h.ModeRec;
  else if (layout.Has(F::SolidRecord))
    modeRec = h.SolidRecord != 0 ? 0 : 2;
  if (modeRec == 0) {
    // The per-channel rate of a continuous recording is the module's rate
    // shared by the enabled channels.
    if (ChannelRate(h.FreqADC, on) < 1) return "неверная частота дискретизации";
  } else {
    // These checks apply to fixed-length records alone. For a continuous recording FreqDesc and
    // SignalDataN are not examined here, since its rate comes from FreqADC and its length from the
    // file.
    if (h.FreqDesc < 1) return "неверная частота дискретизации";
    // The rate a measurement of the record's setup asks the module for.
    if (layout.Has(F::FreqDescR) && h.FreqDescR < 1) return "неверная частота дискретизации измерения";
    if (h.SignalDataN < 1 || h.SignalDataN > kMaxFrames) return "неверная длина записи";
  }
  if (facts != nullptr) {
    facts->channelsOn = on;
    facts->modeRec = modeRec;
    facts->continuous = modeRec == 0;
    facts->samplesOffset = layout.length;
  }
  return {};
}

// Adds to the field checks the ones that need the file's length. The fields go first because
// channelsOn is a divisor below and is known to be at least 1 only after they pass. `facts` is
// untouched when the file is refused.
std::string ValidateHeader(const KlvHeader& h, const Layout& layout, std::int64_t fileLength,
                           HeaderFacts* facts) {
  if (fileLength < layout.length) return "файл короче своего заголовка";
  HeaderFacts f;
  if (std::string why = ValidateHeaderFields(h, layout, &f); !why.empty()) return why;
  const std::int64_t samples = fileLength - layout.length;
  if (f.continuous) {
    // One complete frame is enough. With 3 channels a frame takes 6 bytes: 5 bytes give 5 / 2 / 3
    // = 0 and are refused, 6 bytes give 1.
    if (samples / 2 / f.channelsOn < 1) return "в файле нет ни одного полного кадра";
  } else if (samples < static_cast<std::int64_t>(h.SignalDataN) * f.channelsOn * 2) {
    return "файл обрезан: отсчетов меньше, чем указано в заголовке";
  }
  if (facts != nullptr) *facts = f;
  return {};
}

// Goes through the shortest decimal text that identifies the float, so a stored 0.1 becomes the
// double 0.1 and not 0.10000000149, which a plain cast gives. Infinities and NaN are returned as
// they are, and a failed conversion falls back to the plain cast.
double DoubleOfSingle(float stored) {
  if (!std::isfinite(stored)) return stored;
  char text[64];
  const std::to_chars_result written = std::to_chars(text, text + sizeof text, stored);
  double value = stored;
  if (written.ec != std::errc() || std::from_chars(text, written.ptr, value).ec != std::errc())
    return stored;
  return value;
}

// Tells whether `next` could replace the header of an existing file without changing how the
// samples behind it are read. Returns the first difference that matters, or an empty string.
// Differences in other fields, such as names, colours or coefficients, are not reported.
std::string FrameLayoutChange(const KlvHeader& onDisk, const KlvHeader& next) {
  // The minor number names the header layout, and so the header's length.
  if (onDisk.VersionMinor != next.VersionMinor)
    return "версия заголовка отличается от версии файла";
  // Only continuous against not continuous matters here, so a change between two nonzero modes
  // passes. After this line both headers are of the same kind, and the checks below need to look
  // at one of them only.
  if ((onDisk.ModeRec == 0) != (next.ModeRec == 0)) return "вид записи отличается от вида записи в файле";
  for (std::size_t i = 0; i < onDisk.ChannelOn.size(); ++i)
    if ((onDisk.ChannelOn[i] == 1) != (next.ChannelOn[i] == 1))
      return "включенные каналы отличаются от каналов записи (канал " + std::to_string(i + 1) + ")";
  if (onDisk.ChannelDifferential != next.ChannelDifferential)
    return "режим дифференциальных входов отличается от режима записи";
  if (onDisk.ModeRec != 0 && onDisk.SignalDataN != next.SignalDataN)
    return "длина записи отличается от длины записи в файле";
  // A continuous file's frames follow one another at its module rate.
  if (onDisk.ModeRec == 0 && onDisk.FreqADC != next.FreqADC)
    return "частота АЦП отличается от частоты записи в файле";
  return {};
}

// The frame count is kept as a fraction, so an incomplete last frame shows: 15 bytes of samples on
// 3 channels give 2.5. Without enabled channels the result stays at its defaults, which avoids the
// division by zero.
FrameCount CountFrames(std::int64_t fileLength, std::int64_t headerLength, int channelsOn) {
  FrameCount r;
  if (channelsOn <= 0) return r;
  r.frames = static_cast<double>(fileLength - headerLength) / 2.0 / channelsOn;
  // A file of exactly kMaxFrames still counts as one block; one frame more gives two.
  if (r.frames > kMaxFrames) {
    r.bufferFrames = kMaxFrames;
    r.blocks = static_cast<std::int32_t>(std::ceil(r.frames / kMaxFrames));
  } else {
    // Rounds the buffer up to a power of two: 1,000 frames give floor(9.97) + 1 = 10 and so 1,024,
    // while an exact power moves on to the next, 4 to 8. For zero frames the logarithm is minus
    // infinity, which the max below raises to 0, giving a buffer of 1. The result is capped at
    // kMaxFrames.
    const double lg = std::floor(std::log(r.frames) / std::log(2.0)) + 1.0;
    r.bufferFrames =
        static_cast<std::int32_t>(std::min(std::pow(2.0, std::max(lg, 0.0)), double(kMaxFrames)));
    r.blocks = 1;
  }
  return r;
}

// Counts how many of the `frames` places in a buffer get a frame from the file, when reading
// starts at block `firstBlock` (counted from 1) and takes every `decimation`-th frame. With
// 2,500.5 frames in the file, blocks of 1,000, block 3 and decimation 2, 2,500 - 2,000 = 500
// frames remain and 250 are kept.
std::int32_t RecordedBlockFrames(double fileFrames, std::int32_t frames, std::int64_t firstBlock,
                                 std::int32_t decimation) {
  // The negated comparison also refuses NaN, which a plain `fileFrames < 1` would let through.
  if (frames < 1 || firstBlock < 1 || decimation < 1 || !(fileFrames >= 1)) return 0;
  const double whole = std::floor(std::min(fileFrames, 9.0e18));
  const double first = static_cast<double>(firstBlock - 1) * frames;  // frames before the block
  if (whole <= first) return 0;
  // Rounded up because the first remaining frame is itself taken: 501 frames at decimation 2 give
  // 251. The comparison with `frames` comes before the cast, so the value fits 32 bits.
  const double kept = std::ceil((whole - first) / decimation);
  return kept >= frames ? frames : static_cast<std::int32_t>(kept);
}

// Recovers the number of recorded frames from a stored duration. 0.5 s at a rate of 1,000 in a
// record of 1,024 frames gives 500; 1.024 s gives the full 1,024. A duration that does not point
// to a shorter part, including zero, negative or too long ones, is taken as a full record.
std::int32_t RecordedFramesOf(float duration, std::int32_t rate, std::int32_t frames) {
  if (frames < 1 || rate < 1 || !std::isfinite(duration)) return std::max(frames, 0);
  const double recorded = static_cast<double>(duration) * rate;
  // The half-frame margins absorb the rounding of a duration stored as a float, so a full record
  // is not taken for one that lacks its last frame.
  if (!(recorded >= 0.5 && recorded < frames - 0.5)) return frames;
  const std::int32_t n = CLng(recorded);
  // Tested again after rounding, so that a value at the edge of the range cannot yield 0 or a
  // count outside 1 to frames - 1.
  return n >= 1 && n <= frames - 1 ? n : frames;
}

// Decides whether SignalDuration may be read as a count of recorded frames. Both conditions are
// needed, since the revision is compared only within the current version; for other headers
// RecordedFramesOfHeader assumes a full record.
bool StoresRecordedCount(const KlvHeader& h) {
  return h.VersionMinor == kCurrentVersion && h.VersionRevision >= kRecordedCountRevision;
}

std::int32_t RecordedFramesOfHeader(const KlvHeader& h, std::int32_t frames) {
  return StoresRecordedCount(h) ? RecordedFramesOf(h.SignalDuration, h.FreqDesc, frames)
                                : std::max(frames, 0);
}

// The counterpart of RecordedFramesOf: what it returns must read back there as the same count. A
// partly filled record stores recorded / rate, so 500 frames at 1,000 become 0.5 s.
float StoredDurationOf(std::int32_t recorded, std::int32_t rate, std::int32_t frames, double duration) {
  if (frames < 1 || rate < 1) return static_cast<float>(duration);
  if (recorded >= 1 && recorded < frames) return static_cast<float>(static_cast<double>(recorded) / rate);
  const auto kept = static_cast<float>(duration);
  // A full record keeps the given duration as long as it reads back as full. If it would not, for
  // instance 0.5 s for 1,024 full frames at 1,000, the exact length of 1.024 s is stored instead.
  if (RecordedFramesOf(kept, rate, frames) == frames) return kept;
  return static_cast<float>(static_cast<double>(frames) / rate);
}

ContinuousLength ContinuousLengthOf(const KlvHeader& h, int channelsOn, std::int64_t fileLength,
                                    std::int64_t headerLength) {
  ContinuousLength l;
  l.storedSeconds = h.SignalDuration;
  const std::int32_t rate = ChannelRate(h.FreqADC, channelsOn);
  if (rate < 1) return l;
  // As the recording's stop stores it: its whole frames over the rate.
  l.heldSeconds = std::floor(std::max(CountFrames(fileLength, headerLength, channelsOn).frames, 0.0)) / rate;
  // The held length is narrowed to float before the comparison because the header stores a float.
  // 100 frames at 1,000 are 0.1 as a double, which is less than the float 0.1, and a complete file
  // would be reported as short.
  l.isShort = StoresRecordedCount(h) && static_cast<float>(l.heldSeconds) < h.SignalDuration;
  return l;
}

}  // namespace kelvora::klv
