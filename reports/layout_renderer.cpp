/*
 * Lays a report out from a Layout and its ReportParameters, then draws it on a paged device. Text
 * is measured on a 1200 dpi monochrome image instead of the target device, so wrapping and
 * shrinking depend only on the font. Widths, line heights and ascents are cached per size and
 * weight in metrics_, which the const methods fill. prepare() must run before render(): it checks
 * the font, fits the first page's continuing boxes and lists, sizes the item rows, gives them to
 * pages and appends the continued text after them. render() then draws each page: the every-page
 * band, the first-page elements on page 0, the item table with its headers and rows, and the
 * continued lines, turning millimetres into device pixels.
 */
#include "reports/layout_renderer.h"

#include "reports/code128c.h"
#include "reports/erro_relatorio.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace {

// Text is measured in pixels at this resolution; pxToMm turns them back into millimetres, so 1200
// px is 25.4 mm.
constexpr double kReferenceDpi = 1200;
// fit never shrinks below this size, and text continued after the items is always drawn at it.
constexpr double kMinimumPoints = 6;
constexpr double kCaptionPoints = 5;
constexpr double kInset = 0.7;  // mm between a box's border and its text

double pxToMm(double px) { return px * 25.4 / kReferenceDpi; }

// CRLF is replaced before a lone CR, so "a\r\nb" gives one break rather than two.
QString normalisedBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

LayoutRenderer::LayoutRenderer(Layout layout, ReportParameters parameters)
    : layout_(std::move(layout)), params_(std::move(parameters)), reference_(1, 1, QImage::Format_Mono) {
    // 1200 / 0.0254 = 47244.09, stored as 47244 dots per metre, so QFontMetricsF on reference_
    // reports 1200 dpi pixels.
    const int dotsPerMeter = int(std::lround(kReferenceDpi / 0.0254));
    reference_.setDotsPerMeterX(dotsPerMeter);
    reference_.setDotsPerMeterY(dotsPerMeter);
}

// Font merging is off, so glyphs are not drawn from another family, and hinting and kerning are
// off, so widths come from the outlines rather than from a device's pixel grid.
QFont LayoutRenderer::font(double points, bool bold) const {
    QFont f(layout_.fontFamily);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

double LayoutRenderer::textWidth(const QString &text, double points, bool bold) const {
    // Size in hundredths of a point, doubled, plus one for bold: 8 pt bold gives 1601. lineHeight
    // and ascent use the same key, so each size and weight builds one QFontMetricsF.
    const quint64 key = quint64(std::lround(points * 100)) * 2 + (bold ? 1 : 0);
    auto found = metrics_.find(key);
    if (found == metrics_.end()) found = metrics_.emplace(key, QFontMetricsF(font(points, bold), &reference_)).first;
    return pxToMm(found->second.horizontalAdvance(text));
}

double LayoutRenderer::lineHeight(double points, bool bold) const {
    // The font's own line spacing, measured as the widths are.
    const quint64 key = quint64(std::lround(points * 100)) * 2 + (bold ? 1 : 0);
    auto found = metrics_.find(key);
    if (found == metrics_.end()) found = metrics_.emplace(key, QFontMetricsF(font(points, bold), &reference_)).first;
    return pxToMm(found->second.lineSpacing());
}

double LayoutRenderer::ascent(double points, bool bold) const {
    const quint64 key = quint64(std::lround(points * 100)) * 2 + (bold ? 1 : 0);
    auto found = metrics_.find(key);
    if (found == metrics_.end()) found = metrics_.emplace(key, QFontMetricsF(font(points, bold), &reference_)).first;
    return pxToMm(found->second.ascent());
}

// Greedy wrapping: words are added to a line while it still fits the width. Each paragraph yields
// at least one line, so empty text gives a single empty line. Words are split on single spaces, so
// repeated spaces become empty words.
QStringList LayoutRenderer::wrap(const QString &text, double width, double points, bool bold) const {
    QStringList lines;
    const QStringList paragraphs = normalisedBreaks(text).split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        QString line;
        for (const QString &word : paragraph.split(QLatin1Char(' '))) {
            const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (textWidth(candidate, points, bold) <= width) {
                line = candidate;
                continue;
            }
            if (!line.isEmpty()) lines << line;
            line = word;
            // A word wider than the box is broken where it reaches the edge.
            while (line.size() > 1 && textWidth(line, points, bold) > width) {
                qsizetype cut = line.size() - 1;
                while (cut > 1 && textWidth(line.left(cut), points, bold) > width) --cut;
                lines << line.left(cut);
                line = line.mid(cut);
            }
        }
        lines << line;
    }
    return lines;
}

