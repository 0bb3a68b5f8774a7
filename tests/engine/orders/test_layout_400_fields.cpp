// The fields layout 4.00 adds that the clerk types, as tables: an intermediary's CNPJ and the
// seller's identifier, a product's CEST and when an item under ICMS-ST must have one, and the
// settings' technical responsible. Each refusal names its field; what is taken gives none.
#include "engine/generation/responsavel_tecnico.h"
#include "engine/invoice/cest.h"
#include "engine/orders/intermediador.h"

#include <QtTest>

using Recusas = QStringList;  // "caption: reason" of each field refused, in order

Q_DECLARE_METATYPE(ResponsavelTecnico)

class TestLayout400Fields : public QObject {
    Q_OBJECT

private slots:
    void intermediary_data() {
        QTest::addColumn<int>("indPres");
        QTest::addColumn<int>("indIntermed");  // -1: none chosen
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("id");
        QTest::addColumn<Recusas>("refused");
        const QString cnpj = QStringLiteral("11.444.777/0001-61");
        QTest::newRow("a marketplace sale") << 2 << 1 << cnpj << "loja-0042" << Recusas{};
        QTest::newRow("without a CNPJ") << 3 << 1 << "" << "loja-0042"
                                        << Recusas{"CNPJ do Intermediador: informe o CNPJ do intermediador da venda."};
        QTest::newRow("a CNPJ of wrong digits")
            << 9 << 1 << "11.444.777/0001-62" << "loja-0042"
            << Recusas{"CNPJ do Intermediador: CNPJ inválido: 11.444.777/0001-62."};
        QTest::newRow("an identifier of one character")
            << 2 << 1 << cnpj << "x" << Recusas{"Identificador no Intermediador: informe de 2 a 60 caracteres (\"x\" tem 1)."};
        QTest::newRow("the issuer's own site asks nothing") << 2 << 0 << "" << "" << Recusas{};
        QTest::newRow("a sale in person asks nothing") << 1 << 1 << "" << "" << Recusas{};
        QTest::newRow("no answer yet: the required-field check's") << 2 << -1 << "" << "" << Recusas{};
    }
    void intermediary() {
        QFETCH(int, indPres);
        QFETCH(int, indIntermed);
        QFETCH(QString, cnpj);
        QFETCH(QString, id);
        QFETCH(Recusas, refused);
        Pedido p;
        p.INDPRESS = indPres;
        if (indIntermed >= 0) p.IND_INTERMED = indIntermed;
        p.CNPJ_INTERMED = cnpj;
        p.ID_CAD_INT_TRAN = id;
        Recusas got;
        for (const CampoIntermediadorRecusado &r : RecusasDoIntermediador(p)) {
            got << LegendaDoIntermediador(r.campo) + QStringLiteral(": ") + r.motivo;
        }
        QCOMPARE(got, refused);
    }

    // Under ICMS-ST: 10, 30, 60, 70, 201, 202, 203, 500, and 90 with its ST.
    void cestOfAnItem_data() {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<bool>("st90");  // a 90 item with its ST base typed
        QTest::addColumn<QString>("cest");
        QTest::addColumn<QString>("leiaute");
        QTest::addColumn<QString>("refused");
        const QString falta = QStringLiteral("o item da situação tributária %1 está sob ICMS-ST e precisa do CEST do "
                                             "produto (7 dígitos).");
        for (const char *st : {"10", "30", "60", "70", "201", "202", "203", "500"}) {
            QTest::addRow("%s without CEST", st) << st << false << "" << "4.00" << falta.arg(QLatin1String(st));
            QTest::addRow("%s with CEST", st) << st << false << "0100100" << "4.00" << "";
        }
        QTest::newRow("90 with ST without CEST") << "90" << true << "" << "4.00" << falta.arg(QStringLiteral("90"));
        QTest::newRow("90 without ST") << "90" << false << "" << "4.00" << "";
        for (const char *st : {"00", "20", "40", "41", "51", "101", "102", "900"}) {
            QTest::addRow("%s without ST", st) << st << false << "" << "4.00" << "";
        }
        QTest::newRow("10 in 3.10 asks none") << "10" << false << "" << "3.10" << "";
        QTest::newRow("six digits") << "00" << false << "010010" << "4.00" << "o código tem 7 dígitos (\"010010\").";
        QTest::newRow("letters, in 3.10 too") << "00" << false << "01001AB" << "3.10"
                                              << "o código tem 7 dígitos (\"01001AB\").";
    }
    void cestOfAnItem() {
        QFETCH(QString, situacao);
        QFETCH(bool, st90);
        QFETCH(QString, cest);
        QFETCH(QString, leiaute);
        QFETCH(QString, refused);
        ItemPedido item;
        item.S_TRIB = situacao;
        item.CEST = cest;
        if (st90) item.VALOR_BCST = Decimal::fromInteger(100);
        QCOMPARE(RecusaCEST(item, leiaute == QLatin1String("4.00") ? Leiaute::V400 : Leiaute::V310), refused);
    }

    void technicalResponsible_data() {
        QTest::addColumn<ResponsavelTecnico>("respTec");
        QTest::addColumn<Recusas>("refused");
        const ResponsavelTecnico inteiro{QStringLiteral("03.558.475/0001-96"), QStringLiteral("Suporte Qv"),
                                         QStringLiteral("suporte@exemplo.com.br"), QStringLiteral("(11) 3333-4444")};
        QTest::newRow("whole") << inteiro << Recusas{};
        QTest::newRow("none") << ResponsavelTecnico{} << Recusas{};
        ResponsavelTecnico r = inteiro;
        r.CNPJ = QStringLiteral("03.558.475/0001-97");
        QTest::newRow("CNPJ of wrong digits")
            << r << Recusas{"CNPJ do Responsável Técnico: CNPJ inválido: 03.558.475/0001-97."};
        r = inteiro;
        r.email = QStringLiteral("suporte.exemplo.com.br");
        QTest::newRow("an address without @")
            << r << Recusas{"E-mail do Responsável Técnico: informe um endereço de e-mail de 6 a 60 caracteres."};
        r = inteiro;
        r.fone = QStringLiteral("3333");
        QTest::newRow("a telephone of four digits")
            << r << Recusas{"Telefone do Responsável Técnico: informe de 6 a 14 dígitos, com o código de área."};
        QTest::newRow("a contact alone asks the rest")
            << ResponsavelTecnico{{}, QStringLiteral("Suporte Qv"), {}, {}}
            << Recusas{"CNPJ do Responsável Técnico: informe o CNPJ.",
                       "E-mail do Responsável Técnico: informe um endereço de e-mail de 6 a 60 caracteres.",
                       "Telefone do Responsável Técnico: informe de 6 a 14 dígitos, com o código de área."};
    }
    void technicalResponsible() {
        QFETCH(ResponsavelTecnico, respTec);
        QFETCH(Recusas, refused);
        Recusas got;
        for (const CampoRespTecRecusado &r : RecusasDoResponsavelTecnico(respTec)) got << r.legenda + QStringLiteral(": ") + r.motivo;
        QCOMPARE(got, refused);
    }
};

QTEST_GUILESS_MAIN(TestLayout400Fields)
#include "test_layout_400_fields.moc"
