#include "core/modWindowHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "common/rounding.h"
#include "core/FormHost.h"
#include "core/PictureBox.h"
#include "core/modDialogs.h"
#include "core/modHost.h"
#include "model/modFormat.h"
#include "model/modGlobal.h"
#include "model/modLanguage.h"
#include "model/modTables.h"

// ---- Numeric fields ------------------------------------------------------------

std::int16_t KeyAsciiNumeric(std::int16_t keyAscii, const QLineEdit* box) {
  if (keyAscii <= 26) return keyAscii;
  const char16_t c = static_cast<char16_t>(keyAscii);
  if (c >= u'0' && c <= u'9') return keyAscii;
  if (!box) return 0;
  const QString text = box->text();
  const qsizetype selLength = box->selectedText().size();
  const qsizetype selStart = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
  const bool allSelected = selLength == text.size();
  if (c == u',') return (allSelected || !text.contains(QLatin1Char(','))) ? keyAscii : 0;
  if (c == u'-' || c == u'+') {
    if (selStart != 0) return 0;
    const bool hasSign = text.contains(QLatin1Char('-')) || text.contains(QLatin1Char('+'));
    return (allSelected || !hasSign) ? keyAscii : 0;
  }
  return 0;
}

namespace {

class NumericKeyFilter : public QObject {
 public:
  NumericKeyFilter(QLineEdit* box, std::function<std::int16_t(std::int16_t, const QLineEdit*)> filter)
      : QObject(box), filter_(std::move(filter)) {
    setObjectName(QStringLiteral("KeyAsciiNumeric"));
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = key->text();
    if (text.size() != 1) return false;
    const char16_t c = text[0].unicode();
    if (c < 32 || c == 127) return false;  // control characters: the field's own keys
    // Outside ASCII nothing may enter; any code above 26 that is no digit,
    // sign or comma is swallowed.
    const std::int16_t code = c < 128 ? static_cast<std::int16_t>(c) : std::int16_t{255};
    return filter_(code, qobject_cast<QLineEdit*>(watched)) == 0;
  }

 private:
  std::function<std::int16_t(std::int16_t, const QLineEdit*)> filter_;
};

}  // namespace

void InstallKeyAsciiNumeric(QLineEdit* box, bool withBox) {
  if (withBox)
    InstallKeyAsciiFilter(box, KeyAsciiNumeric);
  else
    InstallKeyAsciiFilter(box,
                          [](std::int16_t code, const QLineEdit*) { return KeyAsciiNumeric(code, nullptr); });
}

void InstallKeyAsciiFilter(QLineEdit* box,
                           std::function<std::int16_t(std::int16_t, const QLineEdit*)> filter) {
  if (!box || !filter ||
      box->findChild<QObject*>(QStringLiteral("KeyAsciiNumeric"), Qt::FindDirectChildrenOnly))
    return;
  box->installEventFilter(new NumericKeyFilter(box, std::move(filter)));
}

// ---- View windows ------------------------------------------------------------------

void UnloadViewForms() {
  const bool* const order[] = {&PluginAFLoaded,
                               &PluginVodovodLoaded,
                               &ViewConsoleLoaded,
                               &ViewFormaRotorLoaded,
                               &ViewFormaRotorDiagramLoaded,
                               &ViewFormaRotorSpectrLoaded,
                               &ViewParametersLoaded,
                               &ViewSignalLoaded,
                               &ViewSpectrLoaded,
                               &ViewSpectrumLoaded,
                               &ViewTableLoaded,
                               &ViewTraectoriaLoaded,
                               &ViewInfoADCLoaded};
  for (const bool* flag : order)
    if (*flag) formhost::UnloadByFlag(flag);
}

// ---- Background gradient -------------------------------------------------------------

namespace {

// The pen colour of a running component: rounded, at most 255, at least 0.
int Component(float v) { return std::clamp<int>(kelvora::CLng(v), 0, 255); }

}  // namespace

