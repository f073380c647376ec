/*
 * Fills the global lists, palette and default colours in one pass from constant tables written
 * inside InitTables. Plain lists go through FillList or FillTexts, which check the length at
 * compile time and hand back the highest index; the palette and the gradients are copied by loops
 * that shift zero-based rows to one-based indices. The globals have no useful contents until
 * InitTables has run, so it must finish before anything reads them.
 */
#include "model/modTables.h"

#include "model/modGlobal.h"

VbArray<std::int32_t, 0, 17> ScaleSteps;
// Zero until InitTables runs, which a loop from 0 to N would take for one entry; the same holds
// for the other companion N values below.
std::int32_t ScaleStepsN;
VbArray<QString, 0, 16> ChannelTypeNames;
std::int32_t ChannelTypeNamesN;
VbArray<QString, 0, 3> VolumeNames;
std::int32_t VolumeNamesN;
VbArray<QString, 0, 3> VolumeText;
VbArray<QString, 0, 16> PlaceNames;
std::int32_t PlaceNamesN;
VbArray<QString, 0, 10> DirectNames;
std::int32_t DirectNamesN;
VbArray<QString, 0, 41> ModeList;
std::int32_t ModeListN;
VbArray<QString, 0, 14> StationList;
std::int32_t StationListN;
// One-based, unlike the lists above, and without a companion N: loops over it rely on the fixed
// bound of 64.
VbArray<std::int32_t, 1, 64> ColorPalette;
VbArray<QString, 1, 64> ColorPaletteNames;
VbArray<std::int32_t, 0, 16> ColorTypeKitDefault;
VbArray<std::int32_t, 0, 31> ChannelColorDefault;
VbArray2<std::int32_t, 1, 5, 1, 6> ColorBackKit;

namespace {

// Fills a zero-based list and returns its highest index for the companion N.
template <typename Array, typename T, std::size_t N>
std::int32_t FillList(Array& list, const T (&values)[N]) {
  // N is deduced from the initialiser, so adding or dropping a value without changing the declared
  // bounds stops the build instead of leaving a gap or writing past the end.
  static_assert(N == Array::kSize, "table length");
  // Adding kLower maps the first value to the array's own lower bound, whatever that is.
  for (std::size_t i = 0; i < N; ++i) list(static_cast<int>(i) + Array::kLower) = values[i];
  // The highest index, not the count: 18 scale steps give 17. This is right only for arrays whose
  // lower bound is 0; a one-based array would end at N.
  return static_cast<std::int32_t>(N) - 1;
}

// The same as FillList for UTF-16 literals, each of which is converted to a QString that owns its
// own copy of the characters.
template <typename Array, std::size_t N>
std::int32_t FillTexts(Array& list, const char16_t* const (&values)[N]) {
  static_assert(N == Array::kSize, "table length");
  for (std::size_t i = 0; i < N; ++i)
    list(static_cast<int>(i) + Array::kLower) = QString::fromUtf16(values[i]);
  return static_cast<std::int32_t>(N) - 1;
}

// One palette row before packing. Each component must stay within 0..255, or RGBColor would carry
// the excess into the next component's byte.
struct PaletteEntry {
  const char16_t* name;
  int red, green, blue;
};

}  // namespace

