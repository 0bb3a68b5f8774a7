// Two invoices entered and saved through the main window (a Simples Nacional issuer with 101, 102,
// 202 with ST and 900; a normal-regime issuer with 00, 10 with ST, IPI, PIS and COFINS and an
// imported item with its declaration and two additions; discounts, other expenses and freight),
// then generated: each document valid against the schema, every ICMSTot value the sum of what its
// items carry, and all of them the values the totals page shows.
#include "engine/database/importacao_records.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/orders/importacao_do_pedido.h"
#include "tests/engine/generation/generation_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_helpers.h"
#include "tests/support/window_forms.h"
#include "tests/support/window_test.h"
#include "tests/ui/items_page_driver.h"

#include <QFile>
#include <QtTest>

#include <memory>

using testsupport::GenerationFixture;
using testsupport::ItemTyped;

namespace {

// Builds an item on CFOP 5102 under the given ICMS situation, with PIS and COFINS 99 over zero
// bases and rates, so that only the helpers below add taxes; quantity and price are the text the
// clerk would type, with a decimal comma.
ItemTyped Item(const char *produto, const char *icms, const char *quantidade, const char *preco) {
    ItemTyped i;
    i.produto = QLatin1String(produto);
    i.cfop = QStringLiteral("5102");
    i.icms = QLatin1String(icms);
    i.quantidade = QLatin1String(quantidade);
    i.preco = QLatin1String(preco);
    i.pis = i.cofins = QStringLiteral("99");
    i.basePis = i.aliqPis = i.baseCofins = i.aliqCofins = QStringLiteral("0");
    return i;
}

// ICMS over `base` at `aliq`.
void Icms(ItemTyped &i, const char *base, const char *aliq) {
    i.baseIcms = QLatin1String(base);
    i.aliqIcms = QLatin1String(aliq);
}

// ICMS ST by margin (modalidade 4, 40 %) at 18 %, over `base`, of `valor`.
void IcmsSt(ItemTyped &i, const char *base, const char *valor) {
    // The modality set here is what the generated modBCST is later expected to read back, as "4".
    i.modalidadeST = 4;
    i.margemST = QStringLiteral("40,00");
    i.baseST = QLatin1String(base);
    i.aliqST = QStringLiteral("18,00");
    i.valorST = QLatin1String(valor);
}

// IPI 50 (enquadramento 999) over `base` at `aliq`, of `valor`.
void Ipi50(ItemTyped &i, const char *base, const char *aliq, const char *valor) {
    i.ipi = QStringLiteral("50");
    i.cEnq = QStringLiteral("999");
    i.baseIpi = QLatin1String(base);
    i.aliqIpi = QLatin1String(aliq);
    i.valorIpi = QLatin1String(valor);
}

// PIS and COFINS 01 over `base`, at 1,65 % and 7,60 %.
void PisCofins01(ItemTyped &i, const char *base) {
    // Overwrites the 99 that Item set, so it must be called after Item; only the base varies
    // between calls, while the rates stay fixed.
    i.pis = i.cofins = QStringLiteral("01");
    i.basePis = i.baseCofins = QLatin1String(base);
    i.aliqPis = QStringLiteral("1,65");
    i.aliqCofins = QStringLiteral("7,60");
}

// The sum over the items of the element at `pattern` under each det.
Decimal Sum(const QMap<QString, QString> &elements, const QString &pattern) {
    // The whole path is built as a regular expression: det matches with or without an index such
    // as det[2], so each det's element is summed however the items are numbered. For example,
    // Sum(e, "prod/vProd") looks for det(\[\d+\])?/prod/vProd.
    return GenerationFixture::Sum(elements, QStringLiteral("det(\\[\\d+\\])?/") + pattern);
}

}  // namespace

// Drives the main window over the generation fixture. Issuers, parties and products are inserted
// once, the window is rebuilt before each test, and each test enters, saves, then generates and
// checks its own order.
class TestItemsEndToEnd : public testsupport::WindowTest<testsupport::OverFixture<GenerationFixture>> {
    Q_OBJECT

    int simples_ = 0, normal_ = 0;

