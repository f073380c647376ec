/*
 * Fills the program's message table from one of two sets of texts built into the code as UTF-8
 * literals. LoadLanguage reads the setting, has FillTextRus or FillTextEng decode the chosen set
 * into its own table, and copies that table into MessageText. The tables hold no texts until then,
 * so it has to run before a message is shown. The entry number ties the parts together: it is the
 * index in the literal arrays and in the tables alike.
 */
#include "model/modLanguage.h"

#include "model/modRegistry.h"

// The bound 45 also stands in the static_assert on kRussian and in the loops below, so a new entry
// means changing them together. Blanks and line breaks at the edge of an entry, as in 9, 10, 40
// and 41, belong to the text.
VbArray<QString, 0, 45> MessageText;
VbArray<QString, 0, 45> MessageTextRus;
VbArray<QString, 0, 45> MessageTextEng;

namespace {

// The Russian texts, entries 1 to 45. Line breaks inside an entry are CR LF.
// clang-format off
constexpr const char* kRussian[] = {
    nullptr,  // entry 0 stays empty
    /*  1 */ "Измерительный блок не подключен!" "\r\n" "Подключите с помощью кабеля USB измерительный блок к компьютеру и включите питание измерительного блока.",
    /*  2 */ "Данные не сохранены, закончить работу с программой?",
    /*  3 */ "Файл с таким именем уже существует. Заменить?",
    /*  4 */ "Нет открытого файла!",
    /*  5 */ "Внимание",
    /*  6 */ "Данные не сохранены, продолжить?",
    /*  7 */ "Экспорт",
    /*  8 */ "Свойства",
    /*  9 */ "Имеется файл:" "\r\n",
    /* 10 */ "\r\n" "Заменить файл?",
    /* 11 */ "Сохранение",
    /* 12 */ "Файл по указанному Вами пути отсутствует.",
    /* 13 */ "Протокол успешно сформирован.",
    /* 14 */ "Мастер протокола",
    /* 15 */ "Выберите путь расположения файлов данных, для составления протокола!",
    /* 16 */ "Протокол",
    /* 17 */ "Открытие",
    /* 18 */ "Сформировать протокол?",
    /* 19 */ "Подождите, идет формирование протокола.",
    /* 20 */ "Искусственный отметчик",
    /* 21 */ "Сформировать искусственный отметчик?",
    /* 22 */ "Количество периодов:",
    /* 23 */ "Заданное количество периодов должно быть числовым значением.",
    /* 24 */ "Срабатывание отметчика при переходе через ноль?",
    /* 25 */ "Отсутствуют опорные каналы.",
    /* 26 */ "Формирование отметчика невозможно.",
    /* 27 */ "Опорный канал (1-31):",
    /* 28 */ "Опорный канал должен быть числовым значением.",
    /* 29 */ "Опорный канал должен находится в диапазоне от 1 до 31.",
    /* 30 */ "Выбранный опорный канал отключен," "\r\n" "выберите другой.",
    /* 31 */ "По фронту?",
    /* 32 */ "По спаду?",
    /* 33 */ "Отсутствуют переходы через ноль." "\r\n" "Формирование отметчика невозможно.",
    /* 34 */ "Фазовый сдвиг (0-360°):",
    /* 35 */ "Фазовый сдвиг должен быть числовым значением.",
    /* 36 */ "Фазовый сдвиг должен находится в диапазоне от 0° до 360°.",
    /* 37 */ "Удалить выделенный диапазон во всех каналах?",
    /* 38 */ "Значение угла должно находится в диапазоне от -360 до 360.",
    /* 39 */ "Ошибка: ",
    /* 40 */ "Последний раз программа ",
    /* 41 */ " была завершена не корректно." "\r\n" "Запустить программу в защищенном режиме?",
    /* 42 */ "Файл неизвестного формата",
    /* 43 */ "Невозможно загрузить больше одного файла!",
    /* 44 */ "Невозможно найти файл libKelvora.so" "\r\n" "Данный файл должен находится в папке программы и иметь версию ",
    /* 45 */ "Искусственный отметчик успешно сформирован.",
};

// The English table differs only in entries 1 to 6.
constexpr const char* kEnglish[] = {
    nullptr,  // entry 0 stays empty
    /*  1 */ "The Measuring block is not connected!" "\r\n" "Connect by means of cable USB measuring block to computer and include feeding the measuring block.",
    /*  2 */ "Given are not saved, finish the work with program?",
    /*  3 */ "The File with such name already exists. Change?",
    /*  4 */ "No open file!",
    /*  5 */ "Attention",
    /*  6 */ "Given are not preserved, continue?",
};
// clang-format on

static_assert(sizeof(kRussian) / sizeof(kRussian[0]) == 46, "45 entries");
// FillTextEng takes entries up to 6 from this array; its limit has to follow when a translation is
// added here.
static_assert(sizeof(kEnglish) / sizeof(kEnglish[0]) == 7, "entries 1 to 6");

}  // namespace

// Starts at 1 because entry 0 of the array is a null pointer that merely keeps the numbers in
// step.
void FillTextRus() {
  for (int i = 1; i <= 45; ++i) MessageTextRus[i] = QString::fromUtf8(kRussian[i]);
}

// Entry 6 still comes from kEnglish, entry 7 from kRussian. Without that switch the index would
// run past the seven pointers of kEnglish; with it, messages that have no translation appear in
// Russian.
void FillTextEng() {
  for (int i = 1; i <= 45; ++i) MessageTextEng[i] = QString::fromUtf8(i <= 6 ? kEnglish[i] : kRussian[i]);
}

void LoadLanguage() {
  // Config|Language is never written by the program: 1 selects English.
  // Anything else (0, a missing key, another number, a text that is not a
  // number) gives the Russian table, so no box is ever left without text.
  MessageText[0].clear();
  if (GetSettingLong(QStringLiteral("Config"), QStringLiteral("Language"), 0) == 1) {
    FillTextEng();
    // MessageText gets its own copies, so a later call of FillTextEng alone does not change the
    // texts in force.
    for (int i = 1; i <= 45; ++i) MessageText[i] = MessageTextEng[i];
  } else {
    FillTextRus();
    for (int i = 1; i <= 45; ++i) MessageText[i] = MessageTextRus[i];
  }
}
