/*
 * Shows the station, unit, mode and remarks of the current record in a modeless window and writes
 * the changed ones back to the globals. The constructor builds the controls, Form_Load fills them,
 * and formhost::TakeLoaded then notes the loaded state against which ApplyObject asks
 * formhost::Changed. DataText and SetDataText hide that the last remark lives in a multi-line note
 * while the others are one-line fields. ApplyObject runs its refusals first and stores afterwards;
 * Apply leaves the window open, OK closes it only when the store went through.
 */
#include "settings/frmSetupObject.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "core/LineEditInput.h"
#include "core/modConfig.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "core/modRefresh.h"
#include "model/modGlobal.h"
#include "model/modTables.h"
#include "settings/modSettingsInput.h"

namespace {

const QString kObjectTitle = QStringLiteral("Описание режима");

QComboBox* EditableList(QWidget* parent, const char* name, QRect where) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  c->setEditable(true);
  // Without this, Enter would add the typed text to the list; text outside the table is still
  // accepted as the field's value.
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setGeometry(where);
  return c;
}

QLabel* Caption(QWidget* parent, const char* name, const char* text, QRect where) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(QLatin1String(name));
  l->setGeometry(where);
  return l;
}

QFrame* Divider(QWidget* parent, const char* name, QRect where) {
  auto* f = new QFrame(parent);
  f->setObjectName(QLatin1String(name));
  f->setFrameShape(QFrame::HLine);
  f->setFrameShadow(QFrame::Sunken);
  f->setGeometry(where);
  return f;
}