// The size drops from `points` in 0.5 pt steps until the lines fit the height (with 0.01 mm slack)
// or 6 pt is reached. For 7.2 pt it tries 7.2, 6.7 and 6.2, then 5.7, which is raised to 6 for the
// last try. Without `continues`, lines that still do not fit stay in `lines` and run past the
// rect.
LayoutRenderer::Fitted LayoutRenderer::fit(const QString &text, double width, double height, double points, bool bold,
                                           bool continues) const {
    Fitted f;
    for (double size = points;; size -= 0.5) {
        if (size < kMinimumPoints) size = kMinimumPoints;
        f.size = size;
        f.lines = wrap(text, width, size, bold);
        if (f.lines.size() * lineHeight(size, bold) <= height + 0.01 || size <= kMinimumPoints) break;
    }
    if (continues) {
        const int fits = qMax(0, int(std::floor((height + 0.01) / lineHeight(f.size, bold))));
        if (fits < f.lines.size()) {
            f.rest = f.lines.mid(fits);
            f.lines = f.lines.mid(0, fits);
        }
    }
    return f;
}

// Matches {word} placeholders. pagina is 1-based and paginas is the current size of pages_. Any
// other name is looked up in the parameters and becomes empty when absent.
QString LayoutRenderer::expand(const QString &templ, int page) const {
    static const QRegularExpression placeholder(QStringLiteral("\\{(\\w+)\\}"));
    QString out;
    qsizetype last = 0;
    for (const QRegularExpressionMatch &m : placeholder.globalMatch(templ)) {
        out += templ.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (name == QLatin1String("pagina"))
            out += QString::number(page + 1);
        else if (name == QLatin1String("paginas"))
            out += QString::number(pageCount());
        else
            out += params_.values.value(name);
        last = m.capturedEnd();
    }
    return out + templ.mid(last);
}

// A named parameter takes precedence over the text template.
QString LayoutRenderer::valueOf(const LayoutElement &e, int page) const {
    if (!e.param.isEmpty()) return params_.values.value(e.param);
    return expand(e.text, page);
}

// With a border, 0.7 mm is taken from each side and 0.35 mm from the top and bottom. A 10 mm high
// box at y = 10 without a caption gives a value area from 10.35 mm, 9.3 mm high.
QRectF LayoutRenderer::valueRect(const LayoutElement &e) const {
    const double captionHeight = e.caption.isEmpty() ? 0 : lineHeight(kCaptionPoints, false);
    const double inset = e.border ? kInset : 0;
    return QRectF(e.x + inset, e.y + inset * 0.5 + captionHeight, e.w - 2 * inset, e.h - inset - captionHeight);
}

// Counts rows of one wrapped line plus padding above and below. With a 60 mm area, a 2.5 mm line
// and 0.5 mm padding, each row takes 3.5 mm, so 17 rows fit.
int LayoutRenderer::rowCapacity(bool firstPage) const {
    const LayoutTable &t = layout_.table;
    if (!t.present) return 0;
    const double area =
        firstPage ? t.firstBottom - t.firstTop - t.headerHeight : t.otherBottom - t.otherTop - t.headerHeight;
    return int(std::floor((area + 0.001) / (lineHeight(t.size, false) + 2 * t.padding)));
}

