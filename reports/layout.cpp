#include "reports/layout.h"

#include "reports/erro_relatorio.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

Qt::Alignment alignment(const QString &text) {
    if (text == QLatin1String("center")) return Qt::AlignHCenter;
    if (text == QLatin1String("right")) return Qt::AlignRight;
    return Qt::AlignLeft;
}

LayoutElement element(const QJsonObject &o) {
    LayoutElement e;
    const QString type = o.value(QLatin1String("type")).toString();
    if (type == QLatin1String("box") || type == QLatin1String("text")) {
        e.type = LayoutElement::Type::Box;
        e.border = type == QLatin1String("box") && o.value(QLatin1String("border")).toBool(true);
    } else if (type == QLatin1String("line")) {
        e.type = LayoutElement::Type::Line;
    } else if (type == QLatin1String("image")) {
        e.type = LayoutElement::Type::Image;
    } else if (type == QLatin1String("barcode")) {
        e.type = LayoutElement::Type::Barcode;
    } else if (type == QLatin1String("list")) {
        e.type = LayoutElement::Type::List;
    } else {
        throw ErroRelatorio(QStringLiteral("elemento de tipo desconhecido \"%1\"").arg(type));
    }
    e.x = o.value(QLatin1String("x")).toDouble(o.value(QLatin1String("x1")).toDouble());
    e.y = o.value(QLatin1String("y")).toDouble(o.value(QLatin1String("y1")).toDouble());
    e.w = o.value(QLatin1String("w")).toDouble();
    e.h = o.value(QLatin1String("h")).toDouble();
    e.x2 = o.value(QLatin1String("x2")).toDouble();
    e.y2 = o.value(QLatin1String("y2")).toDouble();
    e.caption = o.value(QLatin1String("caption")).toString();
    e.param = o.value(QLatin1String("param")).toString();
    e.text = o.value(QLatin1String("text")).toString();
    e.records = o.value(QLatin1String("records")).toString();
    e.field = o.value(QLatin1String("field")).toString();
    e.columns = qMax(1, o.value(QLatin1String("columns")).toInt(1));
    e.size = o.value(QLatin1String("size")).toDouble(8);
    e.bold = o.value(QLatin1String("bold")).toBool(false);
    e.continues = o.value(QLatin1String("overflow")).toString() == QLatin1String("continue");
    e.when = o.value(QLatin1String("when")).toString();
    e.unless = o.value(QLatin1String("unless")).toString();
    e.align = alignment(o.value(QLatin1String("align")).toString());
    if (e.type != LayoutElement::Type::Line && (e.w <= 0 || e.h <= 0))
        throw ErroRelatorio(QStringLiteral("elemento \"%1\" sem largura ou altura").arg(e.caption + e.param + e.text));
    return e;
}

QList<LayoutElement> elements(const QJsonValue &value) {
    QList<LayoutElement> out;
    for (const QJsonValue &item : value.toArray()) out.append(element(item.toObject()));
    return out;
}

}  // namespace

Layout Layout::load(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) throw ErroRelatorio(file.errorString());
    try {
        return parse(file.readAll());
    } catch (const ErroRelatorio &e) {
        throw ErroRelatorio(fileName + QStringLiteral(": ") + e.message());
    }
}

Layout Layout::parse(const QByteArray &json) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw ErroRelatorio(
            QStringLiteral("JSON inválido na posição %1: %2").arg(parseError.offset).arg(parseError.errorString()));
    if (!document.isObject()) throw ErroRelatorio(QStringLiteral("o layout não é um objeto JSON"));
    const QJsonObject root = document.object();
    Layout layout;
    layout.name = root.value(QLatin1String("name")).toString();
    const QJsonObject page = root.value(QLatin1String("page")).toObject();
    layout.pageWidth = page.value(QLatin1String("width")).toDouble(210);
    layout.pageHeight = page.value(QLatin1String("height")).toDouble(297);
    layout.fontFamily = root.value(QLatin1String("font")).toString(QStringLiteral("DejaVu Sans"));
    const QJsonObject every = root.value(QLatin1String("everyPage")).toObject();
    layout.everyPage.firstPageTop = every.value(QLatin1String("firstPageTop")).toDouble();
    layout.everyPage.otherPagesTop = every.value(QLatin1String("otherPagesTop")).toDouble();
    layout.everyPage.elements = elements(every.value(QLatin1String("elements")));
    layout.firstPage = elements(root.value(QLatin1String("firstPage")));
    const QJsonObject flow = root.value(QLatin1String("flow")).toObject();
    layout.flowTop = flow.value(QLatin1String("top")).toDouble();
    layout.flowBottom = flow.value(QLatin1String("bottom")).toDouble(layout.pageHeight - 5);
    layout.flowLeft = flow.value(QLatin1String("left")).toDouble(5);
    layout.flowWidth = flow.value(QLatin1String("width")).toDouble(layout.pageWidth - 10);

    if (root.contains(QLatin1String("itemTable"))) {
        const QJsonObject t = root.value(QLatin1String("itemTable")).toObject();
        LayoutTable &table = layout.table;
        table.present = true;
        table.left = t.value(QLatin1String("left")).toDouble(5);
        table.firstTop = t.value(QLatin1String("firstPageTop")).toDouble();
        table.firstBottom = t.value(QLatin1String("firstPageBottom")).toDouble();
        table.otherTop = t.value(QLatin1String("otherPagesTop")).toDouble();
        table.otherBottom = t.value(QLatin1String("otherPagesBottom")).toDouble();
        table.headerHeight = t.value(QLatin1String("headerHeight")).toDouble(6);
        table.size = qMax(6.0, t.value(QLatin1String("size")).toDouble(6));
        table.headerSize = t.value(QLatin1String("headerSize")).toDouble(5);
        table.padding = t.value(QLatin1String("padding")).toDouble(0.5);
        for (const QJsonValue &c : t.value(QLatin1String("columns")).toArray()) {
            const QJsonObject o = c.toObject();
            LayoutColumn column;
            column.caption = o.value(QLatin1String("caption")).toString();
            column.field = o.value(QLatin1String("field")).toString();
            column.width = o.value(QLatin1String("width")).toDouble();
            column.align = alignment(o.value(QLatin1String("align")).toString());
            if (column.width <= 0) throw ErroRelatorio(QStringLiteral("coluna \"%1\" sem largura").arg(column.caption));
            table.columns.append(column);
        }
        if (table.columns.isEmpty() || table.firstBottom <= table.firstTop + table.headerHeight ||
            table.otherBottom <= table.otherTop + table.headerHeight)
            throw ErroRelatorio(QStringLiteral("tabela de itens sem colunas ou sem espaço para linhas"));
    }
    return layout;
}
