// The ICMS facts the item editor reads besides its fields (which test_tax_groups checks against the
// layouts' schemas), and the tax values and benefit codes refused at "Adicionar".
#include "engine/invoice/campos_icms.h"
#include "engine/invoice/item_field_rules.h"

#include <QtTest>

using Valores = QList<std::pair<QString, QString>>;  // column name, amount

namespace {

using Coluna = std::optional<Decimal> ItemPedido::*;

// The columns the cases name.
Coluna ColunaDe(const QString &nome) {
    static const QHash<QString, Coluna> kColunas{
        {"BASE_ICMS", &ItemPedido::BASE_ICMS},         {"ALIQUOTA_ICMS", &ItemPedido::ALIQUOTA_ICMS},
        {"VALOR_ICMS_DESON", &ItemPedido::VALOR_ICMS_DESON}, {"PERC_FCP", &ItemPedido::PERC_FCP},
        {"PERC_REDBC", &ItemPedido::PERC_REDBC},       {"ICMSSN_PMVAST", &ItemPedido::ICMSSN_PMVAST},
        {"BASE_FCP", &ItemPedido::BASE_FCP},           {"BASE_FCPST", &ItemPedido::BASE_FCPST},
        {"VALOR_BCST_RET", &ItemPedido::VALOR_BCST_RET}, {"QTD_BC_PIS", &ItemPedido::QTD_BC_PIS}};
    if (!kColunas.contains(nome)) QTest::qFail(qPrintable("no column " + nome + " in the test"), __FILE__, __LINE__);
    return kColunas.value(nome);
}

}  // namespace