// Safe to repeat for the tables, but each run also puts SolidBlockView and DataSave back to their
// starting values, discarding whatever was set since.
void InitTables() {
  SolidBlockView = 1;

  // Three steps per decade over six decades: entry i is 1, 2 or 5 (by i % 3) times 10 to the power
  // i / 3 + 1. Entry 7 gives 2 times 1000, that is 2000.
  static constexpr std::int32_t kScaleSteps[] = {10,     20,     50,     100,     200,     500,
                                                 1000,   2000,   5000,   10000,   20000,   50000,
                                                 100000, 200000, 500000, 1000000, 2000000, 5000000};
  ScaleStepsN = FillList(ScaleSteps, kScaleSteps);

  // The position is the type's number, and ColorTypeKitDefault is indexed by it too, so a
  // reordering here must be made in kTypeKit as well; the length checks would not notice a
  // mismatch.
  static constexpr const char16_t* kTypeNames[] = {
      u"Биение",         u"Виброперемещение", u"Тензометрия",   u"Отметчик",
      u"Виток",          u"Напряжение",       u"Давление",      u"Температура",
      u"Перемещение",    u"Мощность",         u"Ток",           u"Сопротивление",
      u"Вертушка",       u"Параметры",        u"Виброскорость", u"Виброускорение",
      u"AP2035T-0.25-01"};
  ChannelTypeNamesN = FillTexts(ChannelTypeNames, kTypeNames);

  // Each range is a quarter of the one before: 10, 2.5, 0.625, 0.15625.
  static constexpr const char16_t* kVolumes[] = {u"±10.0В", u"±2.5В", u"±0.625В", u"±0.15625В"};
  // The returned index is dropped because VolumeText has no companion N; VolumeNames is filled
  // from the same texts further down and keeps it.
  FillTexts(VolumeText, kVolumes);

  // Order matters: kTypeKit refers to these rows by position, counted from 1, so inserting or
  // moving a row changes the default colours of the types.
  static constexpr PaletteEntry kPalette[] = {
      {u"Черный / Black", 0, 0, 0},
      {u"Белый / White", 255, 255, 255},
      {u"Янтарный / Amber", 255, 191, 0},
      {u"Бистр / Bistre", 61, 43, 31},
      {u"Cиний / Blue", 0, 0, 255},
      {u"Латунный / Brass", 181, 166, 66},
      {u"Ярко-зелёный / Bright green", 102, 255, 0},
      {u"Ярко-бирюзовый / Bright turquoise", 8, 232, 222},
      {u"Ярко-фиолетовый / Bright violet", 205, 0, 205},
      {u"Бронзовый / Bronze", 205, 127, 50},
      {u"Коричневый / Brown", 150, 75, 0},
      {u"Бургундский / Burgundy", 128, 0, 32},
      {u"Защитный / Camouflage green", 120, 134, 107},
      {u"Рыжий / Carrot", 237, 145, 33},
      {u"Лазурный / Cerulean", 0, 123, 167},
      {u"Каштановый / Chestnut", 205, 92, 92},
      {u"Коричный / Cinnamon", 123, 63, 0},
      {u"Медный / Copper", 184, 115, 51},
      {u"Кукурузный / Corn", 251, 236, 93},
      {u"Васильковый / Cornflower blue", 100, 149, 237},
      {u"Малиновый / Crimson", 220, 20, 60},
      {u"Голубой / Cyan", 0, 255, 255},
      {u"Изумрудный / Emerald", 80, 200, 120},
      {u"Баклажановый / Eggplant", 153, 0, 102},
      {u"Розовый Маунтбэттена / Mountbatten pink", 153, 122, 141},
      {u"Гуммигут / Gamboge", 228, 155, 15},
      {u"Золотой / Gold", 255, 215, 0},
      {u"Серый / Gray", 128, 128, 128},
      {u"Зелёный / Green", 0, 255, 0},
      {u"Гелиотроп / Heliotrope", 223, 115, 255},
      {u"Индиго / Indigo", 75, 0, 130},
      {u"Международный (сигнальный) оранжевый / International orange (Safety orange)", 255, 79, 0},
      {u"Нефритовый / Jade", 0, 168, 107},
      {u"Хаки / Khaki", 195, 176, 145},
      {u"Лимонный / Lemon", 253, 233, 16},
      {u"Сиреневый / Lilac", 200, 162, 200},
      {u"Пурпурный / Magenta", 255, 0, 255},
      {u"Горчичный / Mustard", 255, 219, 88},
      {u"Тёмно-синий  / Navy blue", 0, 0, 128},
      {u"Охра / Ochre", 204, 119, 34},
      {u"Оливковый / Olive", 128, 128, 0},
      {u"Оранжевый / Orange", 255, 165, 0},
      {u"Орхидея / Orchid", 218, 112, 214},
      {u"Лиловый / Pale red-violet", 219, 112, 147},
      {u"Панг / Pang", 199, 252, 236},
      {u"Персиковый / Peach", 255, 229, 180},
      {u"Грушевый / Pear", 209, 226, 49},
      {u"Барвинок / Periwinkle", 204, 204, 255},
      {u"Розовый / Pink", 255, 192, 203},
      {u"Сливовый / Plum", 102, 0, 102},
      {u"Синяя пыль / Powder blue", 0, 51, 153},
      {u"Берлинская лазурь / Prussian blue", 0, 49, 83},
      {u"Тыква / Pumpkin", 255, 117, 24},
      {u"Пурпурный / Purple", 102, 0, 153},
      {u"Умбра / Raw umber", 115, 74, 18},
      {u"Красный / Red", 255, 0, 0},
      {u"Сапфировый / Sapphire", 8, 37, 103},
      {u"Сепия / Sepia", 112, 66, 20},
      {u"Cине - зелёный / Teal", 0, 128, 128},
      {u"Бирюзовый / Turquoise", 48, 213, 200},
      {u"Ультрамариновый / Ultramarine", 18, 10, 143},
      {u"Фиолетовый / Violet", 139, 0, 255},
      {u"Глициния / Wisteria", 201, 160, 220},
      {u"Жёлтый / Yellow", 255, 255, 0},
  };
  // The loop below runs to a literal 64, so a shorter table would be read past its end and a
  // longer one cut off without this check.
  static_assert(sizeof(kPalette) / sizeof(kPalette[0]) == 64);
  for (int i = 1; i <= 64; ++i) {
    const PaletteEntry& e = kPalette[i - 1];
    // Red goes into the lowest byte: Amber (255, 191, 0) becomes 255 + 256 * 191 = 49151. Qt's
    // QRgb has blue there, so the value cannot be passed as one unconverted.
    ColorPalette(i) = RGBColor(e.red, e.green, e.blue);
    ColorPaletteNames(i) = QString::fromUtf16(e.name);
  }

  // One-based palette indices, not colour values: type 0 has 5, which is Blue, and type 1 has 56,
  // which is Red.
  static constexpr std::int32_t kTypeKit[] = {5, 56, 33, 41, 57, 9, 1, 53, 4, 57, 28, 29, 22, 12, 56, 56, 56};
  FillList(ColorTypeKitDefault, kTypeKit);

  VolumeNamesN = FillTexts(VolumeNames, kVolumes);

  static constexpr const char16_t* kPlaces[] = {u"ВГП",
                                                u"НГП",
                                                u"ГП",
                                                u"ТП",
                                                u"КТ",
                                                u"ПП",
                                                u"Статор",
                                                u"Статор 1 стык",
                                                u"Статор 2 стык",
                                                u"Статор 3 стык",
                                                u"Статор 4 стык",
                                                u"Статор 5 стык",
                                                u"Статор 6 стык",
                                                u"Фланец",
                                                u"Стенд",
                                                u"ВК",
                                                u"НК"};
  PlaceNamesN = FillTexts(PlaceNames, kPlaces);

  static constexpr const char16_t* kDirects[] = {u"ВБ",     u"НБ",         u"ЛБ",           u"ПБ",
                                                 u"Лево",   u"Право",      u"Вертикальное", u"Горизонтальное",
                                                 u"Осевое", u"Поперечное", u"Продольное"};
  DirectNamesN = FillTexts(DirectNames, kDirects);

  // Entry 0 is the test bench; the rest are the stations of the installation.
  static constexpr const char16_t* kStations[] = {
      u"Вибростенд",        u"Саяно-Шушенская ГЭС",       u"Красноярская ГЭС",    u"Братская ГЭС",
      u"Усть-Илимская ГЭС", u"Богучанская ГЭС",           u"Зейская ГЭС",         u"Бурейская ГЭС",
      u"Волжская ГЭС",      u"Жигулевская ГЭС",           u"Чебоксарская ГЭС",    u"Воткинская ГЭС",
      u"Нижегородская ГЭС", u"Каскад Верхневолжских ГЭС", u"Каскад Кубанских ГЭС"};
  StationListN = FillTexts(StationList, kStations);

  // Packed colour values this time, not palette indices, with red in the low byte: 255 is red,
  // 65280 (256 * 255) green and 65535 yellow. Channel 1 takes entry 0.
  static constexpr std::int32_t kChannelColors[] = {
      255,      65280,    65535,   33023,   16776960, 16711935, 192,     16576,   49344,    49152, 12632064,
      12582912, 12583104, 128,     16512,   32896,    32768,    8421376, 8388608, 8388736,  64,    4210816,
      16448,    16384,    4210688, 4194304, 8421631,  8438015,  8454143, 8454016, 16711680, 1110};
  FillList(ChannelColorDefault, kChannelColors);

  // Entries 12 to 36 are the grid loads in steps of 10 MW, so the power is 10 * (index - 11):
  // entry 36 is 250 MW. Entries 37 to 41 are the speeds from 0.7 to 1.1 of nominal.
  static constexpr const char16_t* kModes[] = {
      u"Холостой ход без возбуждения",
      u"Сброс нагрузки",
      u"Синхронный компенсатор",
      u"Стационарный режим",
      u"Трехфазное КЗ",
      u"Холостой ход 0,3Uв",
      u"Холостой ход 0,6Uв",
      u"Холостой ход с номинальным возбуждением",
      u"Выбег",
      u"Разгон",
      u"Поверка",
      u"Калибровка",
      u"Параллельная работа с сетью при Р=10МВт",
      u"Параллельная работа с сетью при Р=20МВт",
      u"Параллельная работа с сетью при Р=30МВт",
      u"Параллельная работа с сетью при Р=40МВт",
      u"Параллельная работа с сетью при Р=50МВт",
      u"Параллельная работа с сетью при Р=60МВт",
      u"Параллельная работа с сетью при Р=70МВт",
      u"Параллельная работа с сетью при Р=80МВт",
      u"Параллельная работа с сетью при Р=90МВт",
      u"Параллельная работа с сетью при Р=100МВт",
      u"Параллельная работа с сетью при Р=110МВт",
      u"Параллельная работа с сетью при Р=120МВт",
      u"Параллельная работа с сетью при Р=130МВт",
      u"Параллельная работа с сетью при Р=140МВт",
      u"Параллельная работа с сетью при Р=150МВт",
      u"Параллельная работа с сетью при Р=160МВт",
      u"Параллельная работа с сетью при Р=170МВт",
      u"Параллельная работа с сетью при Р=180МВт",
      u"Параллельная работа с сетью при Р=190МВт",
      u"Параллельная работа с сетью при Р=200МВт",
      u"Параллельная работа с сетью при Р=210МВт",
      u"Параллельная работа с сетью при Р=220МВт",
      u"Параллельная работа с сетью при Р=230МВт",
      u"Параллельная работа с сетью при Р=240МВт",
      u"Параллельная работа с сетью при Р=250МВт",
      u"Холостой ход без возбуждения при n=0,7nном",
      u"Холостой ход без возбуждения при n=0,8nном",
      u"Холостой ход без возбуждения при n=0,9nном",
      u"Холостой ход без возбуждения при n=1,0nном",
      u"Холостой ход без возбуждения при n=1,1nном",
  };
  ModeListN = FillTexts(ModeList, kModes);

  DataSave = true;

  // Only four rows, though ColorBackKit has five: the loop stops at 4 and leaves gradient 5 as it
  // is, even on a repeated run. Both indices shift by one, so kGradients[0][3], 152, becomes
  // ColorBackKit(1, 4), the red increment of gradient 1.
  static constexpr int kGradients[4][6] = {{103, 111, 131, 152, 144, 124},
                                           {193, 194, 163, 254, 254, 242},
                                           {8, 57, 25, 58, 221, 116},
                                           {3, 39, 96, 48, 250, 222}};
  for (int p = 1; p <= 4; ++p)
    for (int k = 1; k <= 6; ++k) ColorBackKit(p, k) = kGradients[p - 1][k - 1];
}