    // Inserts an issuer whose regime is `crt` and returns the key of its new row. Both issuers get
    // the same registry data and differ only in name and CRT.
    int issuer(const QString &name, int crt) {
        return fixture_.Insert(QStringLiteral("SINTEGRA_INFO"),
                               {{QStringLiteral("NOME_CONTRIBUINTE"), name},
                                {QStringLiteral("NOME_FANTASIA"), name},
                                {QStringLiteral("CGC"), QStringLiteral("11222333000181")},
                                {QStringLiteral("INSC_EST"), QStringLiteral("123456789")},
                                {QStringLiteral("LOGRADOURO"), QStringLiteral("Rua da Indústria")},
                                {QStringLiteral("NRO"), QStringLiteral("10")},
                                {QStringLiteral("BAIRRO"), QStringLiteral("Centro")},
                                {QStringLiteral("CEP"), QStringLiteral("01010000")},
                                {QStringLiteral("PAIS"), QStringLiteral("Brasil")},
                                {QStringLiteral("UF"), QStringLiteral("SP")},
                                {QStringLiteral("MUNICIPIO"), QStringLiteral("São Paulo")},
                                {QStringLiteral("COD_PAIS"), 1058},
                                {QStringLiteral("COD_UF"), 35},
                                {QStringLiteral("COD_MUNICIPIO"), 3550308},
                                {QStringLiteral("CRT"), crt},
                                {QStringLiteral("SERIE_NF"), QStringLiteral("1")},
                                {QStringLiteral("MODELO_NF"), QStringLiteral("55")},
                                {QStringLiteral("EMAIL"), QStringLiteral("nfe@industria.com.br")},
                                {QStringLiteral("PATH_ARQUIVOS"), fixture_.Home() + QStringLiteral("/emitente")},
                                {QStringLiteral("NUM_PROX_NF"), 1}},
                               QStringLiteral("COD_SINTEGRA_INFO"));
    }
    // Inserts a party of the given TIPO; initTestCase adds one "C" and one "T". The key Insert
    // returns is not kept.
    void cadastro(const QString &name, const QString &tipo, const QString &document) {
        fixture_.Insert(QStringLiteral("CADASTRO"),
                        {{QStringLiteral("NOME"), name},
                         {QStringLiteral("ENDERECO"), QStringLiteral("Rua do Cliente")},
                         {QStringLiteral("NRO"), QStringLiteral("77")},
                         {QStringLiteral("BAIRRO"), QStringLiteral("Bairro Novo")},
                         {QStringLiteral("CEP"), QStringLiteral("20000000")},
                         {QStringLiteral("CIDADE"), QStringLiteral("Rio de Janeiro")},
                         {QStringLiteral("UF"), QStringLiteral("RJ")},
                         {QStringLiteral("PAIS"), QStringLiteral("Brasil")},
                         {QStringLiteral("COD_PAIS"), 1058},
                         {QStringLiteral("COD_UF"), 33},
                         {QStringLiteral("COD_CIDADE"), 3304557},
                         {QStringLiteral("CGCCPF"), document},
                         {QStringLiteral("INSCEST"), QStringLiteral("ISENTO")},
                         {QStringLiteral("FONE"), QStringLiteral("2122223333")},
                         {QStringLiteral("EMAIL"), QStringLiteral("compras@cliente.com.br")},
                         {QStringLiteral("INDIE_CLIENTE"), 9},
                         {QStringLiteral("TIPO"), tipo}},
                        QStringLiteral("CODCLI"));
    }

