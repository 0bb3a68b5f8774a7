// The lists stored with an order on a real embedded database: items, duplicatas and referenced
// documents round-tripped exactly (NULL kept), an order shown and saved again unchanged, a save that
// fails anywhere leaving every order as it was, keys from RETURNING, and import declarations that
// stay linked to their item across saves.
#include "engine/database/importacao_records.h"
#include "engine/database/pedido_records.h"
#include "engine/orders/importacao_do_pedido.h"
#include "engine/orders/order_rules.h"
#include "engine/orders/salvar_nota.h"
#include "tests/engine/database/order_lines_samples.h"
#include "tests/support/test_database.h"

#include <QtTest>

using namespace testsupport;

// Registers ItemPedido as a metatype, so QTest::addColumn<ItemPedido> and QFETCH can carry whole
// items as data rows.
Q_DECLARE_METATYPE(ItemPedido)

namespace {

// An item of the ICMS situation `situacao` carrying the columns that situation stores.
ItemPedido ItemDaSituacao(const QString &situacao) {
    // The reference is "S" plus the situation, so situation "10" gives "S10". The failure messages
    // later quote that reference, as in "Item 1 (S10)". Situations "00" and "400" match no branch
    // below and keep only the sample's columns plus S_TRIB.
    ItemPedido i = SampleItem(QStringLiteral("S") + situacao, 10);
    i.S_TRIB = situacao;
    if (situacao == QLatin1String("10")) {
        i.MODBCST = 4;
        i.PERC_MVAST = amount("40.1234");
        i.PERC_REDBCST = amount("10");
        i.VALOR_BCST = amount("21.34");
        i.ALIQ_ICMSST = amount("18");
        i.VALOR_ICMSST = amount("1.93");
    } else if (situacao == QLatin1String("101")) {
        i.ALIQUOTA_ICMS = amount("2.56");
        i.VALOR_ICMS = amount("0.39");
    } else if (situacao == QLatin1String("102")) {
        // Situation 102 clears base, rate and value to NULL and the base mode to an empty string.
        // Its row therefore checks that absent amounts come back as NULL.
        i.BASE_ICMS = i.ALIQUOTA_ICMS = i.VALOR_ICMS = std::nullopt;
        i.MODBC_ICMS = QString();
    } else if (situacao == QLatin1String("202")) {
        // The ST base mode, base, rate and value in the ordinary ICMS columns.
        i.MODBC_ICMS = QStringLiteral("4");
        i.BASE_ICMS = amount("21.34");
        i.ALIQUOTA_ICMS = amount("18");
        i.VALOR_ICMS = amount("3.84");
        // Besides the ordinary ICMS columns, situation 202 also fills the simple-regime ST mode,
        // MVA and reduction.
        i.ICMSSN_MODBCST = 4;
        i.ICMSSN_PMVAST = amount("40");
        i.ICMSSN_PREDBCST = amount("0");
    } else if (situacao == QLatin1String("900")) {
        // Situation 900 fills only simple-regime columns, including the credit rate and the credit
        // value.
        i.ICMSSN_PREDBC = amount("10");
        i.ICMSSN_MODBCST = 5;
        i.ICMSSN_PMVAST = amount("30");
        i.ICMSSN_PREDBCST = amount("5");
        i.ICMSSN_VBCST = amount("19.81");
        i.ICMSSN_PICMSST = amount("17");
        i.ICMSSN_VICMSST = amount("1.46");
        i.ICMSSN_PCREDSN = amount("1.25");
        i.ICMSSN_VCREDICMSSN = amount("0.19");
    }
    return i;
}

// Every column of every row of `table` for the order, as texts, in key order.
QStringList RowsOf(TDM1 &dm, const QString &table, const QString &key, int codPedidos) {
    // A database error is reported as a test failure with its message, rather than producing rows.
    BufferedQuery q;
    try {
        // `key` goes straight into the order by clause, so it may list several columns, as
        // "COD_PEDIDOS_ITENS, NUM_LOTE" does for batches. Every table passed must have a
        // COD_PEDIDOS column.
        q.open(dm, QStringLiteral("select * from %1 where COD_PEDIDOS = :C order by %2").arg(table, key),
               {{QStringLiteral("C"), codPedidos}});
    } catch (const DatabaseError &e) {
        QVNFE_FAIL_TEST(e.message());
    }
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        const QSqlRecord r = q.record();
        QStringList values;
        for (int c = 0; c < r.count(); ++c) {
            // NULL is written as "<null>", so a NULL column and an empty text compare differently.
            // Each row becomes "NAME=value;NAME=value", with the columns in the order the select
            // returns them.
            values << r.fieldName(c) + u'=' + (r.isNull(c) ? QStringLiteral("<null>") : r.value(c).toString());
        }
        rows << values.join(u';');
    }
    return rows;
}

