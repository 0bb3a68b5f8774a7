// Lays a report out once (so "de N" pages is known before the first page is drawn) and draws it
// with QPainter on any paged device: QPdfWriter for the PDF, QPrinter for preview and print.
#pragma once

#include "engine/reports/report_parameters.h"
#include "reports/layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <unordered_map>

class QPagedPaintDevice;
class QPainter;

class LayoutRenderer {
public:
    LayoutRenderer(Layout layout, ReportParameters parameters);

    // Checks the font and lays the pages out. Throws ErroRelatorio with the reason when the layout's
    // font family is not installed (no other font stands in for it) or a bar code cannot be drawn.
    void prepare();
    int pageCount() const { return int(pages_.size()); }
    // Item rows of one line each that fit the first page and each following page.
    int rowCapacity(bool firstPage) const;

    // Sets the device's page (the layout's size, no margins) and draws every page. Throws
    // ErroRelatorio when the report was not prepared or the device refuses a page.
    void render(QPagedPaintDevice &device) const;

    const Layout &layout() const { return layout_; }

private:
    struct Fitted {
        double size = 8;
        QStringList lines;
        QStringList rest;  // what continues after the items
    };
    struct Row {
        QList<QStringList> cells;
        double height = 0;
        double y = 0;
    };
    struct FlowLine {
        QString text;
        bool caption = false;
        double y = 0;
    };
    struct Page {
        int firstRow = 0;
        int rowCount = 0;
        QList<FlowLine> flow;
    };

    QFont font(double points, bool bold) const;
    double textWidth(const QString &text, double points, bool bold) const;  // mm
    double lineHeight(double points, bool bold) const;                      // mm
    double ascent(double points, bool bold) const;                          // mm
    QStringList wrap(const QString &text, double width, double points, bool bold) const;
    Fitted fit(const QString &text, double width, double height, double points, bool bold, bool continues) const;
    QString expand(const QString &templ, int page) const;
    QString valueOf(const LayoutElement &e, int page) const;
    QRectF valueRect(const LayoutElement &e) const;

    void drawElement(QPainter &p, double scale, const LayoutElement &e, double top, int page, int index) const;
    void drawLines(QPainter &p, double scale, const QStringList &lines, const QRectF &rect, double points, bool bold,
                   Qt::Alignment align) const;

    Layout layout_;
    ReportParameters params_;
    QList<Row> rows_;
    QList<Page> pages_;
    QHash<int, Fitted> firstPageFits_;                          // continuing boxes of the first page, by element index
    QHash<int, QList<QPair<QStringList, QPointF>>> listCells_;  // list elements: lines at their places
    double rowLineHeight_ = 3;
    QImage reference_;  // the device text is measured on, 1200 dpi
    mutable std::unordered_map<quint64, QFontMetricsF> metrics_;
};