    // Enters and saves one invoice; its key, or 0.
    int enter(const QString &emitente, const QList<ItemTyped> &items, const char *frete) {
        testsupport::InvoiceDriver d(*form_);
        // Each driver step returns false when the window refuses it, and the test then gets 0
        // rather than saving a half-entered order.
        if (!d.newInvoice(emitente, QStringLiteral("cliente"), QStringLiteral("transp"))) return 0;
        for (const ItemTyped &item : items) {
            if (!d.addItem(item)) {
                // The questions the window asked are logged, so a failed run shows the message
                // that refused the item.
                qWarning() << "item not added:" << item.produto << fixture_.Questions().texts();
                return 0;
            }
        }
        // The freight field sits on this page.
        ui()->sPageControl5->setCurrentIndex(1);
        // The freight typed after the items: what the editor proposed takes each item's share, the
        // values the clerk typed stay his.
        fixture_.Questions().answerYesNo(false);
        fixture_.Questions().answerYesNo(false);
        d.w(QStringLiteral("sCurrencyEdit29"))->setText(QLatin1String(frete));
        // The screenshot names carry the issuer, so the two tests do not overwrite each other's
        // images.
        testsupport::SaveScreenshot(form_.get(), QStringLiteral("items_end_to_end_%1_totals").arg(emitente));
        // Back to the list page for the second screenshot and for the save.
        ui()->sPageControl5->setCurrentIndex(0);
        testsupport::SaveScreenshot(form_.get(), QStringLiteral("items_end_to_end_%1_list").arg(emitente));
        form_->btnSalvarClick();
        // The window reaches Browse only when the save went through; any other mode means a check
        // refused the order, and the logged questions say why.
        if (modeName(form_->mode()) != QLatin1String("Browse")) {
            qWarning() << "not saved:" << fixture_.Questions().texts();
            return 0;
        }
        return form_->CodPedidoAtual;
    }