void PaintBackgroundGradient(QImage& image, std::int32_t mode) {
  const int p = ColorBackKitSel;
  if (p < 1 || p > 5 || image.isNull()) return;
  const int w = image.width();
  const int h = image.height();
  float r = static_cast<float>(ColorBackKit(p, 1));
  float g = static_cast<float>(ColorBackKit(p, 2));
  float b = static_cast<float>(ColorBackKit(p, 3));
  float dr = static_cast<float>(ColorBackKit(p, 4));
  float dg = static_cast<float>(ColorBackKit(p, 5));
  float db = static_cast<float>(ColorBackKit(p, 6));
  // The bands and outlines are one pixel wide and opaque: written straight
  // into the pixels of a 32-bit picture (a whole picture of lines through a
  // painter costs a thousand times more), through a painter otherwise.
  const QImage::Format format = image.format();
  const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                      format == QImage::Format_ARGB32_Premultiplied;
  QPainter painter;
  if (!direct) painter.begin(&image);
  QRgb color = 0;
  auto pen = [&] { color = qRgb(Component(r), Component(g), Component(b)); };
  auto grow = [&] {
    r += dr;
    g += dg;
    b += db;
  };
  // Pixels x1..x2 of row y, clipped to the picture.
  auto row = [&](int y, int x1, int x2) {
    if (y < 0 || y >= h) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, w - 1);
    if (x1 > x2) return;
    if (!direct) {
      painter.fillRect(QRect(x1, y, x2 - x1 + 1, 1), QColor(color));
      return;
    }
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    std::fill(line + x1, line + x2 + 1, color);
  };
  // Pixels y1..y2 of column x, clipped to the picture.
  auto column = [&](int x, int y1, int y2) {
    if (x < 0 || x >= w) return;
    y1 = std::max(y1, 0);
    y2 = std::min(y2, h - 1);
    if (y1 > y2) return;
    if (!direct) {
      painter.fillRect(QRect(x, y1, 1, y2 - y1 + 1), QColor(color));
      return;
    }
    for (int y = y1; y <= y2; ++y) reinterpret_cast<QRgb*>(image.scanLine(y))[x] = color;
  };
  // The outline through both corners, corner pixels included.
  auto outline = [&](int x1, int y1, int x2, int y2) {
    row(y1, std::min(x1, x2), std::max(x1, x2));
    row(y2, std::min(x1, x2), std::max(x1, x2));
    column(x1, std::min(y1, y2), std::max(y1, y2));
    column(x2, std::min(y1, y2), std::max(y1, y2));
  };
  auto divide = [&](float d) {
    dr /= d;
    dg /= d;
    db /= d;
  };
  switch (mode) {
    case 0: {
      divide(static_cast<float>(h));
      const int last = kelvora::CLng(h * 0.5);
      for (int y = 0; y <= last; ++y) {
        pen();
        row(y, 0, w);
        row(h - y, 0, w);
        grow();
      }
      break;
    }
    case 1:
      divide(static_cast<float>(h));
      divide(2.0f);
      for (int y = 0; y <= h; ++y) {
        pen();
        row(y, 0, w);
        grow();
      }
      break;
    case 2: {
      // Along the longer side; the other corner coordinate follows in proportion.
      const bool tall = w <= h;
      const int span = tall ? h : w;
      divide(static_cast<float>(span));
      const double k = static_cast<double>(tall ? w : h) / span;
      const int last = kelvora::CLng(span / 2.0);
      for (int i = 0; i <= last; ++i) {
        const int j = kelvora::CLng(i * k);
        pen();
        if (tall)
          outline(j, i, w - j, h - i);
        else
          outline(i, j, w - i, h - j);
        grow();
      }
      break;
    }
    default:
      break;
  }
}

namespace {

// The banded backgrounds painted last, by their key: a view opened again at
// a size and in colours one had before (every open of a record lays its
// views out afresh) takes the picture made then. A few are kept, for the
// sizes a layout passes through.
QImage BandsImage(const QByteArray& key, const QSize& size, std::int32_t mode) {
  constexpr std::size_t kKept = 6;
  static std::vector<std::pair<QByteArray, QImage>> kept;
  const auto it = std::find_if(kept.begin(), kept.end(), [&key](const auto& e) { return e.first == key; });
  if (it != kept.end()) {
    std::rotate(kept.begin(), it, it + 1);
    return kept.front().second;
  }
  QImage image(size, QImage::Format_RGB32);
  PaintBackgroundGradient(image, mode);
  if (kept.size() == kKept) kept.pop_back();
  kept.insert(kept.begin(), {key, image});
  return image;
}

}  // namespace