int Count(TDM1 &dm, const QString &table) {
    BufferedQuery q;
    try {
        // `table` is appended as it stands, so callers may pass a where clause after the name, as
        // "IMPORTACAO_NFE where COD_IMPORTACAO = 7" does.
        q.open(dm, QStringLiteral("select count(*) N from ") + table);
    } catch (const DatabaseError &e) {
        QVNFE_FAIL_TEST(e.message());
    }
    // Reads the N alias from the single row that count(*) returns.
    return q.reader().integer(QStringLiteral("N"));
}

}  // namespace

class TestOrderLines : public QObject {
    Q_OBJECT

    TestDatabase db_;
    TDM1 &dm() { return db_.Dm(); }

    // A new order saved whole with `listas`; its key.
    int SalvarNova(ListasDaNota &listas, Pedido p = SampleOrder(1)) {
        // The key starts at 0 and SalvarNotaInteira fills it. `listas` is passed by reference, so
        // the saved items come back carrying their keys and NUM_ITEM, which the tests read
        // afterwards.
        int cod = 0;
        QVNFE_RUN_OR_FAIL(SalvarNotaInteira(dm(), p, 1, cod, listas));
        return cod;
    }
    // The order `cod` saved again with `listas`; false with `error` when the save failed.
    bool SalvarDeNovo(int cod, ListasDaNota &listas, QString *error, const QString &natureza = QString()) {
        // ranThrough reports what the lambda throws through `error`, so a failing save returns
        // false instead of ending the test.
        return ranThrough(
            [&] {
                // The header is read back from the database, so only the lists differ from what is
                // stored. A non-empty `natureza` replaces NATUREZA_OP; the value "FALHA" trips the
                // PEDIDOS trigger.
                Pedido p;
                LerPedido(dm(), cod, p);
                if (!natureza.isEmpty()) p.NATUREZA_OP = natureza;
                SalvarNotaInteira(dm(), p, 1, cod, listas);
            },
            error);
    }
    ListasDaNota Mostrar(int cod) {
        ListasDaNota l;
        // Items, duplicatas and referenced documents are read into a fresh ListasDaNota; any read
        // error fails the test.
        QVNFE_RUN_OR_FAIL({
            MostrarItensPedidos(dm(), cod, l.itens);
            MostrarCobrancas(dm(), cod, l.duplicatas);
            MostrarReferenciadas(dm(), cod, l.referencias);
        });
        return l;
    }
    // Everything stored with the order, for comparing before and after.
    QStringList Stored(int cod) {
        // Rows are concatenated table by table in a fixed order. Two snapshots compare equal only
        // if every table holds the same rows, with the same values, in the same key order.
        return RowsOf(dm(), "PEDIDOS", "COD_PEDIDOS", cod) + RowsOf(dm(), "PEDIDOS_ITENS", "COD_PEDIDOS_ITENS", cod) +
               RowsOf(dm(), "COBRANCA_NFE", "COD_COBRANCA_NFE", cod) +
               RowsOf(dm(), "NOTA_REFERENCIADA", "COD_NOTA_REFERENCIADA", cod) +
               RowsOf(dm(), "IMPORTACAO_NFE", "COD_IMPORTACAO", cod) +
               RowsOf(dm(), "PEDIDOS_ITENS_LOTES", "COD_PEDIDOS_ITENS, NUM_LOTE", cod);
    }
    static ListasDaNota TresDeCada() {
        ListasDaNota l;
        // Three items of situations 00, 10 and 202. After a save, item 1 is "S00", item 2 is "S10"
        // and item 3 is "S202".
        l.itens = {ItemDaSituacao("00"), ItemDaSituacao("10"), ItemDaSituacao("202")};
        // Only the S10 item has batches. The second batch has an empty last field, which must
        // round-trip as empty.
        l.itens[1].LOTES = {{QStringLiteral("L1"), amount("2.5"), QDate(2015, 1, 10), QDate(2017, 1, 31),
                             QStringLiteral("AG1")},
                            {QStringLiteral("L2"), amount("1"), QDate(2015, 2, 1), QDate(2017, 2, 28), {}}};
        // Duplicata 002 falls due in March, before 003 in February. Index 1 keeps March only
        // because rows are read back in stored order, not by due date.
        l.duplicatas = {SampleDuplicata("001", QDate(2016, 1, 10), "10.5"),
                        SampleDuplicata("002", QDate(2016, 3, 10), "10.5"),
                        SampleDuplicata("003", QDate(2016, 2, 10), "0.01")};
        // One NF-e reference with a 44-character access key, and one paper-invoice reference.
        l.referencias = {ReferencedNFe(QString(44, u'3')), ReferencedPaperInvoice()};
        return l;
    }

private slots:
    void initTestCase() {
        QVERIFY_OK(db_.Create(&error_));
        // Triggers that fail a marked row, as a database error in the middle of a save would.
        QVERIFY_RUNS(executeSql(dm(), "create exception FALHA_TESTE 'linha marcada para falhar'", {}));
        // Each pair is a table and the column whose value 'FALHA' makes that table's trigger raise
        // FALHA_TESTE. The triggers fire before insert and before update, so both new and existing
        // rows can be made to fail at a chosen point of the save.
        const char *triggers[][2] = {{"PEDIDOS", "NATUREZA_OP"},
                                     {"PEDIDOS_ITENS", "PRODUTO"},
                                     {"COBRANCA_NFE", "NUM_DUPLICATA"},
                                     {"NOTA_REFERENCIADA", "CHAVE_ACESSO"},
                                     {"PEDIDOS_ITENS_LOTES", "LOTE"}};
        for (const auto &t : triggers) {
            const QString table = QString::fromLatin1(t[0]);
            // Each trigger is named after its table, e.g. PEDIDOS_FALHA. The exception text "linha
            // marcada para falhar" is what the header failure case expects to find in the error.
            QVERIFY_RUNS(executeSql(dm(),
                                    QStringLiteral("create trigger %1_FALHA for %1 active before insert or update "
                                                   "position 10 as begin if (NEW.%2 = 'FALHA') then exception "
                                                   "FALHA_TESTE; end")
                                        .arg(table, QString::fromLatin1(t[1])),
                                    {}));
        }
    }

