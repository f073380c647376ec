// What the report wizard's step windows share: the column of the four step
// pictures (the window's own step highlighted), the text at the top, the
// list with its three picture buttons, and the row of "< Назад", "Далее >"
// and "Отмена". A step window is loaded afresh for every showing and
// leaves by setting ReportNext / ReportPrevious and closing.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <QSize>

class QFont;

class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The picture of step `step` (1..4), plain or highlighted, 48 x 48.
QPixmap ReportStepPicture(int step, bool highlighted);

// The size of every step window in the interface's font `font`.
QSize ReportStepSize(const QFont& font);

class ReportStepWindow : public QDialog {
 public:
  QLabel* lblInfo = nullptr;
  QPushButton* cmdPrevious = nullptr;  // "< Назад" (hidden in step 1)
  QPushButton* cmbNext = nullptr;      // "Далее >"
  QPushButton* cmdCancel = nullptr;    // "Отмена"

 protected:
  // `step` 1..4 shows the pictures with that one highlighted; 0 none.
  ReportStepWindow(QWidget* owner, const QString& name, const QString& caption, int step);

  // The area right of the pictures, below the text.
  QVBoxLayout* Content() const { return content_; }
  // The row of the buttons at the bottom.
  QHBoxLayout* ButtonRow() const { return buttons_; }
  // Adds the list and its three picture buttons to the content area.
  void AddList();
  // Every step window takes one size (from the interface's font, at least
  // what this step's controls need), so the wizard stays put from step to
  // step.
  void FixStepSize();

  // "< Назад" and "Далее >" leave the window with their flags set.
  void LeaveBack();
  void LeaveNext();

  // The list (steps 2 to 4).
  QListWidget* lstList = nullptr;
  QToolButton* cmdUp = nullptr;
  QToolButton* cmdDown = nullptr;
  QToolButton* cmdRemove = nullptr;

  // The list's position of the selected item, -1 for none.
  int Selected() const;
  // Selects position p (nothing for -1).
  void Select(int p);
  // Removes the selected item; the same position, or the new last one,
  // becomes selected; an emptied list disables cmdRemove and "Далее >".
  void RemoveSelected();

 private:
  QVBoxLayout* content_ = nullptr;
  QHBoxLayout* buttons_ = nullptr;
};

// Steps 2 and 3: a list over an array of the wizard record, reordered and
// reduced in place.
class ReportArrayStep : public ReportStepWindow {
 public:
  // Clears the list and fills it from the array.
  void BuildList();
  void lstList_Click();
  void cmdUp_Click();
  void cmdDown_Click();
  void cmdRemove_Click();

 protected:
  ReportArrayStep(QWidget* owner, const QString& name, const QString& caption, int step, const QString& text);
  // The array and its count.
  virtual QStringList Items() const = 0;
  virtual void SetItems(const QStringList& items) = 0;
  // Load: the list, its first item selected, the click handler.
  void Form_Load();

 private:
  void Swap(int a, int b);
};