void LayoutRenderer::prepare() {
    // The family must be listed and must also resolve to itself; otherwise another font would be
    // substituted.
    if (!QFontDatabase::families().contains(layout_.fontFamily) ||
        QFontInfo(font(8, false)).family() != layout_.fontFamily)
        throw ErroRelatorio(QStringLiteral("fonte \"%1\" não instalada").arg(layout_.fontFamily));
    // All derived state is cleared, so prepare can run again.
    rows_.clear();
    pages_.clear();
    firstPageFits_.clear();
    listCells_.clear();

    // Boxes of the first page whose text goes on after the items, and lists of records.
    QList<QPair<QString, QStringList>> continued;  // caption, lines
    for (int i = 0; i < layout_.firstPage.size(); ++i) {
        const LayoutElement &e = layout_.firstPage[i];
        if (e.type == LayoutElement::Type::Box && e.continues) {
            const QRectF r = valueRect(e);
            // The first-page box is fitted once, for page 0. drawElement reuses this split by
            // element index, so the lines drawn match the lines moved to the continuation.
            Fitted f = fit(valueOf(e, 0), r.width(), r.height(), e.size, e.bold, true);
            if (!f.rest.isEmpty()) continued.append({e.caption, f.rest});
            firstPageFits_.insert(i, f);
        } else if (e.type == LayoutElement::Type::List) {
            const QList<QMap<QString, QString>> &records =
                e.records == QLatin1String("itens") ? params_.itens : params_.duplicatas;
            const QRectF r = valueRect(e);
            // Each column is the value area divided by the column count; the text width is 1 mm
            // narrower to leave a gap.
            const double cellWidth = r.width() / e.columns - 1;
            const double lh = lineHeight(e.size, e.bold);
            const int perColumn = qMax(1, int(std::floor((r.height() + 0.01) / lh)));
            QList<QPair<QStringList, QPointF>> cells;
            QStringList rest;
            int column = 0, line = 0;
            for (const auto &record : records) {
                const QStringList lines = wrap(record.value(e.field), cellWidth, e.size, e.bold);
                // A record that does not fit the rest of a column starts the next one, so records
                // are not split between columns. Once anything overflows, every later record also
                // goes to `rest`, which keeps the order.
                if (line + lines.size() > perColumn) {
                    ++column;
                    line = 0;
                }
                if (column >= e.columns || !rest.isEmpty()) {
                    rest << lines;
                    continue;
                }
                // Positions are relative to the page, because first-page elements are drawn with a
                // top of 0.
                cells.append({lines, QPointF(r.left() + column * (r.width() / e.columns), r.top() + line * lh)});
                line += int(lines.size());
            }
            listCells_.insert(i, cells);
            if (!rest.isEmpty()) continued.append({e.caption, rest});
        }
    }

    // Item rows, each as high as its most wrapped cell.
    const LayoutTable &t = layout_.table;
    const double rowLine = lineHeight(t.size, false);
    if (t.present) {
        rows_.reserve(params_.itens.size());
        for (const auto &item : params_.itens) {
            Row row;
            int lines = 1;
            for (const LayoutColumn &c : t.columns) {
                row.cells.append(wrap(item.value(c.field), c.width - 2 * t.padding, t.size, false));
                lines = qMax(lines, int(row.cells.last().size()));
            }
            // A row is as high as its most wrapped cell, with at least one line: 3 lines of 2.5 mm
            // with 0.5 mm padding give 8.5 mm.
            row.height = lines * rowLine + 2 * t.padding;
            rows_.append(row);
        }
    }

    // Pages: rows first, then what continues.
    pages_.append(Page());
    double y = t.present ? t.firstTop + t.headerHeight : layout_.flowTop;
    double bottom = t.present ? t.firstBottom : layout_.flowBottom;
    auto newPage = [&](int firstRow) {
        Page page;
        page.firstRow = firstRow;
        pages_.append(page);
        y = t.present ? t.otherTop + t.headerHeight : layout_.flowTop;
        bottom = t.present ? t.otherBottom : layout_.flowBottom;
    };
    for (int i = 0; i < rows_.size(); ++i) {
        // A new page starts only when the row overflows and the current page already holds a row,
        // so a row taller than the area still gets a page of its own.
        if (y + rows_[i].height > bottom + 0.001 && pages_.last().rowCount > 0) newPage(i);
        rows_[i].y = y;
        y += rows_[i].height;
        ++pages_.last().rowCount;
    }
    if (!continued.isEmpty()) {
        const bool emptyFirstFlow = !t.present && pages_.size() == 1;
        if (emptyFirstFlow) newPage(int(rows_.size()));  // without a table the first page has no room of its own
        // The continuation uses 6 pt regular line spacing, with 1 mm before and after each block.
        const double lh = lineHeight(kMinimumPoints, false);
        y += 1;
        for (const auto &[caption, lines] : continued) {
            QStringList all{caption + QStringLiteral(" (continuação)")};
            all << lines;
            for (int i = 0; i < all.size(); ++i) {
                // Each line is checked separately, so a block, its caption included, may split
                // across pages.
                if (y + lh > bottom + 0.001) newPage(int(rows_.size()));
                pages_.last().flow.append({all[i], i == 0, y});
                y += lh;
            }
            y += 1;
        }
    }
    // render uses this as the height of each continuation line's rect.
    rowLineHeight_ = rowLine;

    for (const LayoutElement &e : layout_.everyPage.elements + layout_.firstPage) {
        if (e.type != LayoutElement::Type::Barcode) continue;
        const QString digits = params_.values.value(e.param);
        // The encoding's result is discarded; the call runs it for every non-empty bar code value
        // before any page is drawn.
        if (!digits.isEmpty()) Code128C::symbols(digits);
    }
}