    void itemsRoundTripExactly_data() {
        QTest::addColumn<ItemPedido>("item");
        // One data row per ICMS situation; 400 gets only its S_TRIB on top of the sample columns.
        for (const char *situacao : {"00", "10", "101", "102", "202", "400", "900"}) {
            QTest::newRow(situacao) << ItemDaSituacao(QString::fromLatin1(situacao));
        }
        // A default ItemPedido with IND_TOT also cleared, so every nullable column is stored and
        // read back as NULL.
        ItemPedido nulos;  // every column NULL that may be
        nulos.IND_TOT = std::nullopt;
        QTest::newRow("NULLs") << nulos;
        // Accented reference and description check that non-ASCII text survives the save and the
        // read unchanged.
        ItemPedido acentos = SampleItem(QStringLiteral("Ref-ÇÃÕ"), 3);
        acentos.PRODUTO = QStringLiteral("Pão de queijo à mineira – “especial” ñ");
        acentos.APR_UND = QStringLiteral("CX");
        QTest::newRow("accents") << acentos;
    }
    void itemsRoundTripExactly() {
        QFETCH(ItemPedido, item);
        ListasDaNota listas;
        // A second plain item follows the fetched one, so the save writes more than one row and
        // the fetched item is item 1.
        listas.itens = {item, SampleItem(QStringLiteral("2"), 11)};
        const int cod = SalvarNova(listas);
        // The save numbers the items from 1 and writes the new item keys back into `listas`. The
        // equality checks below therefore include those keys.
        QCOMPARE(listas.itens[0].NUM_ITEM, 1);
        QVERIFY(listas.itens[0].COD_PEDIDOS_ITENS > 0);
        const ListasDaNota lidas = Mostrar(cod);
        QCOMPARE(lidas.itens.size(), 2);
        QVERIFY(lidas.itens[0] == listas.itens[0]);
        QVERIFY(lidas.itens[1] == listas.itens[1]);
        // Compared against the data row's own item as well, since `listas.itens[0]` was itself
        // changed by the save.
        QCOMPARE(lidas.itens[0].CFOP, item.CFOP);
    }