void DrawBackgroundGradient(PictureBox* box, std::int32_t mode) {
  if (!box) return;
  if (ColorBackKitSel == 0) {
    box->ClearBackground();
    box->Cls();
    return;
  }
  // The bands of modes 0 and 1 cover every pixel: the picture under them
  // never shows, and the same size and colours make the same background,
  // which the box keeps (a view laid out again at its size draws none).
  const int kit = ColorBackKitSel;
  if ((mode == 0 || mode == 1) && kit >= 1 && kit <= 5 && box->width() >= kGradientMinSize &&
      box->height() >= kGradientMinSize) {
    QByteArray key = QByteArrayLiteral("bands");
    for (const std::int64_t v :
         {std::int64_t{mode}, std::int64_t{kit}, std::int64_t{box->width()}, std::int64_t{box->height()}})
      key += ' ' + QByteArray::number(v);
    for (int k = 1; k <= 6; ++k) key += ' ' + QByteArray::number(ColorBackKit(kit, k));
    if (box->BackgroundKey() != key || box->Background().isNull())
      box->SetBackground(BandsImage(key, box->size(), mode), key);
    box->Cls();
    return;
  }
  QImage& buffer = box->Buffer();
  if (buffer.width() < kGradientMinSize || buffer.height() < kGradientMinSize) {
    box->ClearBackground();
    box->Cls();
    if (!buffer.isNull()) {
      QPainter p(&buffer);
      p.setPen(box->palette().color(QPalette::WindowText));
      p.setFont(box->font());
      p.drawText(QPoint(0, QFontMetrics(box->font()).ascent()), kTooSmallText);
    }
    box->Refresh();
    return;
  }
  // What the picture shows now, with the gradient drawn over it, becomes
  // its background.
  QImage image = buffer.copy();
  PaintBackgroundGradient(image, mode);
  box->SetBackground(image);
  box->Cls();
}

// ---- Copy header ------------------------------------------------------------------------

std::vector<CopyHeaderLine> CopyHeaderLines(const QString& viewText, const QString& channelText) {
  const QString crlf = QStringLiteral("\r\n");
  std::vector<CopyHeaderLine> lines;
  QString object = QStringLiteral("Станция: ") + Station;
  if (Agregat != 0) object += QStringLiteral("     Гидроагрегат №") + QString::number(Agregat);
  object += crlf + QStringLiteral("Режим: ") + Mode;
  object += crlf + QStringLiteral("Частота вращения: ") + RotationText;
  object += crlf + QStringLiteral("Дата и время: ") + GeneralDateText(RecordDateTime);
  object += crlf;
  lines.push_back({object, Qt::black});
  for (int n = 1; n <= kChannelCount; ++n) {
    if (ChannelActive(n) != 1) continue;
    const std::int32_t t = ChannelType(n);
    const QString type = ChannelTypeNames.InBounds(t) ? ChannelTypeNames(t) : QString();
    lines.push_back({QStringLiteral("Канал №%1     Тип измерения: ").arg(n, 2, 10, QLatin1Char('0')) + type +
                         QStringLiteral("     Место: ") + ChannelPlace(n) +
                         QStringLiteral("     Направление: ") + ChannelDirect(n),
                     VbColor(ChannelColor(n))});
  }
  for (int n = 1; n <= kChannelCount; ++n)
    if (ChannelActive(n) == 1) lines.push_back({channelText, VbColor(ChannelColor(n))});
  lines.push_back({crlf + QStringLiteral("Представление: ") + viewText, Qt::black});
  return lines;
}