// Each baseline is the rect's top plus i line heights plus the ascent. Right and centred lines
// shift by the free width, which is negative for a line wider than the rect.
void LayoutRenderer::drawLines(QPainter &p, double scale, const QStringList &lines, const QRectF &rect, double points,
                               bool bold, Qt::Alignment align) const {
    p.setFont(font(points, bold));
    const double lh = lineHeight(points, bold);
    const double asc = ascent(points, bold);
    for (int i = 0; i < lines.size(); ++i) {
        double x = rect.left();
        if (align & (Qt::AlignRight | Qt::AlignHCenter)) {
            const double free = rect.width() - textWidth(lines[i], points, bold);
            x += (align & Qt::AlignRight) ? free : free / 2;
        }
        p.drawText(QPointF(x * scale, (rect.top() + i * lh + asc) * scale), lines[i]);
    }
}

void LayoutRenderer::drawElement(QPainter &p, double scale, const LayoutElement &el, double top, int page,
                                 int index) const {
    // Both conditions read the parameter values, not the element's own value.
    if (!el.when.isEmpty() && params_.values.value(el.when).isEmpty()) return;
    if (!el.unless.isEmpty() && !params_.values.value(el.unless).isEmpty()) return;
    // A copy is shifted by the band's top so that box, valueRect and line ends are in page
    // coordinates.
    LayoutElement e = el;
    e.y += top;
    e.y2 += top;
    const QRectF box(e.x * scale, e.y * scale, e.w * scale, e.h * scale);
    switch (e.type) {
        case LayoutElement::Type::Line:
            p.drawLine(QPointF(e.x * scale, e.y * scale), QPointF(e.x2 * scale, e.y2 * scale));
            return;
        case LayoutElement::Type::Image: {
            const QString path = params_.values.value(e.param);
            if (path.isEmpty()) return;
            QImageReader reader(path);
            const QImage image = reader.read();
            if (image.isNull()) return;
            // The image is scaled to fit the box, keeping its proportions, and centred. It is read
            // again on each draw; a path that cannot be read draws nothing.
            const QSizeF fitted = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2,
                               fitted.width(), fitted.height()),
                        image);
            return;
        }
        case LayoutElement::Type::Barcode: {
            const QString digits = params_.values.value(e.param);
            if (!digits.isEmpty()) Code128C::draw(p, box, digits);
            return;
        }
        case LayoutElement::Type::List: {
            if (e.border) p.drawRect(box);
            if (!e.caption.isEmpty())
                drawLines(p, scale, {e.caption}, QRectF(e.x + kInset, e.y + 0.3, e.w, 3), kCaptionPoints, false,
                          Qt::AlignLeft);
            for (const auto &[lines, at] : listCells_.value(index))
                drawLines(p, scale, lines, QRectF(at.x(), at.y() + top, e.w, e.h), e.size, e.bold, Qt::AlignLeft);
            return;
        }
        case LayoutElement::Type::Box:
            break;
    }
    if (e.border) p.drawRect(box);
    if (!e.caption.isEmpty())
        drawLines(p, scale, {e.caption}, QRectF(e.x + kInset, e.y + 0.3, e.w - 2 * kInset, 3), kCaptionPoints, false,
                  Qt::AlignLeft);
    const QRectF r = valueRect(e);
    // Only first-page elements carry an index of 0 or more. Every-page elements pass -1 and are
    // refitted on each page, so {pagina} gives the right number there.
    const Fitted f = index >= 0 && firstPageFits_.contains(index)
                         ? firstPageFits_.value(index)
                         : fit(valueOf(el, page), r.width(), r.height(), e.size, e.bold, false);
    drawLines(p, scale, f.lines, r, f.size, e.bold, e.align);
}

