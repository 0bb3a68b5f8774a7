// A report layout: a JSON file in millimetres that the user may edit. It names the page, the font
// family, the band drawn on every page (placed at its own top on the first and on later pages),
// the band of the first page, an item table whose rows grow with wrapped text, and elements:
//   box      a rectangle with an optional caption and a value ("param", or a "text" template with
//            {parameter}, {pagina} and {paginas}); "border": false for text alone
//   line     from x1,y1 to x2,y2
//   image    the image whose path is the parameter "param", kept in proportion
//   barcode  Code 128 C of the parameter "param"
//   list     the records of "records" ("duplicatas"), field "field", in "columns" columns
// A column's caption may name parameters as a template does ("{Titulo_CST}").
// Any element may hold "when" (drawn only when that parameter is not empty) or "unless" (drawn only
// when it is empty): one row of boxes in place of another.
// A value too long for its box wraps, then shrinks down to 6 pt; with "overflow": "continue" what
// still does not fit goes on after the items, on as many pages as it needs.
#pragma once

#include <QList>
#include <QString>

struct LayoutElement {
    enum class Type { Box, Line, Image, Barcode, List };
    Type type = Type::Box;
    double x = 0, y = 0, w = 0, h = 0;
    double x2 = 0, y2 = 0;  // line end
    QString caption;
    QString param;
    QString text;  // template
    QString records;
    QString field;
    int columns = 1;
    double size = 8;  // points
    bool bold = false;
    bool border = true;
    bool continues = false;  // overflow "continue"
    QString when;            // drawn only when this parameter is not empty
    QString unless;          // drawn only when this parameter is empty
    Qt::Alignment align = Qt::AlignLeft;
};

struct LayoutBand {
    double firstPageTop = 0;        // where the band starts on the first page
    double otherPagesTop = 0;       // and on the following pages
    QList<LayoutElement> elements;  // y relative to the band's top
};

struct LayoutColumn {
    QString caption;
    QString field;
    double width = 0;
    Qt::Alignment align = Qt::AlignLeft;
};

struct LayoutTable {
    bool present = false;
    double left = 0;
    double firstTop = 0, firstBottom = 0;  // the area of the table on the first page
    double otherTop = 0, otherBottom = 0;  // and on the following pages
    double headerHeight = 6;
    double size = 6;  // points
    double headerSize = 5;
    double padding = 0.5;
    QList<LayoutColumn> columns;
};

struct Layout {
    QString name;
    double pageWidth = 210, pageHeight = 297;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    LayoutBand everyPage;
    QList<LayoutElement> firstPage;
    LayoutTable table;
    // Where text continued from a full box flows when there is no item table.
    double flowTop = 0, flowBottom = 0, flowLeft = 0, flowWidth = 0;

    // Reads a layout file; throws ErroRelatorio with the reason for a missing or broken file.
    static Layout load(const QString &fileName);
    static Layout parse(const QByteArray &json);
};
