// The file properties window "Свойства": what is known about the current
// data file.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QPixmap;

// The file's kind with its icon, system, application, name, folder, the
// version of the program that wrote it, size, record and modification
// dates, the module's serial number and the recording mode; the refresh step
// fills it again while it is open. Owned by the main window; user-interface
// thread.
class frmViewFileProperty : public QWidget, public SingleForm<frmViewFileProperty, &ViewFilePropertyLoaded> {
  Q_OBJECT
  friend class SingleForm<frmViewFileProperty, &ViewFilePropertyLoaded>;

 public:
  QLabel* imgTypeFile = nullptr;
  QLineEdit* txtFileType = nullptr;
  QLineEdit* txtSystem = nullptr;
  QLineEdit* txtApplication = nullptr;
  QLineEdit* txtFileName = nullptr;
  QLineEdit* txtFileDir = nullptr;
  QLineEdit* txtVersion = nullptr;
  QLineEdit* txtFileSize = nullptr;
  QLineEdit* txtDateCreate = nullptr;
  QLineEdit* txtDateEdit = nullptr;
  QLineEdit* txtE140sn = nullptr;
  QLineEdit* txtSolidFile = nullptr;
  QLineEdit* txtRecordFrames = nullptr;
  QPushButton* cmdClose = nullptr;

  // Fills every box from PathFileData and the record's globals.
  void OutData();
  void cmdClose_Click();

  // The texts of a file kind: type, system, application; false for a kind
  // that has none (the boxes then keep what they showed).
  struct KindTexts {
    QString type, system, application;
  };
  static bool TextsOfKind(const QString& kind, KindTexts& texts);
  // A kind of file that another system wrote ("wav", "dor", "zen"): the
  // record read from it has no version, module serial or recording mode.
  static bool ForeignKind(const QString& kind);
  // "Тип записи:" of a record read from such a file.
  static inline const QString kImportedRecord = QStringLiteral("Импортированный");
  // "1 234 567 байт": the length in groups of three digits.
  static QString SizeText(std::int64_t bytes);
  // "1 234 567": a count in groups of three digits.
  static QString GroupedDigits(std::int64_t n);
  // The frames the record holds: of a continuous recording the whole
  // frames of its file (the file as it grows while it is being written),
  // of any other record the recorded frames in memory; never the padding of
  // the record's arrays.
  static std::int64_t RecordedFramesOfFile(std::int64_t fileSize);
  // The name of a recording mode ("Непрерывный", "Циклический",
  // "Привязанный"; empty for any other value).
  static QString ModeRecText(std::int32_t modeRec);
  // The icon of a file kind ("klv", "zen", "dor", "wav").
  static QPixmap KindIcon(const QString& kind);

  // The kind whose icon is shown (empty before the first known kind).
  QString IconKind() const { return iconKind_; }

 private:
  explicit frmViewFileProperty(QWidget* owner);

  QString iconKind_;
};

// File > "Свойства": the file properties window, or "Нет открытого файла!".
void mnuFileProperty_Click();