std::int32_t PaintCopyHeader(QPainter& painter, const QFont& font, const std::vector<CopyHeaderLine>& lines) {
  const QFontMetrics fm(font);
  painter.setFont(font);
  std::int32_t y = 0;
  for (const CopyHeaderLine& line : lines) {
    painter.setPen(line.color);
    const QStringList parts = line.text.split(QStringLiteral("\r\n"));
    for (const QString& part : parts) {
      painter.drawText(QPoint(0, y + fm.ascent()), part);
      y += fm.lineSpacing();
    }
  }
  return y;
}

int CopyHeaderWidth(const QFont& font, const std::vector<CopyHeaderLine>& lines) {
  const QFontMetrics fm(font);
  int width = 0;
  for (const CopyHeaderLine& line : lines)
    for (const QString& part : line.text.split(QStringLiteral("\r\n")))
      width = std::max(width, fm.boundingRect(QRect(0, 0, 1 << 20, fm.height()),
                                              Qt::AlignLeft | Qt::TextExpandTabs | Qt::TextSingleLine, part)
                                  .width());
  return width;
}

void PrintCopyHeader(PictureBox* canvas, const QWidget* viewPicture, const QString& viewText,
                     const QString& channelText, std::int32_t& height) {
  height = 0;
  if (!canvas) return;
  const std::vector<CopyHeaderLine> lines = CopyHeaderLines(viewText, channelText);
  std::int32_t needed = 0;
  const QFontMetrics fm(canvas->font());
  for (const CopyHeaderLine& line : lines)
    needed += fm.lineSpacing() * static_cast<std::int32_t>(line.text.count(QStringLiteral("\r\n")) + 1);
  const int width =
      std::max(viewPicture ? viewPicture->width() : canvas->width(), CopyHeaderWidth(canvas->font(), lines));
  canvas->resize(width, std::max(canvas->height(), needed));
  QImage& buffer = canvas->Buffer();
  if (buffer.isNull()) return;
  QPainter p(&buffer);
  height = PaintCopyHeader(p, canvas->font(), lines);
  canvas->Refresh();
}

// ---- Dropped files ------------------------------------------------------------------------

void OpenDroppedFile(const QStringList& paths) {
  if (paths.isEmpty()) return;
  // While a measurement or a report holds the record, a drop puts nothing
  // in its place: refused as File > "Открыть" is, under its caption.
  if (RefuseRecordChange(QStringLiteral("Открыть"))) return;
  if (paths.size() >= 2) {
    MsgBox(MessageText(43), vbExclamation, QStringLiteral("DragDrop"));
    return;
  }
  // Only an existing regular file is opened, by its absolute path.
  const QFileInfo file(QDir::current(), paths.front());
  if (!file.exists() || !file.isFile()) return;
  if (!ContinueWithoutSaving()) return;
  PathFileData = file.absoluteFilePath();
  Host().OpenFileInTurns(PathFileData);
}

void OpenDroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return;
  QStringList files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  OpenDroppedFile(files);
}

// ---- Imported channel names ------------------------------------------------------------

void SetChannelPlaceFromName(const QString& name, std::int32_t channel) {
  if (channel < 1 || channel > kChannelCount) return;
  auto firstFound = [&name](const auto& table, std::int32_t last) {
    for (int i = 0; i <= last && i <= table.UBound(); ++i)
      if (!table(i).isEmpty() && name.contains(table(i), Qt::CaseSensitive)) return table(i);
    return name;
  };
  ChannelPlace(channel) = firstFound(PlaceNames, PlaceNamesN);
  ChannelDirect(channel) = firstFound(DirectNames, DirectNamesN);
  ChannelSensorName(channel) = name;
}

// ---- Data folder ---------------------------------------------------------------------------

namespace {

bool DirSearchFails(const QString& path) {
  // A drive or network path of another system: no such drive here.
  static const QRegularExpression drive(QStringLiteral("^([A-Za-z]:|\\\\\\\\)"));
  if (drive.match(path).hasMatch() || path.contains(QChar(0))) return true;
  std::error_code ec;
  (void)std::filesystem::status(std::filesystem::path(path.toStdString()), ec);
  return ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory;
}

}  // namespace

