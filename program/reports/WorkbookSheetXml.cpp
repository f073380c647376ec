// A template workbook's XML: the active sheet and its comments read, a
// cell's value set, the calculation chain mended.
#include "reports/WorkbookSheetXml.h"

#include <QRegularExpression>

#include <cmath>
#include <cstring>

namespace workbook {

namespace {

// An element's or attribute's name without its namespace prefix.
const char* LocalName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon != nullptr ? colon + 1 : name;
}

// True when `n` is an element whose local name is `local`.
bool IsElementNamed(const pugi::xml_node& n, const char* local) {
  return n.type() == pugi::node_element && std::strcmp(LocalName(n.name()), local) == 0;
}

// The first child element of `parent` named `local`, or none.
pugi::xml_node Child(const pugi::xml_node& parent, const char* local) {
  for (pugi::xml_node c : parent.children()) {
    if (IsElementNamed(c, local)) return c;
  }
  return {};
}

// An attribute by its local name (r:id and id alike).
pugi::xml_attribute AttrLocal(const pugi::xml_node& n, const char* local, bool prefixed) {
  // `prefixed` chooses between r:id and a plain id on the same element; which prefix it is does
  // not matter.
  for (pugi::xml_attribute a : n.attributes()) {
    const bool hasPrefix = std::strchr(a.name(), ':') != nullptr;
    if (hasPrefix == prefixed && std::strcmp(LocalName(a.name()), local) == 0) return a;
  }
  return {};
}

// The prefix ("x:" or "") that the elements of a part carry.
std::string PrefixOf(const pugi::xml_node& n) {
  const char* name = n.name();
  const char* colon = std::strrchr(name, ':');
  return colon != nullptr ? std::string(name, static_cast<size_t>(colon - name + 1)) : std::string();
}

bool HasDoctype(const QByteArray& data) {
  // The search covers the raw bytes of the whole part, so a match inside a comment or CDATA counts
  // too.
  return data.contains("<!DOCTYPE") || data.contains("<!doctype") || data.contains("<!ENTITY");
}

// parse_default drops the XML declaration and text made only of whitespace. Keeping both lets a
// saved part retain its declaration and a cell text such as a single space.
constexpr unsigned kParse = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;

bool Parse(const ZipPart& e, pugi::xml_document& doc, QString& error) {
  if (HasDoctype(e.data)) {
    error = QStringLiteral("Книга содержит недопустимое объявление DOCTYPE (%1).")
                .arg(QString::fromStdString(e.name));
    return false;
  }
  // load_buffer works on its own copy of the bytes, so the document stays valid when the part's
  // data is replaced later.
  const pugi::xml_parse_result r =
      doc.load_buffer(e.data.constData(), static_cast<size_t>(e.data.size()), kParse);
  if (!r) {
    error = QStringLiteral("Книга повреждена (%1: %2).")
                .arg(QString::fromStdString(e.name), QString::fromUtf8(r.description()));
    return false;
  }
  return true;
}

QByteArray Serialize(const pugi::xml_document& doc) {
  struct Writer : pugi::xml_writer {
    QByteArray out;
    void write(const void* data, size_t size) override {
      out.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    }
  } w;
  // format_raw adds no indentation, which would otherwise become part of the content.
  // format_no_declaration stops pugixml from adding a declaration; one read from the part is a
  // node and is still written.
  doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return w.out;
}

// Resolves a relationship target against the folder of the part that owns it.
std::string ResolveTarget(const std::string& baseDir, const std::string& target) {
  // A leading slash means the archive's root: "/xl/comments1.xml" and, from "xl/worksheets/",
  // "../comments1.xml" both give "xl/comments1.xml".
  std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : baseDir + target;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t slash = joined.find('/', start);
    // The end of the string stands in for a slash, so the last segment is taken too and `start`
    // then passes the size, ending the loop.
    if (slash == std::string::npos) slash = joined.size();
    const std::string p = joined.substr(start, slash - start);
    if (p == "..") {
      // A ".." above the root is dropped.
      if (!parts.empty()) parts.pop_back();
    } else if (!p.empty() && p != ".") {
      parts.push_back(p);
    }
    start = slash + 1;
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

// The folder of a part with its trailing slash ("" at the top).
std::string DirOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// The part that holds a part's relationships.
std::string RelsOf(const std::string& part) {
  const size_t slash = part.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? part : part.substr(slash + 1);
  // "xl/worksheets/sheet1.xml" gives "xl/worksheets/_rels/sheet1.xml.rels".
  return dir + "_rels/" + base + ".rels";
}

}  // namespace

// The pointer leads into `entries`, so it must not be used after RemovePart has erased from them.
ZipPart* TemplateSheet::Find(const std::string& name) {
  for (ZipPart& e : entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

// Follows the links from the workbook to its active sheet, then to that sheet's part and comments.
// The sheet stays parsed in `sheet` for SetCell; on false the members may be partly filled.
bool TemplateSheet::Load(const QByteArray& bytes, QString& error) {
  if (!ReadZip(bytes, entries, error)) return false;
  const ZipPart* book = Find("xl/workbook.xml");
  if (book == nullptr) {
    error = QStringLiteral("Файл не является книгой .xlsx.");
    return false;
  }
  pugi::xml_document bookDoc;
  if (!Parse(*book, bookDoc, error)) return false;
  const pugi::xml_node root = bookDoc.document_element();
  int active = 0;
  // Child of an empty node is empty as well, so a workbook without views falls through with tab 0.
  if (pugi::xml_node view = Child(Child(root, "bookViews"), "workbookView")) {
    active = view.attribute("activeTab").as_int(0);
  }
  pugi::xml_node chosen;
  int index = 0;
  pugi::xml_node first;
  for (pugi::xml_node s : Child(root, "sheets").children()) {
    if (!IsElementNamed(s, "sheet")) continue;
    if (!first) first = s;
    // activeTab is the sheet's 0-based place in this list, not its sheetId: 1 picks the second
    // sheet. A number past the end leaves `chosen` empty, and the first sheet is used.
    if (index++ == active) chosen = s;
  }
  if (!chosen) chosen = first;
  if (!chosen) {
    error = QStringLiteral("В книге нет листов.");
    return false;
  }
  sheetName = QString::fromUtf8(chosen.attribute("name").as_string());
  // sheetId is what the calculation chain refers to; the r:id read next leads to the sheet's part.
  sheetId = chosen.attribute("sheetId").as_string();
  const std::string rid = AttrLocal(chosen, "id", true).as_string();

  const ZipPart* bookRels = Find("xl/_rels/workbook.xml.rels");
  pugi::xml_document relsDoc;
  if (bookRels == nullptr || !Parse(*bookRels, relsDoc, error)) {
    // A reason already given by Parse is kept; this one covers the missing part.
    if (error.isEmpty()) error = QStringLiteral("Книга повреждена (нет связей книги).");
    return false;
  }
  for (pugi::xml_node r : relsDoc.document_element().children()) {
    if (IsElementNamed(r, "Relationship") && rid == r.attribute("Id").as_string()) {
      sheetPart = ResolveTarget("xl/", r.attribute("Target").as_string());
    }
  }
  ZipPart* sheetEntry = sheetPart.empty() ? nullptr : Find(sheetPart);
  if (sheetEntry == nullptr) {
    error = QStringLiteral("Книга повреждена (нет листа «%1»).").arg(sheetName);
    return false;
  }
  if (!Parse(*sheetEntry, sheet, error)) return false;
  // SetCell puts rows into this element and does not create it, so a sheet without it is refused
  // here.
  if (!Child(sheet.document_element(), "sheetData")) {
    error = QStringLiteral("Книга повреждена (лист «%1» без данных).").arg(sheetName);
    return false;
  }

  // The sheet's comments (none is fine).
  const ZipPart* sheetRels = Find(RelsOf(sheetPart));
  if (sheetRels == nullptr) return true;
  pugi::xml_document sr;
  if (!Parse(*sheetRels, sr, error)) return false;
  std::string commentsPart;
  for (pugi::xml_node r : sr.document_element().children()) {
    const std::string type = r.attribute("Type").as_string();
    // Only the end of the type is compared, because the address before it differs between the
    // transitional and strict forms of the format.
    if (IsElementNamed(r, "Relationship") && type.size() >= 9 &&
        type.compare(type.size() - 9, 9, "/comments") == 0) {
      commentsPart = ResolveTarget(DirOf(sheetPart), r.attribute("Target").as_string());
    }
  }
  const ZipPart* commentsEntry = commentsPart.empty() ? nullptr : Find(commentsPart);
  if (commentsEntry == nullptr) return true;
  pugi::xml_document cd;
  if (!Parse(*commentsEntry, cd, error)) return false;
  for (pugi::xml_node c : Child(cd.document_element(), "commentList").children()) {
    if (!IsElementNamed(c, "comment")) continue;
    const auto at = ParseAddress(QString::fromUtf8(c.attribute("ref").as_string()));
    if (!at) continue;
    std::string text;
    // The runs' text in order; phonetic runs are not part of what shows.
    struct Walker : pugi::xml_tree_walker {
      std::string* out;
      bool for_each(pugi::xml_node& n) override {
        if (IsElementNamed(n, "t")) {
          // The climb through the parents finds a phonetic run at any depth above the text.
          // Returning true skips this text and goes on; false would end the whole walk.
          for (pugi::xml_node p = n.parent(); p; p = p.parent()) {
            if (IsElementNamed(p, "rPh")) return true;
          }
          *out += n.child_value();
        }
        return true;
      }
    } walker;
    walker.out = &text;
    Child(c, "text").traverse(walker);
    // The pair \r\n comes first in the pattern so that it counts as one break: "a\r\nb" gives two
    // lines, not three.
    QStringList lines = QString::fromUtf8(text).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    comments[*at] = lines;
  }
  return true;
}

// A part is known in three places: the archive's entries, the content types, where its name starts
// with a slash, and the workbook's relationships. A list that is missing or does not parse is left
// alone.
void TemplateSheet::RemovePart(const std::string& part) {
  std::erase_if(entries, [&](const ZipPart& e) { return e.name == part; });
  const std::string partName = "/" + part;
  if (ZipPart* ct = Find("[Content_Types].xml")) {
    pugi::xml_document doc;
    QString ignored;
    if (Parse(*ct, doc, ignored)) {
      for (pugi::xml_node o : doc.document_element().children()) {
        if (IsElementNamed(o, "Override") && partName == o.attribute("PartName").as_string()) {
          doc.document_element().remove_child(o);
          ct->data = Serialize(doc);
          ct->changed = true;
          // The loop must stop here, since its current node has just been removed.
          break;
        }
      }
    }
  }
  if (ZipPart* rels = Find("xl/_rels/workbook.xml.rels")) {
    pugi::xml_document doc;
    QString ignored;
    if (Parse(*rels, doc, ignored)) {
      for (pugi::xml_node r : doc.document_element().children()) {
        if (IsElementNamed(r, "Relationship") &&
            ResolveTarget("xl/", r.attribute("Target").as_string()) == part) {
          doc.document_element().remove_child(r);
          rels->data = Serialize(doc);
          rels->changed = true;
          break;
        }
      }
    }
  }
}

bool TemplateSheet::DropFromCalcChain(const std::string& ref, QString& error) {
  ZipPart* chain = Find("xl/calcChain.xml");
  if (chain == nullptr) return true;
  pugi::xml_document doc;
  if (!Parse(*chain, doc, error)) return false;
  pugi::xml_node root = doc.document_element();
  // An entry without a sheet index belongs to the sheet of the entry before.
  std::string current;
  // Entries are collected first and removed afterwards, so the inherited sheet index is worked out
  // on the unchanged chain.
  std::vector<pugi::xml_node> drop;
  int left = 0;
  for (pugi::xml_node c : root.children()) {
    if (!IsElementNamed(c, "c")) continue;
    if (c.attribute("i")) current = c.attribute("i").as_string();
    if (current == sheetId && ref == c.attribute("r").as_string()) {
      drop.push_back(c);
    } else {
      ++left;
    }
  }
  if (drop.empty()) return true;
  // The format requires at least one entry in a chain, so an emptied one goes as a whole part.
  if (left == 0) {
    RemovePart("xl/calcChain.xml");
    return true;
  }
  for (pugi::xml_node c : drop) {
    // The next entry may have relied on this one's sheet index.
    pugi::xml_node next = c.next_sibling();
    while (next && !IsElementNamed(next, "c")) next = next.next_sibling();
    // If A1 has i="1" and A2 has none, removing A1 hands "1" to A2. If A2 is to go as well, its
    // own turn passes the index on, as `drop` is in document order.
    if (c.attribute("i") && next && !next.attribute("i")) {
      next.append_attribute("i") = c.attribute("i").value();
    }
    root.remove_child(c);
  }
  chain->data = Serialize(doc);
  chain->changed = true;
  return true;
}

// Edits the parsed `sheet`; the entry's bytes stay as they were read, and SheetXml gives the new
// text. Row and column count from 1.
bool TemplateSheet::SetCell(int row, int col, const CellValue& value, QString& error) {
  if (sheetPart.empty()) {
    error = QStringLiteral("Шаблон не открыт.");
    return false;
  }
  if (!InSheet(row, col)) {
    error = QStringLiteral("Ячейка (%1, %2) вне листа.").arg(row).arg(col);
    return false;
  }
  pugi::xml_node root = sheet.document_element();
  pugi::xml_node data = Child(root, "sheetData");
  const std::string prefix = PrefixOf(data);
  const std::string ref = (ColumnLetters(col) + QString::number(row)).toStdString();

  // The row: rows without a number follow the one before.
  pugi::xml_node rowNode;
  pugi::xml_node rowBefore;
  int rowNumber = 0;
  for (pugi::xml_node r : data.children()) {
    if (!IsElementNamed(r, "row")) continue;
    // After a row numbered 3, one without a number is row 4.
    rowNumber = r.attribute("r") ? r.attribute("r").as_int() : rowNumber + 1;
    if (rowNumber == row) {
      rowNode = r;
      break;
    }
    // Rows must ascend, so a new one goes in front of the first with a larger number, or at the
    // end when there is none.
    if (rowNumber > row) {
      rowBefore = r;
      break;
    }
  }
  if (!rowNode) {
    // New elements carry the prefix of sheetData, or they would fall outside the sheet's
    // namespace.
    rowNode = rowBefore ? data.insert_child_before((prefix + "row").c_str(), rowBefore)
                        : data.append_child((prefix + "row").c_str());
    rowNode.append_attribute("r") = row;
  }

  pugi::xml_node cell;
  pugi::xml_node cellBefore;
  int colNumber = 0;
  for (pugi::xml_node c : rowNode.children()) {
    if (!IsElementNamed(c, "c")) continue;
    const auto at = ParseAddress(QString::fromUtf8(c.attribute("r").as_string()));
    // A cell without a usable address stands one column after the cell before it.
    colNumber = at ? at->second : colNumber + 1;
    if (colNumber == col) {
      cell = c;
      break;
    }
    if (colNumber > col) {
      cellBefore = c;
      break;
    }
  }
  if (!cell) {
    cell = cellBefore ? rowNode.insert_child_before((prefix + "c").c_str(), cellBefore)
                      : rowNode.append_child((prefix + "c").c_str());
    cell.append_attribute("r") = ref.c_str();
    // The row's span hint no longer covers it; it is optional.
    rowNode.remove_attribute("spans");
  }

  bool hadFormula = false;
  for (pugi::xml_node c = cell.first_child(); c;) {
    // The sibling is fetched first, because a removed node no longer leads to it.
    pugi::xml_node next = c.next_sibling();
    if (IsElementNamed(c, "f") || IsElementNamed(c, "v") || IsElementNamed(c, "is")) {
      hadFormula = hadFormula || IsElementNamed(c, "f");
      cell.remove_child(c);
    }
    c = next;
  }
  // The old type would misread the new value: with t="s" a number is taken as an index into the
  // shared strings. The other attributes stay, the cell's style among them.
  cell.remove_attribute("t");
  // extLst has to remain the cell's last child, so `add` inserts in front of it when there is one.
  pugi::xml_node ext = Child(cell, "extLst");
  auto add = [&](const char* local) {
    const std::string name = prefix + local;
    return ext ? cell.insert_child_before(name.c_str(), ext) : cell.append_child(name.c_str());
  };
  switch (value.kind) {
    case CellValue::Kind::Text: {
      // The text is stored in the cell itself, so the shared strings part needs no change.
      cell.append_attribute("t") = "inlineStr";
      pugi::xml_node t = add("is").append_child((prefix + "t").c_str());
      // Without this, spaces at the text's ends may be lost on reading.
      t.append_attribute("xml:space") = "preserve";
      t.append_child(pugi::node_pcdata).set_value(value.text.toUtf8().constData());
      break;
    }
    case CellValue::Kind::Long:
      add("v").append_child(pugi::node_pcdata).set_value(std::to_string(value.whole).c_str());
      break;
    case CellValue::Kind::Double:
      // A numeric cell cannot hold infinity or NaN, so these are written as the text "inf", "-inf"
      // or "nan".
      if (std::isfinite(value.real)) {
        add("v").append_child(pugi::node_pcdata).set_value(NumberText(value.real).c_str());
      } else {
        cell.append_attribute("t") = "inlineStr";
        add("is")
            .append_child((prefix + "t").c_str())
            .append_child(pugi::node_pcdata)
            .set_value(NumberText(value.real).c_str());
      }
      break;
    // The cell stays in place with its style but without a value.
    case CellValue::Kind::Empty:
      break;
  }
  sheetChanged = true;
  // A chain entry for a cell without a formula would make the book inconsistent. On false the cell
  // in `sheet` already holds the new value.
  if (hadFormula && !DropFromCalcChain(ref, error)) return false;
  return true;
}

QByteArray TemplateSheet::SheetXml() const { return Serialize(sheet); }

}  // namespace workbook