    void duplicatasAndReferencesRoundTrip() {
        ListasDaNota listas = TresDeCada();
        // A reference with no type chosen is appended as the third reference; its NULL type must
        // round-trip.
        NotaReferenciada vazia;  // no type chosen: NULL kept
        listas.referencias.append(vazia);
        const int cod = SalvarNova(listas);
        const ListasDaNota lidas = Mostrar(cod);
        QVERIFY(lidas.duplicatas == listas.duplicatas);
        // The value keeps its two decimals as "0.01".
        QCOMPARE(lidas.duplicatas[2].VALOR->toString(), QStringLiteral("0.01"));
        QCOMPARE(lidas.duplicatas[1].DATA_VENC, QDate(2016, 3, 10));
        QVERIFY(lidas.referencias == listas.referencias);
        // Every reference read back carries the key of the order it was read for.
        QCOMPARE(lidas.referencias[1].COD_PEDIDOS, cod);
    }

    // NUM_ITEM 1 on top; keys stay, so nothing stored changes.
    void showThenSaveChangesNothing() {
        ListasDaNota listas = TresDeCada();
        const int cod = SalvarNova(listas);
        const QStringList antes = Stored(cod);
        ListasDaNota mostradas = Mostrar(cod);
        QCOMPARE(mostradas.itens[0].REF_PRODUTOS, QStringLiteral("S00"));
        // Saving the shown lists back, keys included, must leave all six tables exactly as before.
        QVERIFY_OK(SalvarDeNovo(cod, mostradas, &error_));
        QCOMPARE(Stored(cod), antes);
    }

    void referencesFollowTheOrderSaved() {
        ListasDaNota primeira;
        primeira.referencias = {ReferencedNFe(QString(44, u'1'))};
        const int a = SalvarNova(primeira);
        ListasDaNota segunda;
        NotaReferenciada deOutra = ReferencedNFe(QString(44, u'2'));
        // The reference arrives carrying order a's key. Saving order b must store it under b, so a
        // still has only its own single reference.
        deOutra.COD_PEDIDOS = a;  // a row added while another order was shown
        segunda.referencias = {deOutra};
        const int b = SalvarNova(segunda);
        QCOMPARE(Mostrar(a).referencias.size(), 1);
        QCOMPARE(Mostrar(b).referencias.size(), 1);
        QCOMPARE(Mostrar(b).referencias[0].CHAVE_ACESSO, QString(44, u'2'));
    }

