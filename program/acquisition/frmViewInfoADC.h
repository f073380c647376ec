// "Информация АЦП": what the program knows of the connected module (E14-140 or E-502) as one
// read-only text, built once when the window loads.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "acquisition/modE502.h"
#include "core/FormHost.h"
#include "model/modGlobalWindows.h"

class QPlainTextEdit;

class frmViewInfoADC : public QWidget, public SingleForm<frmViewInfoADC, &ViewInfoADCLoaded> {
  Q_OBJECT
  friend class SingleForm<frmViewInfoADC, &ViewInfoADCLoaded>;

 public:
  QPlainTextEdit* txtInfo = nullptr;

  // The text as built, lines ending in CR LF.
  const QString& InfoText() const { return text_; }

  // A byte as two upper-case hexadecimal digits ("0A").
  static QString ByteToHex2(std::uint8_t value);
  // The bytes up to the first zero (or the end) as Windows-1251 text, each
  // line feed as CR LF.
  static QString BytesToText(const std::vector<std::uint8_t>& bytes);
  // The numbers of the library's texts (written with a point) in the
  // interface's decimal convention, each with its decimals; lines are CR LF.
  static QString LocalNumbers(const QString& text);
  // "да" when value And mask is not zero, else "нет".
  static QString YesNo(std::uint32_t value, std::uint32_t mask);

  // The texts of the two module families.
  static QString InfoE140Text();
  static QString InfoE502Text(const X502DevRecord& record, const X502Info& info);

 private:
  explicit frmViewInfoADC(QWidget* owner);
  ~frmViewInfoADC() override;
  void ShowInfoE140();
  void ShowInfoE502();
  void SetText(const QString& text);

  QString text_;
};
