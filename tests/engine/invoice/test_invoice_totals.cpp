// The invoice arithmetic: the item editor's derived values as the user leaves a field, and the
// order's totals from its items, each value what the document's items carry.
#include "engine/invoice/invoice_totals.h"
#include "engine/invoice/item_field_rules.h"

#include <QtTest>

#include <utility>
#include <variant>

using Fields = QMap<QString, QString>;  // field or column name -> value as text
using Items = QList<Fields>;

Q_DECLARE_METATYPE(CampoItem)
Q_DECLARE_METATYPE(MarcasItem)
Q_DECLARE_METATYPE(QList<CampoItemRecusado>)

namespace {

Decimal D(const QString &text) {
    const std::optional<Decimal> value = Decimal::parse(text);
    if (!value) QTest::qFail(qPrintable(QStringLiteral("bad amount in the test: ") + text), __FILE__, __LINE__);
    return value.value_or(Decimal());
}

const QList<std::pair<QString, Decimal ValoresItem::*>> &CamposItem() {
    static const QList<std::pair<QString, Decimal ValoresItem::*>> campos = {
        {"Quantidade", &ValoresItem::Quantidade},         {"Valor_Produto", &ValoresItem::Valor_Produto},
        {"Perc_Desc", &ValoresItem::Perc_Desc},           {"Valor_Desc", &ValoresItem::Valor_Desc},
        {"Valor_unit_com", &ValoresItem::Valor_unit_com}, {"Subtotal", &ValoresItem::Subtotal},
        {"Base_ICMS", &ValoresItem::Base_ICMS},           {"Aliquota_ICMS", &ValoresItem::Aliquota_ICMS},
        {"Valor_ICMS", &ValoresItem::Valor_ICMS},         {"Base_PIS", &ValoresItem::Base_PIS},
        {"Aliquota_PIS", &ValoresItem::Aliquota_PIS},     {"Valor_PIS", &ValoresItem::Valor_PIS},
        {"Base_COFINS", &ValoresItem::Base_COFINS},       {"Aliquota_COFINS", &ValoresItem::Aliquota_COFINS},
        {"Valor_COFINS", &ValoresItem::Valor_COFINS}};
    return campos;
}

ValoresItem Editor(const Fields &fields) {
    ValoresItem v;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        if (it.key() == QLatin1String("SituacaoICMS")) {
            v.SituacaoICMS = it.value();
            continue;
        }
        bool found = false;
        for (const auto &[name, member] : CamposItem()) {
            if (name == it.key()) {
                v.*member = D(it.value());
                found = true;
            }
        }
        if (!found) QTest::qFail(qPrintable(QStringLiteral("no editor field ") + it.key()), __FILE__, __LINE__);
    }
    return v;
}

// An item row with the named columns set from their texts, every other column NULL.
ItemPedido Item(const Fields &columns) {
    ItemPedido item;
    item.IND_TOT.reset();
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        bool found = false;
        for (const auto &column : ItemPedidoColumns().columns()) {
            if (column.name() != it.key()) continue;
            found = true;
            std::visit(
                [&](auto member) {
                    using M = std::remove_cvref_t<decltype(item.*member)>;
                    if constexpr (std::is_same_v<M, QString>) {
                        item.*member = it.value();
                    } else if constexpr (std::is_same_v<M, std::optional<Decimal>>) {
                        item.*member = D(it.value());
                    } else if constexpr (std::is_same_v<M, std::optional<int>>) {
                        item.*member = it.value().toInt();
                    }
                },
                column.memberPointer());
        }
        if (!found) QTest::qFail(qPrintable(QStringLiteral("no item column ") + it.key()), __FILE__, __LINE__);
    }
    return item;
}

QString Text(const TotaisNota &t, const QString &name) {
    const QList<std::pair<QString, Decimal TotaisNota::*>> campos = {
        {"BASE_ICMS", &TotaisNota::BASE_ICMS},
        {"VALOR_ICMS", &TotaisNota::VALOR_ICMS},
        {"VALOR_ICMS_DESONERADO", &TotaisNota::VALOR_ICMS_DESONERADO},
        {"VALOR_FCP", &TotaisNota::VALOR_FCP},
        {"VALOR_FCPST", &TotaisNota::VALOR_FCPST},
        {"VALOR_FCPST_RET", &TotaisNota::VALOR_FCPST_RET},
        {"VALOR_FCP_UFDEST", &TotaisNota::VALOR_FCP_UFDEST},
        {"VALOR_ICMS_UFDEST", &TotaisNota::VALOR_ICMS_UFDEST},
        {"VALOR_ICMS_UFREMET", &TotaisNota::VALOR_ICMS_UFREMET},
        {"BASE_ICMS_SUBST", &TotaisNota::BASE_ICMS_SUBST},
        {"VALOR_ICMS_SUBST", &TotaisNota::VALOR_ICMS_SUBST},
        {"VALOR_PIS", &TotaisNota::VALOR_PIS},
        {"VALOR_COFINS", &TotaisNota::VALOR_COFINS},
        {"BASE_IPI", &TotaisNota::BASE_IPI},
        {"VALOR_IPI", &TotaisNota::VALOR_IPI},
        {"VALOR_TOTAL_II", &TotaisNota::VALOR_TOTAL_II},
        {"DESCONTO", &TotaisNota::DESCONTO},
        {"VALOR_TOTALPRODUTO", &TotaisNota::VALOR_TOTALPRODUTO},
        {"VALOR_TOTAL_OUTROS", &TotaisNota::VALOR_TOTAL_OUTROS},
        {"VTOTTRIB", &TotaisNota::VTOTTRIB},
        {"VALOR_TOTALNF", &TotaisNota::VALOR_TOTALNF}};
    for (const auto &[campo, member] : campos) {
        if (campo == name) return (t.*member).toString(2);
    }
    return name == QLatin1String("error") ? t.error : QStringLiteral("<no total %1>").arg(name);
}