    // The document of `order`, with what the totals page shows for the order; its elements.
    QMap<QString, QString> check(int order) {
        // Shows the order first so that the totals page holds this order's values. It then
        // generates the document and compares three sources for each total: ICMSTot, the sum over
        // det, and the page field.
        testsupport::InvoiceDriver d(*form_);
        form_->orders().refreshList(order);
        form_->orders().MostrarNotas();
        // Without this check, the page could show another order's totals and every comparison
        // below would be against the wrong order.
        if (form_->orders().SqlPesqPedidos.COD_PEDIDOS != order) QVNFE_FAIL_TEST(QStringLiteral("order not shown"));
        const ResultadoGeracao r = fixture_.Generate(order);
        QString problem;
        const QByteArray xml = fixture_.ValidDocument(r, &problem);
        // An empty document means generation or schema validation failed, and `problem` holds the
        // reason; no elements are returned.
        if (xml.isEmpty()) {
            QVNFE_FAIL_TEST(problem);
            return {};
        }
        // Maps each element's path to its text; repeated elements carry an index, as in adi[2].
        const auto e = GenerationFixture::Elements(xml);
        auto total = [&](const char *name) {
            // A missing or unparseable total counts as zero, so a total absent from ICMSTot
            // matches items that carry none of it.
            return Decimal::parse(e.value(QStringLiteral("total/ICMSTot/") + QLatin1String(name))).value_or(Decimal());
        };
        // [^/]+ stands for the ICMS group's name, which changes with the situation, as in
        // ICMSSN202 or ICMS10.
        const QString icms = QStringLiteral("imposto/ICMS/[^/]+/");
        // One row per ICMSTot tag: the sum its items give and the totals-page field that shows it.
        struct Row {
            const char *tag;
            Decimal items;
            const char *field;
        };
        // vFrete has no per-item sum in this list: its expected value is the page's own freight
        // field, so that row only compares ICMSTot with the page.
        const QList<Row> rows = {
            {"vBC", Sum(e, icms + QStringLiteral("vBC")), "sCurrencyEdit20"},
            {"vICMS", Sum(e, icms + QStringLiteral("vICMS")), "sCurrencyEdit18"},
            {"vBCST", Sum(e, icms + QStringLiteral("vBCST")), "sCurrencyEdit24"},
            {"vST", Sum(e, icms + QStringLiteral("vICMSST")), "sCurrencyEdit19"},
            {"vProd", Sum(e, QStringLiteral("prod/vProd")), "sCurrencyEdit11"},
            {"vDesc", Sum(e, QStringLiteral("prod/vDesc")), "sCurrencyEdit8"},
            {"vOutro", Sum(e, QStringLiteral("prod/vOutro")), "sCurrencyEdit38"},
            {"vII", Sum(e, QStringLiteral("imposto/II/vII")), "sCurrencyEdit7"},
            {"vIPI", Sum(e, QStringLiteral("imposto/IPI/IPITrib/vIPI")), "sCurrencyEdit28"},
            {"vPIS", Sum(e, QStringLiteral("imposto/PIS/[^/]+/vPIS")), "sCurrencyEdit5"},
            {"vCOFINS", Sum(e, QStringLiteral("imposto/COFINS/[^/]+/vCOFINS")), "sCurrencyEdit6"},
            {"vTotTrib", Sum(e, QStringLiteral("imposto/vTotTrib")), "sCurrencyEdit23"},
            {"vFrete", d.amount("sCurrencyEdit29"), "sCurrencyEdit29"},
        };
        for (const Row &row : rows) {
            // A mismatch with either the items or the page fails with all three values in the
            // message.
            if (total(row.tag) != row.items || total(row.tag) != d.amount(row.field)) {
                QVNFE_FAIL_TEST(QStringLiteral("%1: %2 in ICMSTot, %3 in the items, %4 on the page")
                                    .arg(QLatin1String(row.tag), total(row.tag).toString(), row.items.toString(),
                                         d.amount(row.field).toString()));
            }
        }
        // vNF by the sum rule. vSeg has no row above and no insurance is typed, so it counts as
        // zero. For example, regimeNormal gives 400,00 − 5,00 + 7,20 + 20,00 + 3,00 + 20,00 +
        // 21,00 = 466,20.
        const Decimal vNF = total("vProd") - total("vDesc") + total("vST") + total("vFrete") + total("vSeg") +
                            total("vOutro") + total("vII") + total("vIPI");
        // The page's own total field must give the same value.
        if (total("vNF") != vNF || d.amount("sCurrencyEdit12") != vNF) {
            QVNFE_FAIL_TEST(QStringLiteral("vNF %1, by the rule %2").arg(total("vNF").toString(), vNF.toString()));
        }
        // The elements are returned for the situation-specific checks each test makes.
        return e;
    }
    // The value of the first element whose path ends with `suffix`.
    static QString ending(const QMap<QString, QString> &e, const QString &suffix) {
        // QMap iterates in key order, so "first" means the smallest matching path; with one item
        // of each group, it is the only match.
        for (auto it = e.cbegin(); it != e.cend(); ++it) {
            if (it.key().endsWith(suffix)) return it.value();
        }
        return {};
    }

private slots:
    // Runs once for the class: two issuers that differ only in regime (CRT 1 and 3), the customer,
    // the carrier, and five products numbered R-1 to R-5 in the order listed.
    void initTestCase() {
        QVERIFY_OK(fixture_.SetUp(&error_));
        simples_ = issuer(QStringLiteral("SIMPLES INDÚSTRIA"), 1);
        normal_ = issuer(QStringLiteral("NORMAL INDÚSTRIA"), 3);
        cadastro(QStringLiteral("Cliente Carioca"), QStringLiteral("C"), QStringLiteral("12345678909"));
        cadastro(QStringLiteral("Transportes Rápidos"), QStringLiteral("T"), QStringLiteral("11222333000181"));
        int n = 0;
        for (const char *nome : {"Parafuso", "Porca", "Arruela", "Bucha", "Rebite"}) {
            fixture_.Insert(QStringLiteral("PRODUTOS"),
                            {{QStringLiteral("REFERENCIA"), QStringLiteral("R-%1").arg(++n)},
                             {QStringLiteral("NOME"), QLatin1String(nome)},
                             {QStringLiteral("EAN"), QStringLiteral("7891234567895")},
                             {QStringLiteral("NCM"), QStringLiteral("73181500")},
                             {QStringLiteral("APR_UND"), QStringLiteral("UN")},
                             {QStringLiteral("PRC_VENDA"), QVariant::fromValue(testsupport::amount("9.9"))}},
                            QStringLiteral("COD_PRODUTOS"));
        }
    }
    // QTRY_VERIFY waits until the window's first activation has run, before the driver types into
    // it.
    void init() {
        fixture_.Reset();
        makeWindow();
        form_->resize(1280, 860);
        form_->show();
        QTRY_VERIFY(form_->firstActivationDone());
    }
    void cleanup() {
        // The window is destroyed before the problems are read, so anything it asks while closing
        // is counted too.
        form_.reset();
        const QStringList problems = fixture_.Questions().problems();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void simplesNacional() {
        ItemTyped credito = Item("parafuso", "101", "2", "50,00");
        credito.percDesc = QStringLiteral("10,00");
        // The credit over the operation, 2 × 50,00 less 10 % with its share of the freight typed
        // last (15,00 × 100,00 / 180,00 after the others' 1,67, 2,50 and 2,50: 8,33): 98,33 × 2 %
        // = 1,9666 → 1,97.
        credito.percCredSN = QStringLiteral("2,00");
        credito.totTrib = QStringLiteral("5,00");
        // 102 carries no ICMS of its own; its 5,00 of other expenses is the vOutro that ICMSTot
        // must sum.
        ItemTyped semCredito = Item("porca", "102", "1", "30,00");
        semCredito.outros = QStringLiteral("5,00");
        // 3 × 10,00 = 30,00, and with the 40 % margin the ST base is 42,00; 18 % of 42,00 = 7,56.
        ItemTyped st = Item("arruela", "202", "3", "10,00");
        IcmsSt(st, "42,00", "7,56");
        ItemTyped outros = Item("bucha", "900", "1", "20,00");
        // 20,00 less 2,00 leaves 18,00, the base typed for 900.
        outros.valorDesc = QStringLiteral("2,00");
        Icms(outros, "18,00", "12,00");
        const int order = enter(QStringLiteral("simples"), {credito, semCredito, st, outros}, "15,00");
        QVERIFY(order > 0);
        // Four items stored, one row each, before any document is generated.
        QCOMPARE(fixture_
                     .Value(QStringLiteral("PEDIDOS_ITENS"), QStringLiteral("COD_PEDIDOS"), order,
                            QStringLiteral("count(*)"))
                     .toInt(),
                 4);
        const auto e = check(order);
        QCOMPARE(ending(e, QStringLiteral("ICMSSN101/vCredICMSSN")), QStringLiteral("1.97"));
        QCOMPARE(ending(e, QStringLiteral("ICMSSN202/modBCST")), QStringLiteral("4"));
        QCOMPARE(ending(e, QStringLiteral("ICMSSN202/vICMSST")), QStringLiteral("7.56"));
        // 900's base typed as proposed, 18,00, takes its freight share, 15,00 × 20,00 / 180,00 =
        // 1,67: 19,67 × 12 % = 2,3604 → 2,36.
        QCOMPARE(ending(e, QStringLiteral("ICMSSN900/vICMS")), QStringLiteral("2.36"));
        testsupport::InvoiceDriver d(*form_);
        QCOMPARE(d.amount("sCurrencyEdit19"), testsupport::amount("7.56"));  // the 202 ST
        QCOMPARE(d.amount("sCurrencyEdit18"), testsupport::amount("2.36"));  // 900 only, not the 101 credit
        // vProd 180,00 − vDesc 12,00 (10,00 + 2,00) + ST 7,56 + other expenses 5,00 + freight
        // 15,00 = 195,56.
        QCOMPARE(d.amount("sCurrencyEdit12"), testsupport::amount("195.56"));
    }

    void regimeNormal() {
        // 4 × 25,00 = 100,00 less 5 % gives 95,00, the base of its ICMS, IPI, PIS and COFINS; IPI
        // at 10 % of 95,00 = 9,50.
        ItemTyped tributado = Item("parafuso", "00", "4", "25,00");
        tributado.percDesc = QStringLiteral("5,00");
        Icms(tributado, "95,00", "18,00");
        Ipi50(tributado, "95,00", "10,00", "9,50");
        PisCofins01(tributado, "95,00");
        // Own ICMS at 18 % of 100,00 = 18,00; the ST at 18 % of the 140,00 base is 25,20, less the
        // own 18,00, which gives 7,20.
        ItemTyped st = Item("porca", "10", "2", "50,00");
        Icms(st, "100,00", "18,00");
        IcmsSt(st, "140,00", "7,20");
        st.outros = QStringLiteral("3,00");
        PisCofins01(st, "100,00");
        // 10 × 20,00 = 200,00. The IPI base typed, 220,00, is that plus the 20,00 of II, and 5 %
        // of it is 11,00.
        ItemTyped importado = Item("rebite", "00", "10", "20,00");
        importado.origem = 1;
        Icms(importado, "200,00", "18,00");
        Ipi50(importado, "220,00", "5,00", "11,00");
        PisCofins01(importado, "200,00");
        importado.baseII = QStringLiteral("200,00");
        importado.valorII = QStringLiteral("20,00");
        importado.despAdu = QStringLiteral("5,00");
        importado.iof = QStringLiteral("2,00");
        // The 20,00 of freight is shared by vProd over the order's 400,00.
        const int order = enter(QStringLiteral("normal"), {tributado, st, importado}, "20,00");
        QVERIFY(order > 0);

        // The imported item's declaration with two additions, on its stored row.
        QList<ItemPedido> stored;
        QVERIFY_RUNS(MostrarItensPedidos(fixture_.Dm(), order, stored));
        QCOMPARE(stored.size(), 3);
        const ItemPedido &rebite = stored.first();  // added last: on top
        QCOMPARE(rebite.PRODUTO, QStringLiteral("Rebite"));
        // The declaration ties to the order, to the rebite's row and to its product.
        // IncluirImportacao fills di.COD_IMPORTACAO, which the additions below take.
        ImportacaoNFe di;
        di.COD_PEDIDOS = order;
        di.COD_PEDIDOS_ITENS = rebite.COD_PEDIDOS_ITENS;
        di.COD_PRODUTOS = rebite.COD_PRODUTOS;
        di.NUMERO = QStringLiteral("1620001234");
        di.DATA = QDate(2015, 11, 20);
        di.COD_EXPORTADOR = QStringLiteral("EXP-01");
        di.VALOR_AFRMM = testsupport::amount("12.5");
        di.COD_TIPO_IMPORTACAO = 1;
        di.COD_TRANSPORTE = 1;
        di.LOCAL_ADUANEIRO = QStringLiteral("Porto de Santos");
        di.UF_ADUANEIRO = QStringLiteral("SP");
        di.DATA_ADUANEIRO = QDate(2015, 11, 25);
        QVERIFY_RUNS(IncluirImportacao(fixture_.Dm(), di));
        // Two additions, so the document must carry adi[2].
        for (const char *numero : {"1", "2"}) {
            AdicaoImportacao adicao;
            adicao.COD_IMPORTACAO = di.COD_IMPORTACAO;
            adicao.NUMERO = QLatin1String(numero);
            adicao.COD_FABRICANTE = QStringLiteral("FAB-77");
            adicao.DESCONTO = Decimal();
            QVERIFY_RUNS(IncluirAdicao(fixture_.Dm(), adicao));
        }
        // Generated after the declaration is stored, so that the imported item's det includes it.
        const auto e = check(order);
        QCOMPARE(e.value(QStringLiteral("det/prod/DI/nDI")), QStringLiteral("1620001234"));
        QVERIFY(e.contains(QStringLiteral("det/prod/DI/adi[2]/nAdicao")));
        QCOMPARE(ending(e, QStringLiteral("ICMS10/modBCST")), QStringLiteral("4"));
        QCOMPARE(ending(e, QStringLiteral("ICMS10/vICMSST")), QStringLiteral("7.20"));
        testsupport::InvoiceDriver d(*form_);
        QCOMPARE(d.amount("sCurrencyEdit19"), testsupport::amount("7.2"));   // the 10 item's ST
        // The customer is a final consumer: the editor proposes each ICMS base again with the IPI in it
        // as the IPI's rate is typed (the bases typed equal the earlier proposals, so they are not
        // kept), and again with each item's share of the 20,00 of freight typed last (by vProd over
        // 400,00: 10,00, 5,00, 5,00), the 10's base typed over its proposal staying:
        // (100,00 + 10,00 of IPI) × 18 % = 19,80 + 18,00 + (210,00 + 10,50 of IPI at 5 %) × 18 % =
        // 39,69.
        QCOMPARE(d.amount("sCurrencyEdit18"), testsupport::amount("77.49"));
        // The II typed, 20,00, is the only II in the order.
        QCOMPARE(d.amount("sCurrencyEdit7"), testsupport::amount("20"));
        // The proposed IPI of the first item over its share of the freight too: 10,00 for 9,50.
        QCOMPARE(d.amount("sCurrencyEdit12"), testsupport::amount("466.2"));
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test; the .moc include
// supplies the Q_OBJECT code for a class declared in a .cpp file.
QTEST_MAIN(TestItemsEndToEnd)
#include "test_items_end_to_end.moc"