void LayoutRenderer::render(QPagedPaintDevice &device) const {
    // prepare always appends at least one page, so an empty plan means it has not run.
    if (pages_.isEmpty()) throw ErroRelatorio(QStringLiteral("relatório não preparado"));
    device.setPageLayout(QPageLayout(QPageSize(QSizeF(layout_.pageWidth, layout_.pageHeight), QPageSize::Millimeter),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter p;
    if (!p.begin(&device)) throw ErroRelatorio(QStringLiteral("o dispositivo de impressão não pôde ser aberto"));
    // At 1200 dpi this gives 47.24 pixels per mm. All layout values are in mm and are multiplied
    // by this scale when drawn.
    const double scale = device.logicalDpiX() / 25.4;  // device pixels per mm
    QPen pen(Qt::black);
    pen.setWidthF(0.2 * scale);
    const LayoutTable &t = layout_.table;
    for (int page = 0; page < pages_.size(); ++page) {
        if (page > 0 && !device.newPage()) throw ErroRelatorio(QStringLiteral("nova página recusada pelo dispositivo"));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        const double bandTop = page == 0 ? layout_.everyPage.firstPageTop : layout_.everyPage.otherPagesTop;
        for (const LayoutElement &e : layout_.everyPage.elements) drawElement(p, scale, e, bandTop, page, -1);
        if (page == 0) {
            for (int i = 0; i < layout_.firstPage.size(); ++i) drawElement(p, scale, layout_.firstPage[i], 0, page, i);
        }
        const Page &plan = pages_[page];
        // The table is drawn on page 0 even with no rows; later pages get one only if they hold
        // rows, so pages with only continued text have no table.
        if (t.present && (page == 0 || plan.rowCount > 0)) {
            const double top = page == 0 ? t.firstTop : t.otherTop;
            // The frame spans the first page's table area unless continued text follows the rows there.
            double bottom = page == 0 && plan.flow.isEmpty() ? t.firstBottom : top + t.headerHeight;
            if (plan.rowCount > 0) {
                const Row &last = rows_[plan.firstRow + plan.rowCount - 1];
                // The frame is extended to the bottom of the page's last row when that row reaches
                // lower.
                bottom = qMax(bottom, last.y + last.height);
            }
            double width = 0;
            for (const LayoutColumn &c : t.columns) width += c.width;
            p.drawRect(QRectF(t.left * scale, top * scale, width * scale, (bottom - top) * scale));
            p.drawLine(QPointF(t.left * scale, (top + t.headerHeight) * scale),
                       QPointF((t.left + width) * scale, (top + t.headerHeight) * scale));
            double x = t.left;
            for (int c = 0; c < t.columns.size(); ++c) {
                const LayoutColumn &column = t.columns[c];
                // Separators are drawn before every column but the first; the outer rect supplies
                // the edges.
                if (c > 0) p.drawLine(QPointF(x * scale, top * scale), QPointF(x * scale, bottom * scale));
                const QRectF headerRect(x + 0.3, top + 0.3, column.width - 0.6, t.headerHeight - 0.6);
                // The header is fitted on every page because its caption may name {pagina} or
                // parameters.
                const Fitted caption =
                    fit(expand(column.caption, page), headerRect.width(), headerRect.height(), t.headerSize, false,
                        false);
                drawLines(p, scale, caption.lines, headerRect, caption.size, false, Qt::AlignHCenter);
                for (int r = plan.firstRow; r < plan.firstRow + plan.rowCount; ++r) {
                    const Row &row = rows_[r];
                    drawLines(p, scale, row.cells[c],
                              QRectF(x + t.padding, row.y + t.padding, column.width - 2 * t.padding, row.height),
                              t.size, false, column.align);
                }
                x += column.width;
            }
        }
        // Continued lines start at the table's left edge when there is a table, and at flowLeft
        // otherwise. The width is flowWidth in both cases.
        const double flowLeft = t.present ? t.left : layout_.flowLeft;
        for (const FlowLine &line : plan.flow) {
            drawLines(p, scale, {line.text}, QRectF(flowLeft, line.y, layout_.flowWidth, rowLineHeight_),
                      kMinimumPoints, line.caption, Qt::AlignLeft);
        }
    }
    if (!p.end()) throw ErroRelatorio(QStringLiteral("falha ao concluir o documento"));
}