const QStringList kTotais = {"BASE_ICMS",          "VALOR_ICMS",         "VALOR_ICMS_DESONERADO", "BASE_ICMS_SUBST",
                             "VALOR_ICMS_SUBST",   "VALOR_FCP",          "VALOR_FCPST",           "VALOR_FCPST_RET",
                             "VALOR_FCP_UFDEST",   "VALOR_ICMS_UFDEST",  "VALOR_ICMS_UFREMET",    "VALOR_PIS",
                             "VALOR_COFINS",       "BASE_IPI",           "VALOR_IPI",             "VALOR_TOTAL_II",
                             "DESCONTO",           "VALOR_TOTALPRODUTO", "VALOR_TOTAL_OUTROS",    "VTOTTRIB",
                             "VALOR_TOTALNF"};

MarcasItem Marcas(MarcaRotulo subtotal, MarcaRotulo icms = MarcaRotulo::Manter, MarcaRotulo pis = MarcaRotulo::Manter,
                  MarcaRotulo cofins = MarcaRotulo::Manter) {
    return MarcasItem{subtotal, icms, pis, cofins};
}

}  // namespace

class TestInvoiceTotals : public QObject {
    Q_OBJECT

private slots:
    void calculaTotalItem_data() {
        QTest::addColumn<CampoItem>("sender");
        QTest::addColumn<Fields>("before");
        QTest::addColumn<Fields>("after");  // the fields that change
        QTest::addColumn<MarcasItem>("marks");

        using enum MarcaRotulo;
        QTest::newRow("discount percentage gives amount and unit price")
            << CampoItem::Perc_Desc << Fields{{"Quantidade", "2"}, {"Valor_Produto", "10"}, {"Perc_Desc", "10"}}
            << Fields{{"Valor_Desc", "2.00"}, {"Valor_unit_com", "9.00"}, {"Subtotal", "20.00"}} << Marcas(Digitado);
        QTest::newRow("discount amount gives the percentage rounded once")
            << CampoItem::Valor_Desc << Fields{{"Quantidade", "3"}, {"Valor_Produto", "10"}, {"Valor_Desc", "1"}}
            << Fields{{"Perc_Desc", "3.33"}, {"Valor_unit_com", "9.67"}, {"Subtotal", "30.00"}} << Marcas(Digitado);
        QTest::newRow("quantity of three decimals")
            << CampoItem::Quantidade << Fields{{"Quantidade", "0.333"}, {"Valor_Produto", "3"}}
            << Fields{{"Valor_unit_com", "3.00"}, {"Subtotal", "1.00"}} << Marcas(Digitado);
        QTest::newRow("1.500 x 0.35 rounds half up")
            << CampoItem::Outro << Fields{{"Quantidade", "1.5"}, {"Valor_Produto", "0.35"}}
            << Fields{{"Subtotal", "0.53"}} << Marcas(Digitado);
        QTest::newRow("0.005 x 0.99 rounds to nothing")
            << CampoItem::Outro << Fields{{"Quantidade", "0.005"}, {"Valor_Produto", "0.99"}}
            << Fields{{"Subtotal", "0.00"}} << Marcas(Digitado);
        QTest::newRow("unit price changed under a discount, subtotal marked")
            << CampoItem::Valor_Produto
            << Fields{{"Quantidade", "2"},
                      {"Valor_Produto", "12"},
                      {"Perc_Desc", "10"},
                      {"Valor_Desc", "2.40"},
                      {"Subtotal", "20"}}
            << Fields{{"Perc_Desc", "10.00"}, {"Valor_unit_com", "10.80"}, {"Subtotal", "24.00"}} << Marcas(Calculado);
        QTest::newRow("no quantity under a discount: the percentage step is skipped")
            << CampoItem::Valor_Produto
            << Fields{{"Quantidade", "0"}, {"Valor_Produto", "10"}, {"Perc_Desc", "10"}, {"Valor_Desc", "5"}}
            << Fields{{"Valor_unit_com", "9.00"}, {"Subtotal", "0.00"}} << Marcas(Digitado);
        QTest::newRow("discount amount without unit price: the percentage stays")
            << CampoItem::Valor_Desc
            << Fields{{"Quantidade", "2"}, {"Valor_Produto", "0"}, {"Perc_Desc", "5"}, {"Valor_Desc", "1"}}
            << Fields{{"Valor_unit_com", "0.00"}, {"Subtotal", "0.00"}} << Marcas(Digitado);
        QTest::newRow("ICMS value typed gives the rate")
            << CampoItem::Valor_ICMS
            << Fields{{"Quantidade", "1"}, {"Base_ICMS", "100"}, {"Valor_ICMS", "18"}, {"SituacaoICMS", "00"}}
            << Fields{{"Aliquota_ICMS", "18.00"}} << Marcas(Digitado, Digitado);
        QTest::newRow("ICMS value of a 202 item leaves its rate") << CampoItem::Valor_ICMS
                                                                  << Fields{{"Quantidade", "1"},
                                                                            {"Base_ICMS", "100"},
                                                                            {"Aliquota_ICMS", "5"},
                                                                            {"Valor_ICMS", "18"},
                                                                            {"SituacaoICMS", "202"}}
                                                                  << Fields{} << Marcas(Digitado, Digitado);
        QTest::newRow("ICMS rate gives the value, marked computed")
            << CampoItem::Aliquota_ICMS << Fields{{"Base_ICMS", "140.50"}, {"Aliquota_ICMS", "12"}}
            << Fields{{"Valor_ICMS", "16.86"}} << Marcas(Digitado, Calculado);
        QTest::newRow("ICMS value typed without a base: no rate")
            << CampoItem::Valor_ICMS << Fields{{"Aliquota_ICMS", "7"}, {"Valor_ICMS", "18"}} << Fields{}
            << Marcas(Digitado, Digitado);
        QTest::newRow("PIS rate gives the value")
            << CampoItem::Aliquota_PIS << Fields{{"Base_PIS", "99.99"}, {"Aliquota_PIS", "1.65"}}
            << Fields{{"Valor_PIS", "1.65"}} << Marcas(Digitado, Manter, Calculado);
        QTest::newRow("PIS rate of zero marks the value typed")
            << CampoItem::Aliquota_PIS << Fields{{"Base_PIS", "100"}, {"Valor_PIS", "3"}}
            << Fields{{"Valor_PIS", "0.00"}} << Marcas(Digitado, Manter, Digitado);
        QTest::newRow("COFINS value gives the rate")
            << CampoItem::Valor_COFINS << Fields{{"Base_COFINS", "200"}, {"Valor_COFINS", "15.20"}}
            << Fields{{"Aliquota_COFINS", "7.60"}} << Marcas(Digitado, Manter, Manter, Digitado);
        QTest::newRow("COFINS value without a base: the rate stays")
            << CampoItem::Valor_COFINS << Fields{{"Aliquota_COFINS", "3"}, {"Valor_COFINS", "15.20"}} << Fields{}
            << Marcas(Digitado, Manter, Manter, Digitado);
    }

