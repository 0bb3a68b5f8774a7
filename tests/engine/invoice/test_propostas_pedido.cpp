// The proposals of a whole order: a reseller's order of 30,00 of freight and four items (00 with a
// discount, 20 with a reduction, 60 and 40), typed freight first or freight last, gives the bases
// worked out by hand below, each item's base holding the freight share its det carries.
#include "engine/invoice/invoice_totals.h"
#include "engine/invoice/propostas_pedido.h"
#include "engine/invoice/rateio_frete.h"
#include "tests/support/test_helpers.h"

#include <QtTest>

namespace {

Decimal D(const char *text) {
    const std::optional<Decimal> value = Decimal::parse(QString::fromLatin1(text));
    if (!value) QVNFE_FAIL_TEST(QStringLiteral("bad amount in the test: %1").arg(QLatin1String(text)));
    return value.value_or(Decimal());
}

QString T(const std::optional<Decimal> &v) { return v ? v->toString(2) : QStringLiteral("(nada)"); }

ItemPedido Item(const char *cst, const char *quantidade, const char *preco, const char *desconto,
                const char *reducao) {
    ItemPedido i;
    i.S_TRIB = QString::fromLatin1(cst);
    i.QUANTIDADE = D(quantidade);
    i.PRC_VENDA = D(preco);
    i.SUBTOTAL = Decimal::product(D(quantidade), D(preco), 2);
    i.VALOR_DESCONTO = D(desconto);
    i.PERC_REDBC = D(reducao);
    i.ALIQUOTA_ICMS = D("18");
    return i;
}

// The clerk's items in the order typed: A 3 × 33,90 = 101,70 less 10,17; B 149,90 reduced by
// 33,33 %; C 27,35 (60); D 19,05 (40).
QList<ItemPedido> Digitados() {
    return {Item("00", "3", "33.90", "10.17", "0"), Item("20", "1", "149.90", "0", "33.33"),
            Item("60", "1", "27.35", "0", "0"), Item("40", "1", "19.05", "0", "0")};
}

// "Adicionar": the new item goes to the top of the list, proposed in the order as it is then, and
// the rows below are proposed again.
struct PedidoDigitado {
    QList<ItemPedido> itens;
    QList<std::optional<Decimal>> fretes;
    Decimal frete;
    QStringList digitados;

    void mudar(const QList<std::optional<Decimal>> &antes, bool recalcular = false) {
        const PedidoReproposto r = ProporNovamente(itens, antes, frete, {}, recalcular);
        itens = r.itens;
        fretes.clear();
        for (const Decimal &f : r.fretes) fretes << f;
        digitados = r.digitados;
    }
    void adicionar(ItemPedido item, bool recalcular = false) {
        // The editor proposes the new item in the order as it will be, the item on top.
        QList<EntradaBases> entradas{EntradaDoItem(item, {})};
        for (const ItemPedido &linha : itens) entradas << EntradaDoItem(linha, {});
        const BasesPropostas propostas = ProporBasesDoPedido(entradas, frete).constFirst();
        item.BASE_ICMS = propostas.baseICMS;
        item.VALOR_ICMS = propostas.valorICMS;
        itens.prepend(item);
        QList<std::optional<Decimal>> antes = fretes;
        antes.prepend(std::nullopt);
        mudar(antes, recalcular);
    }
    void mudarFrete(const Decimal &novo) {
        frete = novo;
        mudar(fretes);
    }
};

}  // namespace

class TestPropostasPedido : public QObject {
    Q_OBJECT

private slots:
    void wholeOrderInBothTypingOrders_data();
    void wholeOrderInBothTypingOrders();
    void typedValuesStay();
    void editorProposesFromItsArithmetic();
};

void TestPropostasPedido::wholeOrderInBothTypingOrders_data() {
    QTest::addColumn<bool>("freteAntes");
    QTest::newRow("freight first") << true;
    QTest::newRow("freight last") << false;
}