// The entries of a table, sorted as the user reads them.
template <class Table>
QStringList Sorted(const Table& table, int last) {
  QStringList items;
  // last is the highest index, not a count: 4 gives five entries, and -1 gives an empty list.
  for (int i = 0; i <= last; ++i) items << table(i);
  // A plain comparison goes by character code, which puts Ё before А; the locale's order does not.
  std::sort(items.begin(), items.end(),
            [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
  return items;
}

}  // namespace

QImage frmSetupObject::ObjectPicture() {
  // A hydro-generator seen along its shaft: the stator ring, the rotor with
  // its poles, the shaft.
  QImage img(48, 48, QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so without the fill the corners outside the ring would show
  // garbage.
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setPen(QPen(QColor(64, 64, 64), 1));
  p.setBrush(QColor(150, 160, 170));
  p.drawEllipse(QRectF(2, 2, 44, 44));
  p.setBrush(QColor(230, 232, 235));
  p.drawEllipse(QRectF(8, 8, 32, 32));
  p.setBrush(QColor(184, 115, 51));
  // From here on the origin is the shaft's centre, so rotate() turns the poles about it; the two
  // ellipses above still use image coordinates.
  p.translate(24, 24);
  for (int k = 0; k < 12; ++k) {
    // Each pole spans radius 9 to 15, inside the bore of radius 16. Twelve turns of 30 degrees
    // make 360, so the painter ends up as it started.
    p.drawRect(QRectF(-2.5, -15, 5, 6));
    p.rotate(30);
  }
  p.setBrush(QColor(90, 110, 140));
  p.drawEllipse(QRectF(-9, -9, 18, 18));
  p.setBrush(QColor(40, 40, 40));
  p.drawEllipse(QRectF(-3, -3, 6, 6));
  return img;
}

frmSetupObject::frmSetupObject(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSetupObject"));
  setWindowTitle(kObjectTitle);
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose);
  UseFormFont(this);
  setFixedSize(TwipsRect(0, 0, 6975, 8655).size());

  Label1 = Caption(this, "Label1", "Объект", TwipsRect(120, 150, 735, 255));
  // As wide as the longest station of the list ("Каскад Верхневолжских ГЭС").
  cmbStation = EditableList(this, "cmbStation", TwipsRect(960, 120, 3135, 315));
  Label2 = Caption(this, "Label2", "Агрегат", TwipsRect(4320, 150, 735, 255));
  cmbAgregat = EditableList(this, "cmbAgregat", TwipsRect(5040, 120, 975, 315));
  Label3 = Caption(this, "Label3", "Режим", TwipsRect(120, 630, 735, 255));
  cmbMode = EditableList(this, "cmbMode", TwipsRect(960, 600, 5055, 315));
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(TwipsRect(6120, 120, 720, 720));
  Image1->setPixmap(QPixmap::fromImage(ObjectPicture()));
  Frame2 = Divider(this, "Frame2", TwipsRect(120, 960, 6735, 120));
  // Fields 0 to 13 fill the left column, 14 to 20 the right one above Frame1, 21 to 26 the right
  // one below it. Field 20 starts at 1320 + 360 * 6 = 3480 and ends at 3765, above the divider at
  // 3840; fields 13 and 26 both start at 6000, so the columns end level.
  for (int i = 0; i < kRemarks - 1; ++i) {
    QRect where;
    if (i <= 13)
      where = TwipsRect(120, 1320 + 360 * i, 3135, 285);
    else if (i <= 20)
      where = TwipsRect(3720, 1320 + 360 * (i - 14), 3135, 285);
    else
      where = TwipsRect(3720, 4200 + 360 * (i - 21), 3135, 285);
    auto* e = new QLineEdit(this);
    e->setObjectName(QStringLiteral("txtData_%1").arg(i));
    e->setGeometry(where);
    SelectAllOnFocus(e);
    line_[static_cast<std::size_t>(i)] = e;
  }
  Frame1 = Divider(this, "Frame1", TwipsRect(3720, 3840, 3135, 120));
  Label31 = Caption(this, "Label31", "Примечание:", TwipsRect(120, 6360, 2415, 255));
  note_ = new QPlainTextEdit(this);
  note_->setObjectName(QStringLiteral("txtData_27"));
  note_->setGeometry(TwipsRect(120, 6600, 6735, 1455));
  note_->setLineWrapMode(QPlainTextEdit::NoWrap);
  note_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  note_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab leaves the note as it leaves the other fields, instead of typing a tab character into the
  // text.
  note_->setTabChangesFocus(true);
  note_->installEventFilter(this);

  auto button = [this](const char* name, const char* text, int left) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(TwipsRect(left, 8160, 1095, 375));
    // A focused button would otherwise take Enter over from cmdOK.
    b->setAutoDefault(false);
    return b;
  };
  cmdClear = button("cmdClear", "Очистка", 2160);
  cmdApply = button("cmdApply", "Применить", 3360);
  cmdOK = button("cmdOK", "ОК", 4560);
  cmdCancel = button("cmdCancel", "Отмена", 5760);
  cmdOK->setDefault(true);
  connect(cmdClear, &QPushButton::clicked, this, [this] { cmdClear_Click(); });
  connect(cmdApply, &QPushButton::clicked, this, [this] { cmdApply_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  // Digits and control keys only in the unit.
  InstallKeyAsciiNumeric(cmbAgregat->lineEdit(), false);

  QWidget* previous = cmbStation;
  auto chain = [&previous](QWidget* next) {
    setTabOrder(previous, next);
    previous = next;
  };
  chain(cmbAgregat);
  chain(cmbMode);
  for (QLineEdit* e : line_) chain(e);
  chain(note_);
  for (QPushButton* b : {cmdClear, cmdApply, cmdOK, cmdCancel}) chain(b);

  // The fields must be filled before TakeLoaded, otherwise the loaded values themselves would
  // count as changes.
  Form_Load();
  formhost::TakeLoaded(this);
  // The object and the remarks are the record's: a change of the record's
  // fields loads the window anew, keeping what was typed.
  formhost::FollowRecord(this, [] { Reload(); });
}

// The lists are filled before the texts are set: the first item added to an empty combo box
// becomes current and puts its own text into the field.
void frmSetupObject::Form_Load() {
  for (int i = 1; i <= 23; ++i) cmbAgregat->addItem(QString::number(i));
  cmbStation->addItems(Sorted(StationList, StationListN));
  cmbMode->addItems(Sorted(ModeList, ModeListN));
  for (int i = 0; i < kRemarks; ++i) SetDataText(i, Remark(i));
  cmbStation->setEditText(Station);
  // Unit 0 means no unit and shows as an empty field; ApplyObject turns text that is no number
  // back into 0.
  cmbAgregat->setEditText(Agregat != 0 ? QString::number(Agregat) : QString());
  cmbMode->setEditText(Mode);
}

// An index outside 0 to 27 gives a null pointer, so a caller with an unchecked index has to test
// the result.
QWidget* frmSetupObject::txtData(int i) const {
  if (i == kRemarks - 1) return note_;
  return (i >= 0 && i < kRemarks - 1) ? line_[static_cast<std::size_t>(i)] : nullptr;
}

QString frmSetupObject::DataText(int i) const {
  // The note keeps its line breaks as CR LF, as the data files hold them.
  if (i == kRemarks - 1) return note_->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return (i >= 0 && i < kRemarks - 1) ? line_[static_cast<std::size_t>(i)]->text() : QString();
}

// The reverse of DataText: CR LF becomes the single line feed that the note works with. An index
// out of range is ignored.
void frmSetupObject::SetDataText(int i, const QString& text) {
  if (i == kRemarks - 1)
    note_->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  else if (i >= 0 && i < kRemarks - 1)
    line_[static_cast<std::size_t>(i)]->setText(text);
}

// ObjectFieldToEdit is only read here, so the same field takes the focus again at the next
// activation; a value other than 1, 2 or 3 leaves the focus alone.
void frmSetupObject::Form_Activate() {
  switch (ObjectFieldToEdit) {
    case 1:
      cmbStation->setFocus(Qt::OtherFocusReason);
      break;
    case 2:
      cmbAgregat->setFocus(Qt::OtherFocusReason);
      break;
    case 3:
      cmbMode->setFocus(Qt::OtherFocusReason);
      break;
    default:
      break;
  }
}

// Everything that can refuse comes before the first assignment, so a false result means that none
// of the record's fields was written here.
bool frmSetupObject::ApplyObject() {
  if (!origin_.CheckBeforeStore(kObjectTitle)) return false;
  if (!formhost::ConfirmTypedOver(this, kObjectTitle)) return false;
  std::int32_t unit = 0;
  // The unit is read even when it was not changed, so a number that is too large stops the whole
  // store, remarks included.
  switch (ReadFieldLong(cmbAgregat->currentText(), &unit)) {
    case FieldNumber::Ok:
      break;
    case FieldNumber::NotNumber:
      unit = 0;
      break;
    case FieldNumber::TooLarge:
      MsgBox(QStringLiteral("Номер агрегата задан неверно!"), vbOKOnly + vbExclamation, kObjectTitle);
      cmbAgregat->setFocus();
      return false;
  }
  // Only what the engineer changed in the window.
  if (formhost::Changed(cmbStation)) Station = TrimBlanks(cmbStation->currentText());
  if (formhost::Changed(cmbAgregat)) Agregat = unit;
  if (formhost::Changed(cmbMode)) Mode = TrimBlanks(cmbMode->currentText());
  // The note is cut after its line breaks became CR LF, so each break uses two of the 136
  // characters: "ab", a break and "cd" count as 6.
  for (int i = 0; i < kRemarks; ++i)
    if (formhost::Changed(txtData(i)))
      Remark(i) = LeftChars(TrimBlanks(DataText(i)), i == kRemarks - 1 ? kNoteLength : kRemarkLength);
  // The stored state becomes the new starting point, so a second Apply writes only what was edited
  // since.
  formhost::TakeLoaded(this);
  formhost::FollowAfterStore(this);
  SaveConfigReg();
  Host().RefreshStatusBar();
  AccountAllAndRefresh(1);
  MarkRecordUnsaved();
  return true;
}

// Empties the remark fields only; station, unit and mode stay, and the record keeps its remarks
// until Apply or OK.
void frmSetupObject::cmdClear_Click() {
  for (int i = 0; i < kRemarks; ++i) SetDataText(i, QString());
}

void frmSetupObject::cmdApply_Click() { (void)ApplyObject(); }

void frmSetupObject::cmdOK_Click() {
  if (ApplyObject()) Unload();
}

void frmSetupObject::cmdCancel_Click() { Unload(); }

// Esc and the close box.
void frmSetupObject::reject() { Unload(); }

// ActivationChange comes both on gaining and on losing activation; CameBack decides when the focus
// is to be set.
void frmSetupObject::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (activation_.CameBack(this)) Form_Activate();
}

bool frmSetupObject::eventFilter(QObject* watched, QEvent* event) {
  if (watched == note_) {
    // In the note Enter starts a new line instead of pressing OK.
    if (event->type() == QEvent::FocusIn) {
      cmdOK->setDefault(false);
      // Selecting waits for the event loop, because the mouse press that gave the focus still
      // places the cursor and would drop the selection. With note_ as the context, the call is
      // cancelled if the note is destroyed first.
      QTimer::singleShot(0, note_, [n = note_] { n->selectAll(); });
    } else if (event->type() == QEvent::FocusOut) {
      cmdOK->setDefault(true);
    }
  }
  return QDialog::eventFilter(watched, event);
}
