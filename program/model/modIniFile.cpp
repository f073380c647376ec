/*
 * Turns the text of an INI file into a map of full keys and back. ParseIniText walks the lines,
 * remembers the current section and puts it in front of the key names it finds; WriteIniText
 * splits the keys at their first slash and gathers them into sections again. Both hand names and
 * values to the matching unescape and escape functions, so a change to what one of a pair writes
 * or accepts has to be made in the other too. No state is kept between calls.
 */
#include "model/modIniFile.h"

#include <QStringList>

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Takes off spaces and tabs alone; other white space, such as a no-break space, belongs to the
// text and stays.
QString TrimBlanks(const QString& s) {
  qsizetype a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.mid(a, b - a);
}

int HexValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  return -1;
}

// The index just past a quoted text that starts at `open` (a '"'), or -1
// when the quote is never closed.
qsizetype EndOfQuoted(const QString& s, qsizetype open) {
  // Stepping over the character behind a backslash keeps an escaped quote from ending the text.
  // For "a\"b", six characters with its quotes, the quote at index 3 is passed over and 6 comes
  // back.
  for (qsizetype i = open + 1; i < s.size(); ++i) {
    if (s[i] == QLatin1Char('\\')) {
      ++i;
      continue;
    }
    if (s[i] == QLatin1Char('"')) return i + 1;
  }
  return -1;
}

// Decodes the backslash escapes of a text; an unknown escape stays as it stands.
QString DecodeEscapes(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    // A backslash at the very end has nothing to escape and is copied like an ordinary character.
    if (c != QLatin1Char('\\') || i + 1 >= s.size()) {
      out += c;
      continue;
    }
    const QChar e = s[i + 1];
    switch (e.unicode()) {
      case u'\\':
      case u'"':
      case u'\'':
      case u'?':
        out += e;
        ++i;
        break;
      case u'a':
        out += QChar(u'\a');
        ++i;
        break;
      case u'b':
        out += QChar(u'\b');
        ++i;
        break;
      case u'f':
        out += QChar(u'\f');
        ++i;
        break;
      case u'n':
        out += QChar(u'\n');
        ++i;
        break;
      case u'r':
        out += QChar(u'\r');
        ++i;
        break;
      case u't':
        out += QChar(u'\t');
        ++i;
        break;
      case u'v':
        out += QChar(u'\v');
        ++i;
        break;
      case u'x': {
        qsizetype j = i + 2;
        char32_t code = 0;
        int digits = 0;
        // Six digits at most keep code at or below 0xFFFFFF, so it cannot overflow. The escape has
        // no end mark: "\x1b" is the one character U+001B, so a "b" meant as text after U+0001 has
        // to be escaped itself.
        while (j < s.size() && digits < 6 && HexValue(s[j]) >= 0) {
          code = code * 16 + static_cast<char32_t>(HexValue(s[j]));
          ++j;
          ++digits;
        }
        // In this case i does not move, so the loop copies the x and the digits after it as plain
        // text.
        if (digits == 0 || code > 0x10FFFF) {
          out += c;  // not an escape after all
          break;
        }
        // A UTF-16 unit of a pair escaped alone (Qt's writer, our earlier
        // lone units) joins the next one as it stands.
        if (QChar::isSurrogate(code))
          out += QChar(static_cast<char16_t>(code));
        else
          out += QString::fromUcs4(&code, 1);
        // Leaves i on the last digit, since the loop's own ++i steps past it.
        i = j - 1;
        break;
      }
      default:
        if (e >= QLatin1Char('0') && e <= QLatin1Char('7')) {
          qsizetype j = i + 1;
          char32_t code = 0;
          int digits = 0;
          // One to three octal digits: "\101" gives 1*64 + 0*8 + 1 = 65, an "A", and "\0" gives
          // the NUL that EscapeIniValue writes.
          while (j < s.size() && digits < 3 && s[j] >= QLatin1Char('0') && s[j] <= QLatin1Char('7')) {
            code = code * 8 + static_cast<char32_t>(s[j].unicode() - u'0');
            ++j;
            ++digits;
          }
          out += QString::fromUcs4(&code, 1);
          i = j - 1;
        } else {
          out += c;  // a backslash typed by hand ("C:\data")
        }
        break;
    }
  }
  return out;
}

