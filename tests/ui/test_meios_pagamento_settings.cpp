// The payment means table in the real main window: installed in the application folder with the
// program's table, offered on a new invoice, replaced from the file the clerk picks on the settings
// page "Nota Fiscal" (the means offered change with it); a file refused whole, naming its line and
// column, changes nothing; an order whose means the table no longer has shows its code and keeps it.
#include "engine/orders/meio_pagamento.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_helpers.h"
#include "tests/ui/settings_test.h"
#include "ui/invoice_data_page.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QtTest>

using testsupport::ReadAll;
using testsupport::SaveScreenshot;
using testsupport::WriteAll;

namespace {

QStringList Offered(const QComboBox &combo) {
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
    return texts;
}

}  // namespace

class TestMeiosPagamentoSettings : public testsupport::SettingsTest {
    Q_OBJECT

    QComboBox &meios() { return *form_->findChild<QComboBox *>(QStringLiteral("cmbMeioPagamento")); }
    // The means a new invoice offers.
    QStringList offeredOnANewInvoice() {
        form_->showPage(3);
        form_->btnNovoClick();
        const QStringList offered = Offered(meios());
        QTest::mouseClick(form_->findChild<QPushButton *>(QStringLiteral("btnCancelar")), Qt::LeftButton);
        return offered;
    }
    void replaceWith(const QByteArray &content) {
        const QString picked = home_.filePath(QStringLiteral("meios_escolhidos.csv"));
        WriteAll(picked, content);
        questions_.clear();
        questions_.answerFile(picked);
        showSettings(&Ui::SettingsPage::tabNotaFiscal);
        settings_->btnSubstituirMeiosPagamento->click();
    }

private slots:
    void initTestCase() { makeDatabase(); }
    void init() { openOn(&Ui::SettingsPage::tabNotaFiscal); }
    void cleanup() { closeWindow(); }

    void replacedTableChangesWhatIsOffered() {
        // The program's table, installed in the application folder.
        QVERIFY(QFile::exists(meiosPagamentoFile()));
        QCOMPARE(settings_->lblMeiosPagamento->text().section(u' ', 0, 1), QStringLiteral("22 meios"));
        QVERIFY(offeredOnANewInvoice().contains(QStringLiteral("91 - Pagamento Posterior")));
        // The page the table is replaced on, as the clerk finds it.
        showSettings(&Ui::SettingsPage::tabNotaFiscal);
        QVERIFY(settings_->grpMeiosPagamento->isVisible());
        SaveScreenshot(form_.get(), QStringLiteral("settings_meios_pagamento"));

        replaceWith("CODIGO;DESCRICAO;SEM_VALOR_PAGO\n01;Dinheiro;0\n25;Moeda social;0\n90;Sem pagamento;1\n"
                    "99;Outros;0\n");
        QCOMPARE(messages(), QStringList{});
        QCOMPARE(settings_->lblMeiosPagamento->text().section(u' ', 0, 1), QStringLiteral("4 meios"));
        QCOMPARE(offeredOnANewInvoice(), (QStringList{"", "01 - Dinheiro", "25 - Moeda social", "90 - Sem pagamento",
                                                      "99 - Outros"}));
        QVERIFY(MeioSemValorPago(QStringLiteral("90")));
        QVERIFY(!MeioPagamentoDoCodigo(QStringLiteral("17")));

        // An order of the earlier table: its code shown as it is, and kept.
        InvoiceDataPage *data = form_->findChild<InvoiceDataPage *>();
        QVERIFY(data);
        data->mostrarMeioPagamento(QStringLiteral("17"), QString());
        QCOMPARE(meios().currentText(), QStringLiteral("17"));
        QCOMPARE(data->meioPagamento(), QStringLiteral("17"));
    }

    // Each file is refused whole, naming its line and column; the table in use stays as it was.
    void badFileIsRefusedWhole_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("code of three digits")
            << QByteArray("CODIGO;DESCRICAO;SEM_VALOR_PAGO\n01;Dinheiro;0\n177;PIX;0\n99;Outros;0\n")
            << "linha 3, coluna CODIGO: \"177\" não é um código de dois dígitos.";
        QTest::newRow("code twice") << QByteArray("CODIGO;DESCRICAO;SEM_VALOR_PAGO\n01;Dinheiro;0\n01;Cheque;0\n")
                                    << "linha 3, coluna CODIGO: o código 01 aparece mais de uma vez.";
        QTest::newRow("flag neither 0 nor 1")
            << QByteArray("CODIGO;DESCRICAO;SEM_VALOR_PAGO\n91;Pagamento Posterior;S\n99;Outros;0\n")
            << "linha 2, coluna SEM_VALOR_PAGO: \"S\" não é 0 nem 1.";
        QTest::newRow("empty description") << QByteArray("CODIGO;DESCRICAO;SEM_VALOR_PAGO\n01;;0\n99;Outros;0\n")
                                           << "linha 2, coluna DESCRICAO: a descrição está vazia.";
        QTest::newRow("column missing") << QByteArray("CODIGO;DESCRICAO\n01;Dinheiro\n99;Outros\n")
                                        << "linha 1, coluna SEM_VALOR_PAGO: a coluna falta no cabeçalho.";
        QTest::newRow("without 99") << QByteArray("CODIGO;DESCRICAO;SEM_VALOR_PAGO\n01;Dinheiro;0\n")
                                    << "linha 3, coluna CODIGO: a tabela não traz o código 99 (Outros).";
    }
    void badFileIsRefusedWhole() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QByteArray before = ReadAll(meiosPagamentoFile());
        const QStringList offered = offeredOnANewInvoice();
        replaceWith(content);
        const QString picked = home_.filePath(QStringLiteral("meios_escolhidos.csv"));
        QCOMPARE(messages(),
                 QStringList{QStringLiteral("Tabela de meios de pagamento %1, %2").arg(picked, reason)});
        QCOMPARE(ReadAll(meiosPagamentoFile()), before);
        QCOMPARE(offeredOnANewInvoice(), offered);
    }
};

int main(int argc, char **argv) { return testsupport::SettingsTestMain<TestMeiosPagamentoSettings>(argc, argv); }

#include "test_meios_pagamento_settings.moc"