QString DefaultDataFolder() {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
      .filePath(QStringLiteral("Kelvora"));
}

void ResetDirSearch() {
  if (InitDirOpen.isEmpty() || !DirSearchFails(InitDirOpen)) return;
  InitDirOpen = DefaultDataFolder();
  QDir().mkpath(InitDirOpen);
}

// ---- Escape ---------------------------------------------------------------------------------

void CloseOnEscape(QWidget* window, QAbstractButton* button) {
  if (!window) return;
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  escape->setContext(Qt::WindowShortcut);
  QPointer<QAbstractButton> target = button;
  QObject::connect(escape, &QShortcut::activated, window, [window, target] {
    if (target) {
      if (target->isEnabled()) target->click();
    } else {
      window->close();
    }
  });
}

// ---- Activation of a modeless dialog ---------------------------------------------------

bool ActivationWatch::CameBack(const QWidget* window) {
  if (window->isActiveWindow()) {
    const bool counts = !returning_;
    returning_ = false;
    return counts;
  }
  returning_ = QApplication::activeModalWidget() != nullptr || QApplication::activeWindow() == nullptr;
  return false;
}

// ---- Select on focus -----------------------------------------------------------------------

namespace {

class SelectOnFocusFilter : public QObject {
 public:
  explicit SelectOnFocusFilter(QLineEdit* box) : QObject(box), box_(box) {
    setObjectName(QStringLiteral("SelectAllOnFocus"));
    box->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && event->type() == QEvent::FocusIn) {
      box_->selectAll();
      // A click that gave the focus places the caret afterwards: select again.
      QTimer::singleShot(0, box_, [b = box_] {
        if (b->hasFocus()) b->selectAll();
      });
    }
    return false;
  }

 private:
  QLineEdit* box_;
};

}  // namespace

void SelectAllOnFocus(QLineEdit* box) {
  if (!box || box->findChild<QObject*>(QStringLiteral("SelectAllOnFocus"), Qt::FindDirectChildrenOnly))
    return;
  new SelectOnFocusFilter(box);
}

// ---- Sizes from texts ------------------------------------------------------------------

namespace {

// The widest line of the texts in the font, whole pixels rounded up: the
// text is laid out at its fractional width, and a rounded-down width would
// have it shortened with "…".
int WidestLine(const QFont& font, const QStringList& texts) {
  const QFontMetricsF fm(font);
  qreal widest = 0;
  for (const QString& text : texts)
    for (const QString& line : text.split(QLatin1Char('\n')))
      widest = std::max(widest, fm.horizontalAdvance(line));
  return static_cast<int>(std::ceil(widest));
}

}  // namespace

int WidthForText(const QWidget* control, int least) {
  return control ? std::max(least, control->sizeHint().width()) : least;
}

int WidthForTitle(const QWidget* window) {
  if (!window) return 0;
  QFont font = QApplication::font();
  font.setBold(true);
  const QFontMetrics fm(font);
  // Room for the icon and three buttons, each a little wider than the bar
  // is high.
  return fm.horizontalAdvance(window->windowTitle()) + 4 * (fm.height() + 6);
}

namespace {

// The height a plain text box needs for its whole text at its width.
int TextBoxHeightForText(const QPlainTextEdit* box) {
  QTextDocument doc;
  doc.setDefaultFont(box->font());
  doc.setDocumentMargin(box->document()->documentMargin());
  doc.setPlainText(box->toPlainText());
  doc.setTextWidth(box->viewport()->width());
  const QMargins frame = box->contentsMargins();
  // Half a line to spare for the box's own line layout.
  return static_cast<int>(std::ceil(doc.size().height())) + frame.top() + frame.bottom() +
         box->fontMetrics().lineSpacing() / 2;
}

// Fits the box's least height again when its text or its width changes.
class TextBoxFit : public QObject {
 public:
  TextBoxFit(QPlainTextEdit* box, int least) : QObject(box), box_(box), least_(least) {
    box->installEventFilter(this);
    connect(box, &QPlainTextEdit::textChanged, this, &TextBoxFit::Fit);
    Fit();
  }
  void Fit() {
    // Measured at the width the shown box has (before, its layout has not
    // given it one).
    if (!box_->isVisible()) return;
    const int need = std::max(least_, TextBoxHeightForText(box_));
    if (box_->minimumHeight() != need) box_->setMinimumHeight(need);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange ||
                            event->type() == QEvent::Show))
      Fit();
    return false;
  }

 private:
  QPlainTextEdit* box_;
  int least_;
};

}  // namespace

