// A clerk of the issuer imports a document of layout 4.00 the issuer received back from another
// installation: an item in ICMS 00 with its FCP and the state's benefit code, an item in ICMS 10
// with the substitution and its FCP. "Importar XML" through the window, saved with "Salvar": the
// stored items carry the situations, bases, rates and values of the document field by field.
// Started through Startup as main() starts it, driven through the widgets only.
#include "app/application.h"
#include "engine/database/pedido_itens_records.h"
#include "engine/database/sql_statement.h"
#include "tests/app/clerk_day.h"
#include "tests/support/fixed_screen.h"
#include "tests/support/private_keyring.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_helpers.h"
#include "ui/main_window.h"
#include "ui_main_window.h"

#include <QFile>
#include <QtTest>

using clerk::Click;
using clerk::FrontWindows;

namespace {

constexpr int kDayLimitMs = 5 * 60 * 1000;

// The supplier's document of the import tests, its items' ICMS given the FCP (item 1, with its
// benefit code) and the substitution (item 2) and its totals made up again by hand:
// vFCP 25.00 x 2 % = 0.50; ST base 75.00 + 40 % = 105.00, 105.00 x 18 % - 13.50 = 5.40, its FCP
// 105.00 x 2 % = 2.10; vNF 100.00 + 5.40 + 2.10 = 107.50.
QByteArray DocumentWithFcp() {
    QFile file(QStringLiteral(QVNFE_IMPORT_FIXTURES "/fornecedor_4.00.xml"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QByteArray xml = file.readAll();
    const auto swap = [&xml](const QByteArray &from, const QByteArray &to) {
        if (xml.indexOf(from) < 0) xml.clear();
        else xml.replace(xml.indexOf(from), from.size(), to);
    };
    swap("<CFOP>5102</CFOP>", "<cBenef>SP850001</cBenef><CFOP>5102</CFOP>");
    swap("<vICMS>4.50</vICMS></ICMS00>", "<vICMS>4.50</vICMS><pFCP>2.00</pFCP><vFCP>0.50</vFCP></ICMS00>");
    swap("<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>75.00</vBC><pICMS>18.00</pICMS><vICMS>13.50</vICMS>"
         "</ICMS00>",
         "<ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>75.00</vBC><pICMS>18.00</pICMS><vICMS>13.50</vICMS>"
         "<modBCST>4</modBCST><pMVAST>40.00</pMVAST><vBCST>105.00</vBCST><pICMSST>18.00</pICMSST>"
         "<vICMSST>5.40</vICMSST><vBCFCPST>105.00</vBCFCPST><pFCPST>2.00</pFCPST><vFCPST>2.10</vFCPST></ICMS10>");
    swap("<vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST>",
         "<vFCP>0.50</vFCP><vBCST>105.00</vBCST><vST>5.40</vST><vFCPST>2.10</vFCPST>");
    swap("<vNF>100.00</vNF>", "<vNF>107.50</vNF>");
    return xml;
}

QString Amount(const std::optional<Decimal> &value) { return value ? value->toString(2) : QStringLiteral("NULL"); }

}  // namespace

class TestTaxImportDay : public QObject, public clerk::Day {
    Q_OBJECT

    testsupport::TemporaryAppFolder home_{QStringLiteral("QvNFe")};
    QTemporaryDir scratch_;

public:
    TestTaxImportDay() : clerk::Day(QStringLiteral("tax_import_")) {}

private:
    void importWithFcp() {
        const QByteArray xml = DocumentWithFcp();
        CLERK_VERIFY2(!xml.isEmpty(), "the supplier's document did not take the FCP");
        const QString path = scratch_.filePath(QStringLiteral("fornecedor_fcp.xml"));
        QFile file(path);
        CLERK_VERIFY2(file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size(), "document not written");
        file.close();
        Click(ui()->sbtnNFe);
        front_->expect(QStringLiteral("Importar XML"), FrontWindows::file(path));
        clickThrough(ui()->btnAbrir, "import");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        shot(QStringLiteral("imported"));
        clickThrough(ui()->btnSalvar, "imported order saved");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        shot(QStringLiteral("saved"));

        BufferedQuery q;
        q.open(form_->dm(), QStringLiteral("select COD_PEDIDOS from PEDIDOS"));
        const int order = q.reader().integer(QStringLiteral("COD_PEDIDOS"));
        QList<ItemPedido> itens;
        MostrarItensPedidos(form_->dm(), order, itens);
        CLERK_COMPARE(itens.size(), 2);
        const ItemPedido &caneta = itens[0];
        const ItemPedido &caderno = itens[1];
        const QStringList stored = {
            caneta.S_TRIB, Amount(caneta.BASE_ICMS), Amount(caneta.VALOR_ICMS), Amount(caneta.PERC_FCP),
            Amount(caneta.VALOR_FCP), caneta.CBENEF, caderno.S_TRIB, Amount(caderno.VALOR_ICMS),
            QString::number(caderno.MODBCST.value_or(-1)), Amount(caderno.PERC_MVAST), Amount(caderno.VALOR_BCST),
            Amount(caderno.ALIQ_ICMSST), Amount(caderno.VALOR_ICMSST), Amount(caderno.BASE_FCPST),
            Amount(caderno.PERC_FCPST), Amount(caderno.VALOR_FCPST), Amount(caderno.VALOR_FCP)};
        CLERK_COMPARE(stored.join(u' '), QStringLiteral("00 25.00 4.50 2.00 0.50 SP850001 10 13.50 4 40.00 105.00 "
                                                        "18.00 5.40 105.00 2.00 2.10 NULL"));
    }

private slots:
    void initTestCase() {
        clock_.start();
        QVERIFY(home_.isValid());
        QVERIFY(scratch_.isValid());
        testsupport::UsePrivateKeyringOrNone(scratch_.path());
        issuerFolder_ = home_.filePath(QStringLiteral("Documentos/Comercio"));
    }

    void day() {
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                runSteps<TestTaxImportDay>(form, {{"settings", &TestTaxImportDay::settings},
                                                  {"issuer", &TestTaxImportDay::issuer},
                                                  {"import", &TestTaxImportDay::importWithFcp},
                                                  {"close", &TestTaxImportDay::closeWindow}});
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
    }
};

int main(int argc, char **argv) {
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(kDayLimitMs + 60000));
    return testsupport::RunOnFixedScreen<QvNFeApplication, TestTaxImportDay>(argc, argv, QSize(1366, 768));
}
#include "test_tax_import_day.moc"