    void calculaTotalItem() {
        QFETCH(CampoItem, sender);
        QFETCH(Fields, before);
        QFETCH(Fields, after);
        QFETCH(MarcasItem, marks);

        ValoresItem expected = Editor(before);
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            for (const auto &[name, member] : CamposItem()) {
                if (name == it.key()) expected.*member = D(it.value());
            }
        }
        ValoresItem item = Editor(before);
        const MarcasItem got = Calcula_TotalItem(sender, item);
        for (const auto &[name, member] : CamposItem()) {
            QVERIFY2((item.*member) == (expected.*member),
                     qPrintable(QStringLiteral("%1: %2, expected %3")
                                    .arg(name, (item.*member).toString(), (expected.*member).toString())));
        }
        QVERIFY(got == marks);
    }

    // A value the user left as it was derives no rate: the rate it was computed from stays, and only
    // the subtotal is computed again.
    // A negative quantity or unit price is refused, naming each; zero and a negative value of any
    // other field are not this rule's (the required fields, the arithmetic).
    void refusedValues_data() {
        QTest::addColumn<Fields>("editor");
        QTest::addColumn<QList<CampoItemRecusado>>("refused");
        const QString reason = QStringLiteral("o valor deve ser maior que zero.");
        QTest::newRow("positive") << Fields{{"Quantidade", "2"}, {"Valor_Produto", "10"}} << QList<CampoItemRecusado>();
        QTest::newRow("zeros") << Fields{{"Quantidade", "0"}, {"Valor_Produto", "0"}} << QList<CampoItemRecusado>();
        QTest::newRow("negative quantity") << Fields{{"Quantidade", "-0.001"}, {"Valor_Produto", "10"}}
                                           << QList<CampoItemRecusado>{{CampoItem::Quantidade, reason}};
        QTest::newRow("negative unit price") << Fields{{"Quantidade", "2"}, {"Valor_Produto", "-0.01"}}
                                             << QList<CampoItemRecusado>{{CampoItem::Valor_Produto, reason}};
        QTest::newRow("both negative") << Fields{{"Quantidade", "-2"}, {"Valor_Produto", "-10"}}
                                       << QList<CampoItemRecusado>{{CampoItem::Quantidade, reason},
                                                                   {CampoItem::Valor_Produto, reason}};
        QTest::newRow("negative discount")
            << Fields{{"Quantidade", "2"}, {"Valor_Produto", "10"}, {"Valor_Desc", "-1"}} << QList<CampoItemRecusado>();
    }
    void refusedValues() {
        QFETCH(Fields, editor);
        QFETCH(QList<CampoItemRecusado>, refused);
        QCOMPARE(CamposRecusadosDoItem(Editor(editor)), refused);
    }

    void valueLeftUnchangedKeepsItsRate_data() {
        QTest::addColumn<CampoItem>("sender");
        QTest::addColumn<Fields>("fields");
        QTest::newRow("ICMS 5,72 of 31,80 at 18 %")
            << CampoItem::Valor_ICMS
            << Fields{{"Quantidade", "1"}, {"Base_ICMS", "31.80"}, {"Aliquota_ICMS", "18"}, {"Valor_ICMS", "5.72"}};
        QTest::newRow("PIS 0,52 of 31,80 at 1,65 %")
            << CampoItem::Valor_PIS
            << Fields{{"Quantidade", "1"}, {"Base_PIS", "31.80"}, {"Aliquota_PIS", "1.65"}, {"Valor_PIS", "0.52"}};
        QTest::newRow("COFINS 2,42 of 31,80 at 7,6 %")
            << CampoItem::Valor_COFINS
            << Fields{
                   {"Quantidade", "1"}, {"Base_COFINS", "31.80"}, {"Aliquota_COFINS", "7.6"}, {"Valor_COFINS", "2.42"}};
        QTest::newRow("discount 2,63 of 37,50 at 7 %") << CampoItem::Valor_Desc
                                                       << Fields{{"Quantidade", "3"},
                                                                 {"Valor_Produto", "12.50"},
                                                                 {"Perc_Desc", "7"},
                                                                 {"Valor_Desc", "2.63"},
                                                                 {"Valor_unit_com", "11.63"}};
    }
    void valueLeftUnchangedKeepsItsRate() {
        QFETCH(CampoItem, sender);
        QFETCH(Fields, fields);
        ValoresItem expected = Editor(fields);
        expected.Subtotal = *Decimal::product(expected.Quantidade, expected.Valor_Produto, 2);
        ValoresItem item = Editor(fields);
        QVERIFY(Calcula_TotalItem(sender, item, false) == Marcas(MarcaRotulo::Digitado));
        QVERIFY(item == expected);
        // Typed, the same value gives its own rate.
        Calcula_TotalItem(sender, item, true);
        QVERIFY(!(item == expected));
    }

    void totals_data() {
        QTest::addColumn<Items>("items");
        QTest::addColumn<Fields>("header");  // VALOR_FRETE, VALOR_SEGURO, LEIAUTE (4.00 unless "3.10")
        QTest::addColumn<int>("removed");    // the row taken out before Resumo; -1: CalculodeImposto
        QTest::addColumn<Fields>("totals");  // the totals that are not zero, and "error"

        const Fields plain = {{"S_TRIB", "00"},     {"SUBTOTAL", "100"},      {"BASE_ICMS", "100"},
                              {"VALOR_ICMS", "18"}, {"CST_IPI", "50"},        {"BASE_IPI", "100"},
                              {"VALOR_IPI", "5"},   {"CST_PIS", "01"},        {"VALOR_PIS", "1.65"},
                              {"CST_COFINS", "01"}, {"VALOR_COFINS", "7.60"}, {"VTOTTRIB", "30"},
                              {"IND_TOT", "1"}};
        const auto with = [](Fields base, const Fields &changes) {
            for (auto it = changes.cbegin(); it != changes.cend(); ++it) base.insert(it.key(), it.value());
            return base;
        };

        QTest::newRow("empty list: zeros, freight and insurance alone")
            << Items{} << Fields{{"VALOR_FRETE", "5"}, {"VALOR_SEGURO", "1.50"}} << -1
            << Fields{{"VALOR_TOTALNF", "6.50"}};
        QTest::newRow("empty list without freight") << Items{} << Fields{} << -1 << Fields{};
        QTest::newRow("taxed item with IPI, PIS and COFINS")
            << Items{plain} << Fields{} << -1 << Fields{{"BASE_ICMS", "100.00"},    {"VALOR_ICMS", "18.00"},
                                                        {"BASE_IPI", "100.00"},     {"VALOR_IPI", "5.00"},
                                                        {"VALOR_PIS", "1.65"},      {"VALOR_COFINS", "7.60"},
                                                        {"VTOTTRIB", "30.00"},      {"VALOR_TOTALPRODUTO", "100.00"},
                                                        {"VALOR_TOTALNF", "105.00"}};
        QTest::newRow("discount on the first, freight; a 202 bottom row adds its ST")
            << Items{{{"S_TRIB", "00"},
                      {"SUBTOTAL", "100"},
                      {"VALOR_DESCONTO", "10"},
                      {"VALOR_ICMS", "10"},
                      {"BASE_ICMS", "90"}},
                     {{"S_TRIB", "202"}, {"SUBTOTAL", "50"}, {"BASE_ICMS", "60"}, {"VALOR_ICMS", "5"}}}
            << Fields{{"VALOR_FRETE", "5"}} << -1
            << Fields{{"BASE_ICMS", "90.00"},       {"VALOR_ICMS", "10.00"},          {"BASE_ICMS_SUBST", "60.00"},
                      {"VALOR_ICMS_SUBST", "5.00"}, {"VALOR_TOTALPRODUTO", "150.00"}, {"DESCONTO", "10.00"},
                      {"VALOR_TOTALNF", "150.00"}};
        QTest::newRow("the same rows with the 202 row on top")
            << Items{{{"S_TRIB", "202"}, {"SUBTOTAL", "50"}, {"BASE_ICMS", "60"}, {"VALOR_ICMS", "5"}},
                     {{"S_TRIB", "00"},
                      {"SUBTOTAL", "100"},
                      {"VALOR_DESCONTO", "10"},
                      {"VALOR_ICMS", "10"},
                      {"BASE_ICMS", "90"}}}
            << Fields{{"VALOR_FRETE", "5"}} << -1
            << Fields{{"BASE_ICMS", "90.00"},       {"VALOR_ICMS", "10.00"},          {"BASE_ICMS_SUBST", "60.00"},
                      {"VALOR_ICMS_SUBST", "5.00"}, {"VALOR_TOTALPRODUTO", "150.00"}, {"DESCONTO", "10.00"},
                      {"VALOR_TOTALNF", "150.00"}};
        QTest::newRow("101 credit is no ICMS of the document")
            << Items{{{"S_TRIB", "101"},
                      {"SUBTOTAL", "150"},
                      {"ALIQUOTA_ICMS", "2.56"},
                      {"VALOR_ICMS", "3.84"},
                      {"BASE_ICMS", "150"}}}
            << Fields{} << -1 << Fields{{"VALOR_TOTALPRODUTO", "150.00"}, {"VALOR_TOTALNF", "150.00"}};
        QTest::newRow("ST of 10 from the columns its group writes")
            << Items{{{"S_TRIB", "10"},
                      {"SUBTOTAL", "100"},
                      {"BASE_ICMS", "100"},
                      {"VALOR_ICMS", "12"},
                      {"VALOR_BCST", "140"},
                      {"VALOR_ICMSST", "13.20"},
                      {"ICMSSN_VBCST", "140"},
                      {"ICMSSN_VICMSST", "13.20"}}}
            << Fields{} << -1
            << Fields{{"BASE_ICMS", "100.00"},       {"VALOR_ICMS", "12.00"},          {"BASE_ICMS_SUBST", "140.00"},
                      {"VALOR_ICMS_SUBST", "13.20"}, {"VALOR_TOTALPRODUTO", "100.00"}, {"VALOR_TOTALNF", "113.20"}};
        QTest::newRow("900 with its own ST columns; 102 and 400 carry nothing")
            << Items{{{"S_TRIB", "900"},
                      {"SUBTOTAL", "100"},
                      {"BASE_ICMS", "100"},
                      {"VALOR_ICMS", "7"},
                      {"ICMSSN_VBCST", "182.60"},
                      {"ICMSSN_VICMSST", "16"}},
                     {{"S_TRIB", "102"}, {"SUBTOTAL", "10"}, {"BASE_ICMS", "10"}, {"VALOR_ICMS", "1"}},
                     {{"S_TRIB", "400"}, {"SUBTOTAL", "10"}, {"BASE_ICMS", "10"}, {"VALOR_ICMS", "1"}}}
            << Fields{} << -1
            << Fields{{"BASE_ICMS", "100.00"},       {"VALOR_ICMS", "7.00"},           {"BASE_ICMS_SUBST", "182.60"},
                      {"VALOR_ICMS_SUBST", "16.00"}, {"VALOR_TOTALPRODUTO", "120.00"}, {"VALOR_TOTALNF", "136.00"}};
        QTest::newRow("non-taxed IPI and PIS/COFINS without a group count nothing")
            << Items{with(plain, {{"CST_IPI", "04"}, {"CST_PIS", "07"}, {"CST_COFINS", "07"}})} << Fields{} << -1
            << Fields{{"BASE_ICMS", "100.00"},
                      {"VALOR_ICMS", "18.00"},
                      {"VTOTTRIB", "30.00"},
                      {"VALOR_TOTALPRODUTO", "100.00"},
                      {"VALOR_TOTALNF", "100.00"}};
        QTest::newRow("PIS 49 and COFINS 99 count, no IPI situation")
            << Items{with(plain, {{"CST_IPI", ""}, {"CST_PIS", "49"}, {"CST_COFINS", "99"}})} << Fields{} << -1
            << Fields{{"BASE_ICMS", "100.00"},    {"VALOR_ICMS", "18.00"}, {"VALOR_PIS", "1.65"},
                      {"VALOR_COFINS", "7.60"},   {"VTOTTRIB", "30.00"},   {"VALOR_TOTALPRODUTO", "100.00"},
                      {"VALOR_TOTALNF", "100.00"}};
        QTest::newRow("import tax, other expenses, freight and insurance enter the total")
            << Items{{{"S_TRIB", "102"},
                      {"SUBTOTAL", "200"},
                      {"VALOR_II", "20"},
                      {"VALOR_OUTROS", "3.50"},
                      {"VALOR_DESCONTO", "4"}}}
            << Fields{{"VALOR_FRETE", "12.345"}, {"VALOR_SEGURO", "2"}} << -1
            << Fields{{"VALOR_TOTAL_II", "20.00"},
                      {"VALOR_TOTAL_OUTROS", "3.50"},
                      {"DESCONTO", "4.00"},
                      {"VALOR_TOTALPRODUTO", "200.00"},
                      {"VALOR_TOTALNF", "233.85"}};
        QTest::newRow("NULL counts 0") << Items{{{"S_TRIB", "00"}},
                                                {{"SUBTOTAL", "7"}},
                                                {{"S_TRIB", "10"}, {"CST_IPI", "50"}, {"CST_PIS", "01"}}}
                                       << Fields{} << -1
                                       << Fields{{"VALOR_TOTALPRODUTO", "7.00"}, {"VALOR_TOTALNF", "7.00"}};
        QTest::newRow("each item as the document writes it, to the cent")
            << Items{{{"S_TRIB", "00"}, {"SUBTOTAL", "0.005"}, {"BASE_ICMS", "0.005"}, {"VALOR_ICMS", "0.0049"}},
                     {{"S_TRIB", "00"}, {"SUBTOTAL", "0.005"}, {"BASE_ICMS", "0.005"}, {"VALOR_ICMS", "0.0049"}}}
            << Fields{} << -1
            << Fields{{"BASE_ICMS", "0.02"}, {"VALOR_TOTALPRODUTO", "0.02"}, {"VALOR_TOTALNF", "0.02"}};
        QTest::newRow("an item out of the total keeps its product value out")
            << Items{{{"SUBTOTAL", "10"}, {"IND_TOT", "0"}, {"VALOR_DESCONTO", "1"}}, {{"SUBTOTAL", "5"}}} << Fields{}
            << -1 << Fields{{"VALOR_TOTALPRODUTO", "5.00"}, {"DESCONTO", "1.00"}, {"VALOR_TOTALNF", "4.00"}};
        QTest::newRow("Resumo after a removal: the whole computation, not unit prices")
            << Items{{{"QUANTIDADE", "5"},
                      {"PRC_VENDA", "10"},
                      {"SUBTOTAL", "50"},
                      {"S_TRIB", "00"},
                      {"BASE_ICMS", "50"},
                      {"VALOR_ICMS", "9"}},
                     {{"QUANTIDADE", "2"},
                      {"PRC_VENDA", "7"},
                      {"SUBTOTAL", "14"},
                      {"S_TRIB", "00"},
                      {"BASE_ICMS", "14"},
                      {"VALOR_ICMS", "2.52"}}}
            << Fields{{"VALOR_FRETE", "1"}} << 0
            << Fields{{"BASE_ICMS", "14.00"},
                      {"VALOR_ICMS", "2.52"},
                      {"VALOR_TOTALPRODUTO", "14.00"},
                      {"VALOR_TOTALNF", "15.00"}};
        QTest::newRow("Resumo after the last row left: zeros and the freight")
            << Items{plain} << Fields{{"VALOR_FRETE", "1"}} << 0 << Fields{{"VALOR_TOTALNF", "1.00"}};

        // Every situation of the normal regime, worked out by hand:
        //   vBC   = 100 (00) + 200 (10) + 80 (20) + 100 (51) = 480; 40 and 60 carry no ICMS of their own
        //   vICMS = 18 + 36 + 14.40 + 12 = 80.40; vICMSDeson = 3.60 (20) + 9 (40) = 12.60
        //   vBCST = 280, vST = 280 × 18 % − 36 = 14.40 (10); vFCPST = 280 × 2 % = 5.60
        //   vFCP = 100 × 2 % = 2 (00); vFCPSTRet = 0.60 (60); the destination state: 2 FCP, 6 ICMS
        //   vProd = 100 + 200 + 100 + 50 + 30 + 100 = 580
        //   vNF 4.00 = 580 − 12.60 + 14.40 + 5.60 + freight 10 = 597.40
        //   vNF 3.10 = 580 − 12.60 + 14.40 + freight 10 = 591.80 (no FCP in that layout)
        const Items normal = {
            {{"S_TRIB", "00"}, {"SUBTOTAL", "100"}, {"BASE_ICMS", "100"}, {"VALOR_ICMS", "18"}, {"PERC_FCP", "2"},
             {"VALOR_FCP", "2"}, {"BASE_ICMS_UFDEST", "100"}, {"VALOR_ICMS_UFDEST", "6"},
             {"VALOR_ICMS_UFREMET", "0"}, {"PERC_FCP_UFDEST", "2"}, {"VALOR_FCP_UFDEST", "2"}},
            {{"S_TRIB", "10"}, {"SUBTOTAL", "200"}, {"BASE_ICMS", "200"}, {"VALOR_ICMS", "36"},
             {"VALOR_BCST", "280"}, {"VALOR_ICMSST", "14.40"}, {"PERC_FCPST", "2"}, {"VALOR_FCPST", "5.60"},
             // an FCP value without its rate: not in the document, not summed
             {"VALOR_FCP", "4"}},
            {{"S_TRIB", "20"}, {"SUBTOTAL", "100"}, {"BASE_ICMS", "80"}, {"VALOR_ICMS", "14.40"},
             {"VALOR_ICMS_DESON", "3.60"}},
            // what the editor left in the ICMS columns of a 40 and a 60 is not written, nor summed
            {{"S_TRIB", "40"}, {"SUBTOTAL", "50"}, {"BASE_ICMS", "50"}, {"VALOR_ICMS", "9"},
             {"VALOR_ICMS_DESON", "9"}},
            {{"S_TRIB", "60"}, {"SUBTOTAL", "30"}, {"BASE_ICMS", "30"}, {"VALOR_ICMS", "5.40"},
             {"VALOR_ICMSST_RET", "5.40"}, {"PERC_FCPST_RET", "2"}, {"VALOR_FCPST_RET", "0.60"}},
            {{"S_TRIB", "51"}, {"SUBTOTAL", "100"}, {"BASE_ICMS", "100"}, {"VALOR_ICMS", "12"},
             {"VALOR_ICMS_DIF", "6"}}};
        const Fields normalTotals = {{"BASE_ICMS", "480.00"},          {"VALOR_ICMS", "80.40"},
                                     {"VALOR_ICMS_DESONERADO", "12.60"}, {"BASE_ICMS_SUBST", "280.00"},
                                     {"VALOR_ICMS_SUBST", "14.40"},    {"VALOR_FCP_UFDEST", "2.00"},
                                     {"VALOR_ICMS_UFDEST", "6.00"},    {"VALOR_TOTALPRODUTO", "580.00"}};
        QTest::newRow("normal regime in 4.00: relief subtracted, FCP of the ST added")
            << normal << Fields{{"VALOR_FRETE", "10"}} << -1
            << with(normalTotals, {{"VALOR_FCP", "2.00"},
                                   {"VALOR_FCPST", "5.60"},
                                   {"VALOR_FCPST_RET", "0.60"},
                                   {"VALOR_TOTALNF", "597.40"}});
        QTest::newRow("the same in 3.10: no FCP but the destination state's")
            << normal << Fields{{"VALOR_FRETE", "10"}, {"LEIAUTE", "3.10"}} << -1
            << with(normalTotals, {{"VALOR_TOTALNF", "591.80"}});
        // indDeduzDeson: the relief of an item marked 0 stays in the 4.00 total (vNF 150 − 9 of the 40
        // marked 1); 3.10 has no indicator and deducts both; an item kept before the choice deducts.
        const Items escolhas = {{{"S_TRIB", "20"}, {"SUBTOTAL", "100"}, {"BASE_ICMS", "80"}, {"VALOR_ICMS", "14.40"},
                                 {"VALOR_ICMS_DESON", "3.60"}, {"IND_DEDUZ_DESON", "0"}},
                                {{"S_TRIB", "40"}, {"SUBTOTAL", "50"}, {"VALOR_ICMS_DESON", "9"},
                                 {"IND_DEDUZ_DESON", "1"}}};
        const Fields escolhasTotais = {{"BASE_ICMS", "80.00"}, {"VALOR_ICMS", "14.40"},
                                       {"VALOR_ICMS_DESONERADO", "12.60"}, {"VALOR_TOTALPRODUTO", "150.00"}};
        QTest::newRow("relief deducted only where the item says so")
            << escolhas << Fields{} << -1 << with(escolhasTotais, {{"VALOR_TOTALNF", "141.00"}});
        QTest::newRow("relief always deducted in 3.10")
            << escolhas << Fields{{"LEIAUTE", "3.10"}} << -1 << with(escolhasTotais, {{"VALOR_TOTALNF", "137.40"}});
        Items antes = escolhas;
        antes[0].remove("IND_DEDUZ_DESON");
        QTest::newRow("an item kept before the choice deducts its relief")
            << antes << Fields{} << -1 << with(escolhasTotais, {{"VALOR_TOTALNF", "137.40"}});
        // Simples Nacional: vBC 10, vICMS 1.80 (900); vBCST = 140 (201) + 70 (203) + 14 (900) = 224,
        // vST = 7.20 + 3.60 + 0.72 = 11.52; vFCPST = 2.80 (201); the 500's FCP has no rate typed;
        // vProd = 280; vNF = 280 + 11.52 + 2.80 = 294.32.
        QTest::newRow("Simples Nacional: 101, 201, 203, 500, 900")
            << Items{{{"S_TRIB", "101"}, {"SUBTOTAL", "100"}, {"ALIQUOTA_ICMS", "2.56"}, {"VALOR_ICMS", "2.56"}},
                     {{"S_TRIB", "201"}, {"SUBTOTAL", "100"}, {"VALOR_BCST", "140"}, {"VALOR_ICMSST", "7.20"},
                      {"PERC_FCPST", "2"}, {"VALOR_FCPST", "2.80"}},
                     {{"S_TRIB", "203"}, {"SUBTOTAL", "50"}, {"BASE_ICMS", "70"}, {"VALOR_ICMS", "3.60"}},
                     {{"S_TRIB", "500"}, {"SUBTOTAL", "20"}, {"PERC_FCPST_RET", "0"}, {"VALOR_FCPST_RET", "0.40"}},
                     {{"S_TRIB", "900"}, {"SUBTOTAL", "10"}, {"BASE_ICMS", "10"}, {"VALOR_ICMS", "1.80"},
                      {"ICMSSN_VBCST", "14"}, {"ICMSSN_VICMSST", "0.72"}}}
            << Fields{} << -1
            << Fields{{"BASE_ICMS", "10.00"},        {"VALOR_ICMS", "1.80"},          {"BASE_ICMS_SUBST", "224.00"},
                      {"VALOR_ICMS_SUBST", "11.52"}, {"VALOR_FCPST", "2.80"},         {"VALOR_TOTALPRODUTO", "280.00"},
                      {"VALOR_TOTALNF", "294.32"}};
        // PIS 1.00 (03) + 0.50 (73), not 5 (07); COFINS 4 (02) + 1 (99), not 9 (04).
        QTest::newRow("PIS and COFINS by quantity, not taxed, other operations")
            << Items{{{"CST_PIS", "03"}, {"VALOR_PIS", "1"}, {"CST_COFINS", "02"}, {"VALOR_COFINS", "4"}},
                     {{"CST_PIS", "07"}, {"VALOR_PIS", "5"}, {"CST_COFINS", "04"}, {"VALOR_COFINS", "9"}},
                     {{"CST_PIS", "73"}, {"VALOR_PIS", "0.50"}, {"CST_COFINS", "99"}, {"VALOR_COFINS", "1"}}}
            << Fields{} << -1 << Fields{{"VALOR_PIS", "1.50"}, {"VALOR_COFINS", "5.00"}};
        QTest::newRow("sums that do not fit: an error and no value")
            << Items{{{"SUBTOTAL", "90000000000000"}}, {{"SUBTOTAL", "90000000000000"}}} << Fields{} << -1
            << Fields{{"error", "Os valores dos itens são grandes demais para os totais da nota."}};
    }

    void totals() {
        QFETCH(Items, items);
        QFETCH(Fields, header);
        QFETCH(int, removed);
        QFETCH(Fields, totals);

        QList<ItemPedido> rows;
        for (const Fields &columns : items) rows.append(Item(columns));
        CabecalhoTotais cabecalho{std::nullopt, std::nullopt, *LeiauteDaVersao(header.value("LEIAUTE", QStringLiteral("4.00")))};
        if (header.contains("VALOR_FRETE")) cabecalho.VALOR_FRETE = D(header.value("VALOR_FRETE"));
        if (header.contains("VALOR_SEGURO")) cabecalho.VALOR_SEGURO = D(header.value("VALOR_SEGURO"));

        TotaisNota got;
        if (removed >= 0) {
            rows.removeAt(removed);
            got = Resumo(rows, cabecalho);
        } else {
            got = CalculodeImposto(rows, cabecalho);
        }
        for (const QString &name : kTotais) {
            QCOMPARE(Text(got, name) + " " + name, totals.value(name, QStringLiteral("0.00")) + " " + name);
        }
        QCOMPARE(got.error, totals.value("error"));
    }
};

QTEST_GUILESS_MAIN(TestInvoiceTotals)
#include "test_invoice_totals.moc"