class TestCamposICMS : public QObject {
    Q_OBJECT

private slots:
    // The editor asks for the issuer before an item of an order that names none and has no regime.
    void avisoAntesDoItem_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("crt");  // -1: none chosen
        QTest::addColumn<bool>("pergunta");
        QTest::newRow("no issuer") << "" << -1 << true;
        QTest::newRow("blank name, no regime") << "  " << 0 << true;
        QTest::newRow("issuer kept before its regime") << "LOJA" << 0 << false;
        QTest::newRow("Simples Nacional") << "LOJA" << 1 << false;
        QTest::newRow("regime without a name") << "" << 3 << false;
    }
    void avisoAntesDoItem() {
        QFETCH(QString, nome);
        QFETCH(int, crt);
        QFETCH(bool, pergunta);
        const QString aviso = AvisoAntesDoItem(nome, crt < 0 ? std::nullopt : std::optional<int>(crt));
        QCOMPARE(aviso, pergunta ? QStringLiteral("Escolha o Emitente antes de adicionar produtos.") : QString());
    }

    // The relief is deducted where the item says 1 or was kept before the choice, always in 3.10,
    // and never by an item that says 0 in 4.00.
    void desoneracaoDeduzida_data() {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<int>("escolha");  // -1: NULL
        QTest::addColumn<QString>("versao");
        QTest::addColumn<bool>("deduzida");
        QTest::newRow("40 says 0") << "40" << 0 << "4.00" << false;
        QTest::newRow("40 says 1") << "40" << 1 << "4.00" << true;
        QTest::newRow("40 kept before") << "40" << -1 << "4.00" << true;
        QTest::newRow("40 says 0 in 3.10") << "40" << 0 << "3.10" << true;
        QTest::newRow("20 says 0") << "20" << 0 << "4.00" << false;
    }
    void desoneracaoDeduzida() {
        QFETCH(QString, situacao);
        QFETCH(int, escolha);
        QFETCH(QString, versao);
        QFETCH(bool, deduzida);
        ItemPedido item;
        item.S_TRIB = situacao;
        if (escolha >= 0) item.IND_DEDUZ_DESON = escolha;
        QCOMPARE(DesoneracaoDeduzida(item, *LeiauteDaVersao(versao)), deduzida);
    }

    void icmsOpcional() {
        QStringList opcionais;
        for (const char *s : {"00", "10", "20", "51", "70", "90", "101", "201", "202", "900", ""}) {
            if (ICMSOpcional(QLatin1String(s))) opcionais << QLatin1String(s);
        }
        QCOMPARE(opcionais, (QStringList{"90", "900"}));
    }

    void pautaPorModalidade() {
        QList<int> comPauta;
        for (int modalidade = -1; modalidade <= 6; ++modalidade) {
            if (PautaNaModalidadeST(modalidade)) comPauta << modalidade;
        }
        QCOMPARE(comPauta, (QList<int>{0, 5}));
    }

    void partilha_data() {
        QTest::addColumn<int>("idDest");
        QTest::addColumn<int>("indFinal");
        QTest::addColumn<int>("indIE");
        QTest::addColumn<bool>("partilha");
        QTest::newRow("interstate, final consumer, non-contributor") << 2 << 1 << 9 << true;
        QTest::newRow("internal") << 1 << 1 << 9 << false;
        QTest::newRow("not a final consumer") << 2 << 0 << 9 << false;
        QTest::newRow("contributor") << 2 << 1 << 1 << false;
    }
    void partilha() {
        QFETCH(int, idDest);
        QFETCH(int, indFinal);
        QFETCH(int, indIE);
        QFETCH(bool, partilha);
        Pedido p;
        p.IDDEST = idDest;
        p.INDFINAL = indFinal;
        p.INDIE_DESTINATARIO = indIE;
        QCOMPARE(PartilhaComDestino(p), partilha);
        QVERIFY(!PartilhaComDestino(Pedido()));
    }

    // A negative value, a rate above 100 and a base the situation has no place for are refused,
    // each naming its column; the margin of the ST may pass 100 %, and a zero is never refused.
    void recusados_data() {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<bool>("v400");
        QTest::addColumn<Valores>("valores");
        QTest::addColumn<QStringList>("recusadas");
        QTest::addColumn<QString>("motivo");
        using V = Valores;
        QTest::newRow("an ordinary 00")
            << "00" << true << V{{"BASE_ICMS", "100"}, {"ALIQUOTA_ICMS", "18"}}
            << QStringList{} << "";
        QTest::newRow("negative relief") << "40" << true << V{{"VALOR_ICMS_DESON", "-0.01"}}
                                         << QStringList{"VALOR_ICMS_DESON"}
                                         << "o valor não pode ser negativo.";
        QTest::newRow("FCP rate above 100") << "00" << true << V{{"PERC_FCP", "100.01"}}
                                            << QStringList{"PERC_FCP"}
                                            << "a alíquota não pode passar de 100 %.";
        QTest::newRow("a rate of 100 and a margin above it")
            << "10" << true << V{{"PERC_REDBC", "100"}, {"ICMSSN_PMVAST", "140"}}
            << QStringList{} << "";
        QTest::newRow("ICMS base of 40") << "40" << true << V{{"BASE_ICMS", "20"}}
                                         << QStringList{"BASE_ICMS"}
                                         << "a situação tributária 40 não tem esta base.";
        QTest::newRow("FCP base of 00, whose FCP takes the ICMS base")
            << "00" << true << V{{"BASE_FCP", "20"}} << QStringList{"BASE_FCP"}
            << "a situação tributária 00 não tem esta base.";
        QTest::newRow("FCP ST base in 3.10") << "10" << false << V{{"BASE_FCPST", "20"}}
                                             << QStringList{"BASE_FCPST"}
                                             << "a situação tributária 10 não tem esta base.";
        QTest::newRow("retained base of 60") << "60" << true << V{{"VALOR_BCST_RET", "20"}}
                                             << QStringList{} << "";
        QTest::newRow("a zero base where there is none") << "40" << true << V{{"BASE_FCP", "0"}}
                                                         << QStringList{} << "";
        QTest::newRow("202 keeps its ST base in the ICMS base")
            << "202" << true << V{{"BASE_ICMS", "20"}} << QStringList{} << "";
        QTest::newRow("negative PIS quantity") << "00" << true << V{{"QTD_BC_PIS", "-1"}}
                                               << QStringList{"QTD_BC_PIS"}
                                               << "o valor não pode ser negativo.";
    }
    void recusados() {
        QFETCH(QString, situacao);
        QFETCH(bool, v400);
        QFETCH(Valores, valores);
        QFETCH(QStringList, recusadas);
        QFETCH(QString, motivo);
        ItemPedido item;
        item.S_TRIB = situacao;
        item.CEST = QStringLiteral("0100100");  // an ST item needs its CEST: not what these rows are about
        for (const auto &[coluna, texto] : valores) item.*ColunaDe(coluna) = Decimal::parse(texto).value();
        const QList<ColunaItemRecusada> lidas = CamposRecusadosDoItem(item, v400 ? Leiaute::V400 : Leiaute::V310);
        QCOMPARE(lidas.size(), recusadas.size());
        for (int i = 0; i < lidas.size(); ++i) {
            QVERIFY2(lidas.at(i).coluna == ColunaDe(recusadas.at(i)), qPrintable(recusadas.at(i)));
            QCOMPARE(lidas.at(i).motivo, motivo);
        }
    }

    // The benefit code takes the layout's shape: 8 or 10 characters without blanks, or SEM CBENEF;
    // blanks around it do not count (the document carries it without them) and it may be left out.
    void cBenefRecusado_data() {
        QTest::addColumn<QString>("cBenef");
        QTest::addColumn<bool>("recusado");
        QTest::newRow("none") << "" << false;
        QTest::newRow("8 characters") << "RJ850001" << false;
        QTest::newRow("10 characters") << "PR81000001" << false;
        QTest::newRow("SEM CBENEF") << "SEM CBENEF" << false;
        QTest::newRow("blanks around") << " RJ850001 " << false;
        QTest::newRow("7 characters") << "RJ85000" << true;
        QTest::newRow("9 characters") << "RJ8500011" << true;
        QTest::newRow("11 characters, which the document would cut to 10") << "PR810000012" << true;
        QTest::newRow("a blank inside") << "RJ 85001" << true;
        QTest::newRow("sem cbenef in small letters") << "sem cbenef" << true;
    }
    void cBenefRecusado() {
        QFETCH(QString, cBenef);
        QFETCH(bool, recusado);
        ItemPedido item;
        item.S_TRIB = QStringLiteral("00");
        item.CBENEF = cBenef;
        for (Leiaute leiaute : {Leiaute::V400, Leiaute::V310}) {
            const QList<ColunaItemRecusada> lidas = CamposRecusadosDoItem(item, leiaute);
            if (!recusado) {
                QCOMPARE(lidas.size(), 0);
                continue;
            }
            QCOMPARE(lidas.size(), 1);
            QVERIFY(lidas.first().texto == &ItemPedido::CBENEF);
            QVERIFY(lidas.first().coluna == nullptr);
            QCOMPARE(lidas.first().motivo, QStringLiteral("o código tem 8 ou 10 caracteres, sem espaços, ou é SEM CBENEF."));
        }
    }
};

QTEST_GUILESS_MAIN(TestCamposICMS)
#include "test_campos_icms.moc"
