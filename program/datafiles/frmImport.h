// The channel import window "Импорт": one channel, with its settings and
// samples, copied from another data file into the record in memory.
#pragma once

#include <QString>
#include <QWidget>

#include "core/FormHost.h"
#include "model/klvFormat.h"

class QListWidget;
class QPushButton;

// One channel of a source file (a .klv record file of the current version
// made in memory, with a sound header and the record length of the
// destination, else refused) into one channel of the record in memory; the
// channel's samples are read whole before anything changes, so a refused
// or failed import leaves the record as it was. Owned by the main window;
// user-interface thread.
class frmImport : public QWidget, public SingleForm<frmImport> {
  Q_OBJECT
  friend class SingleForm<frmImport>;

 public:
  QListWidget* lstSource = nullptr;
  QListWidget* lstDestination = nullptr;
  QPushButton* cmdOpen = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdClose = nullptr;

  // Opening: the window shown with an empty source list, then the choice
  // of a source at once.
  void Form_Load();
  // Choosing the source: the unsaved-data question where it applies, the
  // open dialog and the checks; a refusal shows its message and leaves the
  // window without a source.
  void cmdOpen_Click();
  // Importing the selected source channel into the selected destination
  // channel (after a question when that channel is on).
  void cmdOK_Click();
  void cmdClose_Click();

  bool HasSource() const { return hasSource_; }
  const QString& SourcePath() const { return sourcePath_; }

  // A list item: "Канал №", the two-digit number, the type's name, place
  // and direction; a channel that is off shows its number alone.
  static QString ChannelItemText(int channel, bool on, std::int32_t type, const QString& place,
                                 const QString& direct);
  // The lines of the settings that differ between the source header and
  // the record in memory ("label source/current"), empty when none does.
  static QString SettingsDifferences(const kelvora::klv::KlvHeader& source);

 private:
  explicit frmImport(QWidget* owner);
  void BuildChannelLists();
  // Back to "no source": lists emptied and disabled, import disabled.
  void DropSource();
  // A refusal: its message (title "Импорт"), then no source.
  void Refuse(const QString& text, int icon);

  QString sourcePath_;
  kelvora::klv::KlvHeader source_;
  bool hasSource_ = false;
  bool importing_ = false;  // the record changes by this window's own import
  // The record the source was accepted for (its identity and the revision
  // of its fields) and the differences the engineer accepted then.
  std::uint64_t acceptedIdentity_ = 0;
  std::uint64_t acceptedRevision_ = 0;
  QString acceptedDifferences_;
};

// File > "Импорт": the channel import window, modeless.
void mnuFileImport_Click();