QString GroupOf(const QString& fullKey, QString* rest) {
  // Cuts at the first slash: "A/B/C" gives the group "A" and the rest "B/C". A key without a slash
  // has an empty group, and so has one that starts with a slash.
  const qsizetype slash = fullKey.indexOf(QLatin1Char('/'));
  if (slash < 0) {
    *rest = fullKey;
    return QString();
  }
  *rest = fullKey.mid(slash + 1);
  return fullKey.left(slash);
}

QString ValueText(const QVariant& v) {
  // A list becomes one text and reads back as such, not as a list, because the file keeps no mark
  // of the type.
  if (v.typeId() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", "));
  return v.toString();
}

}  // namespace

// A "%" that starts no complete escape is kept, so "50%" stays "50%". As "U" is no hex digit, the
// forms %UXXXX and %XX cannot be confused.
QString UnescapeIniName(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == QLatin1Char('\\')) {
      out += QLatin1Char('/');
      continue;
    }
    if (c == QLatin1Char('%')) {
      // Four digits must follow the U, so the last of them, at i + 5, has to lie inside the text.
      if (i + 5 < text.size() && text[i + 1] == QLatin1Char('U')) {
        int v = 0;
        bool ok = true;
        for (int k = 2; k <= 5; ++k) {
          const int h = HexValue(text[i + k]);
          if (h < 0) ok = false;
          v = v * 16 + h;
        }
        if (ok) {
          // Gives one UTF-16 unit per escape; two in a row that hold a surrogate pair form the one
          // character again.
          out += QChar(static_cast<char16_t>(v));
          i += 5;
          continue;
        }
      }
      if (i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
        out += QChar(static_cast<char16_t>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
        i += 2;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// Works on UTF-16 units and returns pure ASCII: a space becomes %20, U+0421 becomes %U0421. The
// characters "=", "[", ";" and "#" are escaped too, so a name cannot end its key early or pass for
// a section or comment line.
QByteArray EscapeIniName(const QString& name) {
  QByteArray out;
  out.reserve(name.size() + 8);
  for (QChar qc : name) {
    const char16_t c = qc.unicode();
    if (c == u'/') {
      out += '\\';
    } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'-' || c == u'.') {
      out += static_cast<char>(c);
    } else if (c <= 0xFF) {
      out += '%';
      out += kHex[c / 16];
      out += kHex[c % 16];
    } else {
      out += "%U";
      out += kHex[(c >> 12) & 0xF];
      out += kHex[(c >> 8) & 0xF];
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// Trims, unquotes, decodes, then looks at the "@" marks. The quotes come off only when the closing
// one is the last character, so "a" b keeps both. The "@@" test stands before the "@String(" test,
// so a text that itself starts with "@String(" and was written with a doubled "@" loses just the
// extra one.
QString UnescapeIniValue(const QString& text) {
  const QString t = TrimBlanks(text);
  QString value;
  if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && EndOfQuoted(t, 0) == t.size())
    value = DecodeEscapes(t.mid(1, t.size() - 2));
  else
    value = DecodeEscapes(t);
  // Qt's INI writer marks a leading "@" as "@@" and a text with a NUL
  // character as @String(...).
  if (value.startsWith(QStringLiteral("@@")))
    value.remove(0, 1);
  else if (value.startsWith(QStringLiteral("@String(")) && value.endsWith(QLatin1Char(')')))
    value = value.mid(8, value.size() - 9);
  return value;
}

QByteArray EscapeIniValue(const QString& value) {
  const QString s = value.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + value : value;
  QByteArray out;
  out.reserve(s.size() + 8);
  bool needsQuotes = false;
  bool hexNext = false;  // a hex digit after \x.. or \0 must be escaped too
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar qc = s[i];
    const char16_t c = qc.unicode();
    // A character beyond U+FFFF is its two units together, in UTF-8; a unit
    // without its other half is escaped, so that it too reads back.
    if (qc.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
      out += QStringView(s).mid(i, 2).toUtf8();
      ++i;
      hexNext = false;
      continue;
    }
    if (qc.isSurrogate()) {
      out += "\\x" + QByteArray::number(c, 16);
      hexNext = true;
      continue;
    }
    if (c == u';' || c == u',' || c == u'=') needsQuotes = true;
    // A run of hex digits behind an open-ended escape is escaped whole, since hexNext stays set:
    // U+0001 followed by "ab" is written \x1\x61\x62. Left plain, it would read back as \x1ab, the
    // one character U+01AB.
    if (hexNext && HexValue(qc) >= 0) {
      out += "\\x" + QByteArray::number(c, 16);
      continue;
    }
    hexNext = false;
    switch (c) {
      case u'\0':
        // The octal reader would take a following digit too: NUL and "7" written as "\07" would
        // read back as U+0007, so the 7 goes out as \x37.
        out += "\\0";
        hexNext = true;
        break;
      case u'\a':
        out += "\\a";
        break;
      case u'\b':
        out += "\\b";
        break;
      case u'\f':
        out += "\\f";
        break;
      case u'\n':
        out += "\\n";
        break;
      case u'\r':
        out += "\\r";
        break;
      case u'\t':
        out += "\\t";
        break;
      case u'\v':
        out += "\\v";
        break;
      case u'"':
      case u'\\':
        out += '\\';
        out += static_cast<char>(c);
        break;
      default:
        if (c <= 0x1F) {
          out += "\\x" + QByteArray::number(c, 16);
          hexNext = true;
        } else {
          out += QString(qc).toUtf8();
        }
        break;
    }
  }
  // Tabs have become \t by now, so a space is the one blank that trimming could take from the
  // ends.
  if (needsQuotes || (!out.isEmpty() && (out.front() == ' ' || out.back() == ' '))) {
    out.prepend('"');
    out += '"';
  }
  return out;
}

// Adds to map without clearing it; a key that is already there, or stands twice in the text, ends
// with the later value.
void ParseIniText(const QByteArray& text, IniMap& map, int* badLines) {
  QString all = QString::fromUtf8(text);
  if (all.startsWith(QChar(0xFEFF))) all.remove(0, 1);
  // CR LF has to go first; replacing CR first would turn it into two line ends.
  all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  all.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QStringList lines = all.split(QLatin1Char('\n'));
  QString group;
  int bad = 0;
  for (const QString& raw : lines) {
    const QString line = TrimBlanks(raw);
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      // At least one character must stand between the brackets. A malformed section line leaves
      // group unchanged, so the keys below it go to the section before it.
      if (!line.endsWith(QLatin1Char(']')) || line.size() < 3) {
        ++bad;
        continue;
      }
      // Slashes at the end of a section name are dropped below, because the joining slash is added
      // with the key: "[a\]" and "x=1" give "a/x", not "a//x".
      const QString inner = line.mid(1, line.size() - 2);
      // [General] holds the top-level keys; a group really named General
      // is written [%General].
      if (inner == QStringLiteral("General"))
        group.clear();
      else if (inner == QStringLiteral("%General"))
        group = QStringLiteral("General");
      else
        group = UnescapeIniName(TrimBlanks(inner));
      while (group.endsWith(QLatin1Char('/'))) group.chop(1);
      continue;
    }
    // The first "=" is the right place to split, as EscapeIniName escapes that sign in names. A
    // line without one, or starting with one, counts as bad.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString key = eq > 0 ? UnescapeIniName(TrimBlanks(line.left(eq))) : QString();
    if (key.isEmpty()) {
      ++bad;
      continue;
    }
    map.insert(group.isEmpty() ? key : group + QLatin1Char('/') + key, UnescapeIniValue(line.mid(eq + 1)));
  }
  if (badLines) *badLines = bad;
}

// The groups stand in a QMap, so sections come out sorted by name, and the keys inside a section
// keep the order of map.
QByteArray WriteIniText(const IniMap& map) {
  // Keys by group; top-level keys first.
  QMap<QString, QList<QPair<QString, QString>>> groups;
  QList<QPair<QString, QString>> top;
  for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
    QString rest;
    const QString g = GroupOf(it.key(), &rest);
    // A name with an empty level at its start or end (only a hand-edited
    // file has one: "\x=", "x\=" under [General]) has no group and key
    // to split into: it stays a top-level key, its levels as they are.
    if (g.isEmpty() || rest.isEmpty())
      top.append({it.key(), ValueText(it.value())});
    else
      groups[g].append({rest, ValueText(it.value())});
  }
  QByteArray out;
  auto writeKeys = [&out](const QList<QPair<QString, QString>>& keys) {
    for (const auto& kv : keys) out += EscapeIniName(kv.first) + '=' + EscapeIniValue(kv.second) + '\n';
  };
  if (!top.isEmpty()) {
    out += "[General]\n";
    writeKeys(top);
  }
  for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
    if (!out.isEmpty()) out += '\n';
    // EscapeIniName puts hex digits or a U behind a percent sign, so no other group name can come
    // out as "%General".
    const QByteArray name =
        it.key() == QStringLiteral("General") ? QByteArray("%General") : EscapeIniName(it.key());
    out += '[' + name + "]\n";
    writeKeys(it.value());
  }
  return out;
}
