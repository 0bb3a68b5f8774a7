// The item editor's PIS and COFINS fields by situation, checked against the members each group has
// in the layouts' schemas.
#include "engine/invoice/tax_situations.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QtTest>

Q_DECLARE_METATYPE(CamposContribuicao)

namespace {

// Every situation code of the PIS and COFINS groups in the schema `arquivo`, with the fields its
// group holds: a group holding vBC holds the rate, qBCProd the quantity, vPIS (vCOFINS) the value.
QList<std::pair<QString, CamposContribuicao>> SituacoesDoLeiaute(const QString &arquivo) {
    static const QStringList kGrupos{"PISAliq",    "PISQtde",    "PISNT",    "PISOutr",
                                     "COFINSAliq", "COFINSQtde", "COFINSNT", "COFINSOutr"};
    QList<std::pair<QString, CamposContribuicao>> situacoes;
    QFile file(arquivo);
    if (!file.open(QIODevice::ReadOnly)) return situacoes;
    QXmlStreamReader xml(&file);
    int profundidade = 0;  // inside a group: how deep, 0 outside
    QStringList codigos;
    CamposContribuicao campos;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString nome = xml.attributes().value(QStringLiteral("name")).toString();
            const QString valor = xml.attributes().value(QStringLiteral("value")).toString();
            if (profundidade > 0) {
                ++profundidade;
                if (xml.name() == QLatin1String("enumeration")) codigos << valor;
                if (nome == QLatin1String("vBC")) campos.aliquota = true;
                if (nome == QLatin1String("qBCProd")) campos.quantidade = true;
                if (nome == QLatin1String("vPIS") || nome == QLatin1String("vCOFINS")) campos.valor = true;
            } else if (xml.name() == QLatin1String("element") && kGrupos.contains(nome)) {
                profundidade = 1;
                codigos.clear();
                campos = {};
            }
        } else if (xml.isEndElement() && profundidade > 0 && --profundidade == 0) {
            for (const QString &codigo : codigos) situacoes.append({codigo, campos});
        }
    }
    return situacoes;
}

}  // namespace

class TestTaxSituations : public QObject {
    Q_OBJECT

private slots:
    // Each code the schemas list for a PIS or COFINS group shows the fields of that group.
    void camposDaContribuicaoNosLeiautes_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::newRow("4.00") << QStringLiteral(QVNFE_SCHEMAS_DIR "/PL_010_V1.30/leiauteNFe_v4.00.xsd");
        QTest::newRow("3.10") << QStringLiteral(QVNFE_SCHEMAS_DIR "/PL_008i2/leiauteNFe_v3.10.xsd");
    }
    void camposDaContribuicaoNosLeiautes() {
        QFETCH(QString, arquivo);
        const QList<std::pair<QString, CamposContribuicao>> situacoes = SituacoesDoLeiaute(arquivo);
        // 01 to 09, 49 to 56, 60 to 67, 70 to 75, 98 and 99, for PIS and for COFINS.
        QCOMPARE(situacoes.size(), 2 * 33);
        for (const auto &[codigo, campos] : situacoes) {
            const CamposContribuicao lidos = CamposDaContribuicao(codigo);
            QVERIFY2(lidos == campos, qPrintable(QStringLiteral("%1: rate %2, quantity %3, value %4")
                                                     .arg(codigo)
                                                     .arg(lidos.aliquota)
                                                     .arg(lidos.quantidade)
                                                     .arg(lidos.valor)));
        }
    }

    // The codes as the editor and older rows hold them: blanks around, a single digit; before a
    // situation is chosen, and for a code no group carries, the rate and the value are offered.
    void camposDaContribuicao_data() {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<CamposContribuicao>("campos");
        const CamposContribuicao aliquota{.aliquota = true, .quantidade = false, .valor = true};
        const CamposContribuicao quantidade{.aliquota = false, .quantidade = true, .valor = true};
        QTest::newRow("01") << "01" << aliquota;
        QTest::newRow("3, a single digit") << "3" << quantidade;
        QTest::newRow("03 with blanks around") << " 03 " << quantidade;
        QTest::newRow("07") << "07" << CamposContribuicao{};
        QTest::newRow("99") << "99" << CamposContribuicao{.aliquota = true, .quantidade = true, .valor = true};
        QTest::newRow("none chosen") << "" << aliquota;
        QTest::newRow("10, of no group") << "10" << aliquota;
    }
    void camposDaContribuicao() {
        QFETCH(QString, situacao);
        QFETCH(CamposContribuicao, campos);
        QVERIFY(CamposDaContribuicao(situacao) == campos);
    }
};

QTEST_GUILESS_MAIN(TestTaxSituations)
#include "test_tax_situations.moc"
