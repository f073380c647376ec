#pragma once
// Reads and makes workbooks with openpyxl (Debian's python3-openpyxl), an
// implementation independent of ours, so that the report tests check files
// as a spreadsheet program sees them.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "support/Spawn.h"

namespace openpyxl {

// Runs a python script with the given arguments; fails the test on an error,
// and on a script still running at the run's bound (RunProgram).
inline QByteArray Run(const QString& script, const QStringList& args = {}) {
  const testsupport::ProgramRun p = testsupport::RunProgram(QStringLiteral("/usr/bin/python3"),
                                                            QStringList{QStringLiteral("-c"), script} + args);
  if (!p.started) {
    ADD_FAILURE() << "python did not run";
    return {};
  }
  if (p.timedOut) ADD_FAILURE() << "python did not end within its bound";
  if (p.exitCode != 0) ADD_FAILURE() << "python failed: " << p.err.toStdString();
  return p.out;
}

// Every cell of the active sheet that has a value or a comment:
// {"B7": {"v": value, "t": data type, "f": number format, "c": comment text}}.
inline QJsonObject Cells(const QString& path) {
  static const QString script = QStringLiteral(R"PY(
import sys, json, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
out = {"__sheet__": ws.title}
for row in ws.iter_rows():
    for c in row:
        if c.value is None and c.comment is None:
            continue
        out[c.coordinate] = {"v": c.value, "t": c.data_type, "f": c.number_format,
                             "c": c.comment.text if c.comment else None}
print(json.dumps(out))
)PY");
  return QJsonDocument::fromJson(Run(script, {path})).object();
}

// The columns of the active sheet whose width (in widths of the digit 0,
// openpyxl's reading; 8.43 where none is set) is below the length of their
// longest shown text line (a number as Python writes it):
// {"C": {"width": 8.43, "longest": "500 / 500 мкм"}}. Empty when every text fits.
inline QJsonObject NarrowColumns(const QString& path) {
  static const QString script = QStringLiteral(R"PY(
import sys, json, openpyxl
from openpyxl.utils import get_column_letter
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
longest = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is None:
            continue
        for line in str(c.value).split("\n"):
            col = get_column_letter(c.column)
            if len(line) > len(longest.get(col, "")):
                longest[col] = line
out = {}
for col, text in longest.items():
    dim = ws.column_dimensions[col] if col in ws.column_dimensions else None
    width = dim.width if dim is not None and dim.customWidth and dim.width else 8.43
    if width < len(text):
        out[col] = {"width": width, "longest": text}
print(json.dumps(out, ensure_ascii=False))
)PY");
  return QJsonDocument::fromJson(Run(script, {path})).object();
}

}  // namespace openpyxl