    // A failure anywhere in the save: this order and the previous one as they were, no new rows.
    void failingSaveLeavesEverything_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("named");
        // Each data row names where the failure is planted and a text the error must contain.
        QTest::newRow("header") << "header"
                                << "linha marcada para falhar";
        // After the first item is removed and a new one appended, the list is S10, S202, novo, so
        // the new item is item 3.
        QTest::newRow("item") << "item"
                              << "Item 3 (novo)";
        // "61O2" contains the letter O, so CFOP fails integer conversion on item 1, which is now
        // S10.
        QTest::newRow("item CFOP") << "cfop"
                                   << "Item 1 (S10): Valor inteiro inválido no campo CFOP";
        // Duplicata index 1 is "002", but the message names it by the number it now carries,
        // "FALHA".
        QTest::newRow("duplicata") << "duplicata"
                                   << "Duplicata 2 (FALHA)";
        QTest::newRow("duplicata date") << "date"
                                        << "Duplicata 1 (001): informe a data de vencimento.";
        QTest::newRow("batch") << "batch"
                               << "Item 1 (S10), lote 2";
        QTest::newRow("reference") << "reference"
                                   << "Documento referenciado 1 (FALHA)";
    }
    void failingSaveLeavesEverything() {
        QFETCH(QString, where);
        QFETCH(QString, named);
        ListasDaNota anterior = TresDeCada();
        // A second order is saved first, so the failure must also leave an unrelated order's rows
        // untouched.
        const int previous = SalvarNova(anterior);
        ListasDaNota listas = TresDeCada();
        const int cod = SalvarNova(listas);
        const QStringList antesAnterior = Stored(previous);
        const QStringList antes = Stored(cod);
        const QStringList tabelas = {"PEDIDOS", "PEDIDOS_ITENS", "COBRANCA_NFE", "NOTA_REFERENCIADA",
                                     "PEDIDOS_ITENS_LOTES"};
        // Row counts of five tables are taken before both failing saves, so leftover rows from
        // either attempt would show.
        QList<int> contagens;
        for (const QString &t : tabelas) contagens << Count(dm(), t);

        ListasDaNota mudadas = Mostrar(cod);
        // Removing, appending and changing a value give the failing save deletes, inserts and
        // updates alongside the planted failure.
        mudadas.itens.removeFirst();
        mudadas.itens.append(SampleItem(QStringLiteral("novo"), 99));
        mudadas.itens[0].VALOR_OUTROS = amount("9.99");
        QString natureza;
        if (where == "header") natureza = "FALHA";
        if (where == "item") mudadas.itens[2].PRODUTO = "FALHA";
        if (where == "cfop") mudadas.itens[0].CFOP = "61O2";
        if (where == "duplicata") mudadas.duplicatas[1].NUM_DUPLICATA = "FALHA";
        if (where == "date") mudadas.duplicatas[0].DATA_VENC = QDate();
        if (where == "reference") mudadas.referencias[0].CHAVE_ACESSO = "FALHA";
        if (where == "batch") mudadas.itens[0].LOTES[1].LOTE = "FALHA";
        // A copy of the lists as typed, used to check after the failure that the save wrote no
        // keys or numbers back into them.
        const ListasDaNota tipadas = mudadas;

        QString error;
        // Only the header case passes a `natureza`, which replaces NATUREZA_OP after the header is
        // reloaded.
        QVERIFY(!SalvarDeNovo(cod, mudadas, &error, natureza));
        QVERIFY2(error.contains(named), qPrintable(error));
        QVERIFY(mudadas.itens == tipadas.itens);  // the lists as typed, no keys of rolled-back rows
        // Both orders must read exactly as before: the failed save is undone in every table.
        QCOMPARE(Stored(cod), antes);
        QCOMPARE(Stored(previous), antesAnterior);

        // The same lists as a new order: no new rows anywhere, the key left alone.
        Pedido p = SampleOrder(1);
        if (where == "header") p.NATUREZA_OP = "FALHA";
        int novo = 0;
        // The same lists saved as a new order must also fail, since the planted value is still
        // there. `novo` must stay 0 and no table may gain rows.
        QVERIFY_REFUSED(DatabaseError, error, SalvarNotaInteira(dm(), p, 1, novo, mudadas));
        QCOMPARE(novo, 0);
        for (qsizetype i = 0; i < tabelas.size(); ++i) QCOMPARE(Count(dm(), tabelas[i]), contagens[i]);
        QCOMPARE(Stored(previous), antesAnterior);
    }

    // The key of the order just inserted, not the highest one.
    void keysComeFromTheInsert() {
        // Restarting the generator at 5000 makes the next key 5001, well below the 9000 row
        // inserted next.
        QVERIFY_RUNS(executeSql(dm(), "alter sequence GEN_PEDIDOS restart with 5000", {}));
        // A higher key present (written by another program), above the generator.
        QVERIFY_RUNS(executeSql(dm(), "insert into PEDIDOS (COD_PEDIDOS, NATUREZA_OP) values (9000, 'Outra')", {}));
        ListasDaNota listas = TresDeCada();
        const int cod = SalvarNova(listas);
        // The key is 5001, not the table's highest key 9000, so it comes from the insert itself.
        QCOMPARE(cod, 5001);
        QCOMPARE(Mostrar(cod).itens.size(), 3);
        // Order 9000 received none of the new lists, so they went to 5001.
        QCOMPARE(Mostrar(9000).itens.size(), 0);
        QCOMPARE(Mostrar(9000).duplicatas.size(), 0);
    }

    void declarationStaysLinkedAcrossSaves() {
        ListasDaNota listas;
        listas.itens = {SampleItem("A", 7), SampleItem("B", 8)};
        const int cod = SalvarNova(listas);
        ImportacaoNFe di;
        // The declaration hangs on item B's key. The include fills COD_IMPORTACAO, and takes
        // COD_PEDIDOS and COD_PRODUTOS from that item, as checked below.
        di.COD_PEDIDOS_ITENS = listas.itens[1].COD_PEDIDOS_ITENS;
        di.NUMERO = QStringLiteral("1234567890");
        di.DATA = QDate(2015, 11, 3);
        di.VALOR_AFRMM = amount("12.34");
        di.COD_TRANSPORTE = 1;
        di.TRANSPORTE = QStringLiteral("1 - Marítima");
        di.COD_TIPO_IMPORTACAO = 1;
        di.UF_ADUANEIRO = QStringLiteral("SP");
        di.COD_UF_ADQUIRENTE = 0;
        QVERIFY_RUNS(IncluirImportacao(dm(), di));
        QVERIFY(di.COD_IMPORTACAO > 0);
        QCOMPARE(di.COD_PEDIDOS, cod);
        // 8 is the value item B was created with by SampleItem.
        QCOMPARE(di.COD_PRODUTOS, 8);
        for (const char *numero : {"001", "002"}) {
            AdicaoImportacao adi;
            adi.COD_IMPORTACAO = di.COD_IMPORTACAO;
            adi.NUMERO = QString::fromLatin1(numero);
            adi.DESCONTO = amount("1.5");
            QVERIFY_RUNS(IncluirAdicao(dm(), adi));
            QVERIFY(adi.COD_ADICAO_IMPORTACAO_NFE > 0);
            // Each addition takes the declaration's number as NUMERO_IMPORTACAO.
            QCOMPARE(adi.NUMERO_IMPORTACAO, di.NUMERO);
        }
        // Two passes, each swapping the first two items and saving. After the second pass the
        // order is A, B again, which is why item index 1 is B below.
        for (int vez = 0; vez < 2; ++vez) {
            ListasDaNota mostradas = Mostrar(cod);
            std::swap(mostradas.itens[0], mostradas.itens[1]);  // reordered: the link follows the row
            QVERIFY_OK(SalvarDeNovo(cod, mostradas, &error_));
        }
        const ListasDaNota agora = Mostrar(cod);
        QCOMPARE(agora.itens[1].REF_PRODUTOS, QStringLiteral("B"));
        QList<ImportacaoNFe> declaracoes;
        QVERIFY_RUNS(MostrarImportacoes(dm(), agora.itens[1].COD_PEDIDOS_ITENS, declaracoes));
        QCOMPARE(declaracoes.size(), 1);
        // The declaration read through item B's key equals the one included, so the link survived
        // both reorders.
        QVERIFY(declaracoes[0] == di);
        QList<AdicaoImportacao> adicoes;
        QVERIFY_RUNS(MostrarAdicoes(dm(), di.COD_IMPORTACAO, adicoes));
        QCOMPARE(adicoes.size(), 2);

        // One addition deleted; then the item taken out of the list: its declaration and the other
        // addition go with it at the save, not before.
        QVERIFY_RUNS(ExcluirAdicao(dm(), di.COD_IMPORTACAO, adicoes[0].COD_ADICAO_IMPORTACAO_NFE));
        ListasDaNota semB = agora;
        semB.itens.removeLast();
        // Deleting an addition leaves its declaration in place; the declaration row is still there
        // before the save.
        QCOMPARE(Count(dm(), "IMPORTACAO_NFE where COD_IMPORTACAO = " + QString::number(di.COD_IMPORTACAO)), 1);
        QVERIFY_OK(SalvarDeNovo(cod, semB, &error_));
        // The save that drops item B removes its declaration and its remaining addition.
        QCOMPARE(Count(dm(), "IMPORTACAO_NFE where COD_IMPORTACAO = " + QString::number(di.COD_IMPORTACAO)), 0);
        QCOMPARE(Count(dm(), "ADICAO_IMPORTACAO_NFE where COD_IMPORTACAO = " + QString::number(di.COD_IMPORTACAO)), 0);
    }

    // An authorised order: neither its lists nor its declarations are written.
    void refusedOrderWritesNothing() {
        ListasDaNota listas = TresDeCada();
        const int cod = SalvarNova(listas);
        ImportacaoNFe di;
        di.COD_PEDIDOS_ITENS = listas.itens[0].COD_PEDIDOS_ITENS;
        di.NUMERO = QStringLiteral("99");
        QVERIFY_RUNS(IncluirImportacao(dm(), di));
        // STATUS 1 is set directly on the row, which makes the order count as authorised.
        QVERIFY_RUNS(executeSql(dm(), "update PEDIDOS set STATUS = 1 where COD_PEDIDOS = :C", {{"C", cod}}));
        const QStringList antes = Stored(cod);

        Pedido p;
        QVERIFY_RUNS(LerPedido(dm(), cod, p));
        p.NATUREZA_OP = QStringLiteral("x");
        // Saving empty lists deletes the stored rows when the save is allowed, as
        // emptyListsDeleteTheStoredRows shows. An unchanged snapshot here shows the refusal came
        // before any delete.
        ListasDaNota vazias;
        int chave = cod;
        QString error;
        QVERIFY_REFUSED(DatabaseError, error, SalvarNotaInteira(dm(), p, 1, chave, vazias));
        QCOMPARE(error, QStringLiteral("A nota já foi autorizada e não pode ser alterada."));
        // A copy with key 0 is a second declaration for the same item, and must be refused like
        // the save.
        ImportacaoNFe outra = di;
        outra.COD_IMPORTACAO = 0;
        QVERIFY_REFUSED(DatabaseError, error, IncluirImportacao(dm(), outra));
        AdicaoImportacao adi;
        adi.COD_IMPORTACAO = di.COD_IMPORTACAO;
        QVERIFY_REFUSED(DatabaseError, error, IncluirAdicao(dm(), adi));
        QVERIFY_REFUSED(DatabaseError, error, ExcluirImportacao(dm(), di.COD_IMPORTACAO));
        // None of the refused calls changed any row.
        QCOMPARE(Stored(cod), antes);
    }

    void emptyListsDeleteTheStoredRows() {
        ListasDaNota listas = TresDeCada();
        const int cod = SalvarNova(listas);
        ListasDaNota vazias;
        // For an order that is not refused, saving empty lists deletes all its item, duplicata and
        // reference rows.
        QVERIFY_OK(SalvarDeNovo(cod, vazias, &error_));
        const ListasDaNota lidas = Mostrar(cod);
        QVERIFY(lidas.itens.isEmpty());
        QVERIFY(lidas.duplicatas.isEmpty());
        QVERIFY(lidas.referencias.isEmpty());
    }
};

// QTEST_GUILESS_MAIN builds a main that runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestOrderLines)
#include "test_order_lines.moc"
