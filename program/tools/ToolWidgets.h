// Controls the tool windows share: a field selecting its whole text on focus, an up-down control
// stepping a whole number within a range, a text grid with fixed title rows and columns.
#pragma once

#include <QString>
#include <QWidget>

#include "core/LineEditInput.h"  // SelectAllOnFocus

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

// A named text field that selects its whole text on focus.
QLineEdit* MakeField(QWidget* parent, const char* name);
// A named button that Enter does not press unless it is the default one.
QPushButton* MakeButton(QWidget* parent, const QString& text, const char* name);

// A multi-line box's text with its lines joined by CR LF, in and out.
void SetPlainText(QPlainTextEdit* box, QString text);
QString PlainText(const QPlainTextEdit* box);

// Two arrow buttons, up above down, that step Value() by 1 within
// Min()..Max(). The value is only shown by whatever the owner connects to
// Change.
class UpDownControl : public QWidget {
  Q_OBJECT

 public:
  explicit UpDownControl(QWidget* parent = nullptr);

  int Value() const { return value_; }
  // Taken into the range; Change is emitted when the value moves.
  void SetValue(int value);
  void SetRange(int min, int max);
  int Min() const { return min_; }
  int Max() const { return max_; }

  // One step as a click on an arrow gives it.
  void StepUp() { SetValue(value_ + 1); }
  void StepDown() { SetValue(value_ - 1); }

  QToolButton* Up() const { return up_; }
  QToolButton* Down() const { return down_; }

 Q_SIGNALS:
  void Change(int value);

 private:
  QToolButton* up_ = nullptr;
  QToolButton* down_ = nullptr;
  int value_ = 0;
  int min_ = 0;
  int max_ = 100;
};

// A grid of centred, read-only text cells; the first fixedRows rows and
// fixedColumns columns are grey titles that cannot become the current cell
// by the mouse or the keys.
QTableWidget* MakeTextGrid(QWidget* parent, const char* name, int rows, int columns, int fixedRows,
                           int fixedColumns);
// Every column the same width: the grid's width / columns, rounded.
void SetEqualColumnWidths(QTableWidget* grid, int gridWidth);
// Widens each column that is narrower than one of its texts to them, and a
// grid of fixed width by what its columns gained.
void WidenColumnsToTexts(QTableWidget* grid);
QString CellText(const QTableWidget* grid, int row, int column);
void SetCellText(QTableWidget* grid, int row, int column, const QString& text);