void FitTextBoxToText(QPlainTextEdit* box, int least) {
  if (box) new TextBoxFit(box, least);
}

namespace {

constexpr const char* kLeastWidth = "kelvoraLeastWidth";

// The width a text box needs to show `text` whole in its font: the text, the
// box's text margins and its own margin of 2 pixels a side, the caret, and
// the frame the style puts around the contents.
int LineEditWidthForText(const QLineEdit* box, const QString& text) {
  const QMargins m = box->textMargins();
  const int contents = box->fontMetrics().horizontalAdvance(text) + m.left() + m.right() + 2 * 2 + 1;
  QStyleOptionFrame opt;
  opt.initFrom(box);
  opt.rect = box->rect();
  opt.lineWidth = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box) : 0;
  opt.midLineWidth = 0;
  opt.state |= QStyle::State_Sunken;
  // What the style takes from the box's width around its contents.
  const QRect inner = box->style()->subElementRect(QStyle::SE_LineEditContents, &opt, box);
  const int frame = inner.isValid() ? box->width() - inner.width() : 2 * opt.lineWidth;
  return contents + frame;
}

// Fits the box's width again when its text, font or style changes.
class LineEditFit : public QObject {
 public:
  explicit LineEditFit(QLineEdit* box) : QObject(box), box_(box) {
    box->installEventFilter(this);
    connect(box, &QLineEdit::textChanged, this, &LineEditFit::Fit);
  }
  void Fit() {
    const int least = box_->property(kLeastWidth).toInt();
    const int want = std::max(least, LineEditWidthForText(box_, box_->text()));
    if (box_->minimumWidth() != want || box_->maximumWidth() != want) box_->setFixedWidth(want);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == box_ && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
                            event->type() == QEvent::Polish))
      Fit();
    return false;
  }

 private:
  QLineEdit* box_;
};

}  // namespace

void FitLineEditToText(QLineEdit* box, int least) {
  if (!box) return;
  const bool watched = box->property(kLeastWidth).isValid();
  box->setProperty(kLeastWidth, least);
  if (!watched)
    (new LineEditFit(box))->Fit();
  else
    for (QObject* o : box->children())
      if (auto* fit = dynamic_cast<LineEditFit*>(o)) fit->Fit();
}

int ButtonWidthForText(const QPushButton* button, int least) {
  if (!button) return least;
  QString text = button->text();
  text.replace(QLatin1String("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
  const QStyle* style = button->style();
  int need = WidestLine(button->font(), {text}) +
             style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
             2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) + 2;
  if (!button->icon().isNull()) need += button->iconSize().width() + 4;
  return std::max(least, need);
}

int ColumnWidthForTexts(const QAbstractItemView* view, const QStringList& texts, int least) {
  if (!view) return least;
  // The item's text margins on both sides and the grid line.
  const int margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 1;
  return std::max(least, WidestLine(view->font(), texts) + margin);
}

int HeaderWidthForTexts(const QHeaderView* header, const QStringList& texts, int least) {
  if (!header) return least;
  const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
  return std::max(least, WidestLine(header->font(), texts) + margin);
}

std::vector<int> SpacedLabels(const std::vector<int>& lefts, const std::vector<int>& widths, int gap) {
  std::vector<int> kept;
  int end = 0;
  for (std::size_t i = 0; i < lefts.size() && i < widths.size(); ++i) {
    if (!kept.empty() && lefts[i] < end + gap) continue;
    kept.push_back(static_cast<int>(i));
    end = lefts[i] + widths[i];
  }
  return kept;
}