void TestPropostasPedido::wholeOrderInBothTypingOrders() {
    QFETCH(bool, freteAntes);
    PedidoDigitado p;
    if (freteAntes) p.mudarFrete(D("30"));
    for (const ItemPedido &item : Digitados()) p.adicionar(item);
    if (!freteAntes) p.mudarFrete(D("30"));
    QVERIFY(p.digitados.isEmpty());

    // The list holds D, C, B, A (the last typed on top); the 30,00 shared by vProd over 298,00:
    // D 30 × 19,05 / 298 = 1,9178 → 1,92; C 30 × 27,35 / 298 = 2,7534 → 2,75;
    // B 30 × 149,90 / 298 = 15,0906 → 15,09; A the rest, 30 − 1,92 − 2,75 − 15,09 = 10,24.
    const QList<ItemPedido> &i = p.itens;
    QCOMPARE(i[3].S_TRIB, QStringLiteral("00"));
    QList<QString> fretes;
    for (const std::optional<Decimal> &f : p.fretes) fretes << T(f);
    QCOMPARE(fretes, (QList<QString>{"1.92", "2.75", "15.09", "10.24"}));
    // The document shares it the same way.
    QList<QString> documento;
    for (const Decimal &f : FretesDasLinhas(i, D("30"))) documento << T(f);
    QCOMPARE(documento, fretes);

    // A: 101,70 − 10,17 + 10,24 = 101,77; 18 % = 18,3186 → 18,32.
    QCOMPARE(T(i[3].BASE_ICMS), QStringLiteral("101.77"));
    QCOMPARE(T(i[3].VALOR_ICMS), QStringLiteral("18.32"));
    // B: (149,90 + 15,09) × (100 − 33,33) % = 164,99 × 0,6667 = 109,9988 → 110,00; 18 % = 19,80.
    QCOMPARE(T(i[2].BASE_ICMS), QStringLiteral("110.00"));
    QCOMPARE(T(i[2].VALOR_ICMS), QStringLiteral("19.80"));
    // 60 and 40 carry no own ICMS.
    QCOMPARE(T(i[1].BASE_ICMS), QStringLiteral("(nada)"));
    QCOMPARE(T(i[0].BASE_ICMS), QStringLiteral("(nada)"));

    // The totals: base 101,77 + 110,00 = 211,77, ICMS 18,32 + 19,80 = 38,12; the note 298,00 − 10,17
    // + 30,00 = 317,83.
    const TotaisNota t = CalculodeImposto(i, {D("30"), std::nullopt, Leiaute::V400});
    QCOMPARE(T(t.BASE_ICMS), QStringLiteral("211.77"));
    QCOMPARE(T(t.VALOR_ICMS), QStringLiteral("38.12"));
    QCOMPARE(T(t.VALOR_TOTALNF), QStringLiteral("317.83"));
}

void TestPropostasPedido::typedValuesStay() {
    PedidoDigitado p;
    p.mudarFrete(D("30"));
    QList<ItemPedido> itens = Digitados();
    p.adicionar(itens[0]);
    // The clerk types A's base over its proposal (101,70 − 10,17 + 30,00 = 121,53).
    QCOMPARE(T(p.itens[0].BASE_ICMS), QStringLiteral("121.53"));
    p.itens[0].BASE_ICMS = D("100");
    p.itens[0].VALOR_ICMS = D("18");
    PedidoDigitado recalculado = p;
    p.adicionar(itens[1]);
    // The base stays his, and its value follows it; the clerk is told which.
    QCOMPARE(T(p.itens[1].BASE_ICMS), QStringLiteral("100.00"));
    QCOMPARE(T(p.itens[1].VALOR_ICMS), QStringLiteral("18.00"));
    QCOMPARE(p.digitados, QStringList{QStringLiteral("Item 2: vBC")});
    // Asked to work it out again, it takes the proposal: 101,70 − 10,17 + 30 × 101,70 / 251,60 = 12,13
    // (the rest after B's 30 × 149,90 / 251,60 = 17,87) → 103,66; 18 % = 18,6588 → 18,66.
    recalculado.adicionar(itens[1], true);
    QCOMPARE(T(recalculado.itens[1].BASE_ICMS), QStringLiteral("103.66"));
    QCOMPARE(T(recalculado.itens[1].VALOR_ICMS), QStringLiteral("18.66"));
}

// The editor's one calculation: a discount rate typed gives its amount, and the proposals are
// worked out from that amount, with the share of the freight the item's det carries beside the row
// already listed (2 × 10,00 − 2,00 + 10,00 of the 20,00 freight: base 28,00, ICMS 5,04; PIS over
// the billed value less that ICMS, 22,96).
void TestPropostasPedido::editorProposesFromItsArithmetic() {
    ValoresItem v;
    v.SituacaoICMS = QStringLiteral("00");
    v.Quantidade = D("2");
    v.Valor_Produto = D("10");
    v.Perc_Desc = D("10");
    v.Aliquota_ICMS = D("18");
    v.SituacaoPIS = QStringLiteral("01");
    v.Aliquota_PIS = D("1.65");
    const QList<ItemPedido> listados{Item("00", "2", "10", "2", "0")};
    const CalculoDoEditor c = CalcularItemDoEditor(CampoItem::Perc_Desc, v, true, listados, D("20"), DestinoPropostas{});
    QCOMPARE(T(v.Valor_Desc), QStringLiteral("2.00"));
    QCOMPARE(T(c.propostas.baseICMS), QStringLiteral("28.00"));
    QCOMPARE(T(c.propostas.valorICMS), QStringLiteral("5.04"));
    QCOMPARE(T(c.propostas.basePIS), QStringLiteral("22.96"));
    QCOMPARE(c.propostas, ProporItemDoEditor(v, listados, D("20"), DestinoPropostas{}));
}

QTEST_APPLESS_MAIN(TestPropostasPedido)
#include "test_propostas_pedido.moc"
