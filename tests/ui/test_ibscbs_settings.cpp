// The settings' page "IBS/CBS" in the real main window: the year's rates shown as the table has
// them, a year added and refused until its rates are typed, then written; the authority's table of
// classifications replaced from the file the clerk picks, a file refused told and changing nothing.
#include "engine/invoice/aliquotas_ibscbs.h"
#include "engine/invoice/tabela_ibscbs.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_helpers.h"
#include "tests/ui/settings_test.h"
#include "ui/ibscbs_settings_page.h"
#include "ui_ibscbs_settings_page.h"

#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using testsupport::SaveScreenshot;

using testsupport::WriteAll;

namespace {

QStringList Row(const QTableWidget &table, int row) {
    QStringList cells;
    for (int c = 0; c < table.columnCount(); ++c) cells << (table.item(row, c) ? table.item(row, c)->text() : QString());
    return cells;
}

}  // namespace

class TestIbsCbsSettings : public testsupport::SettingsTest {
    Q_OBJECT

    Ui::IbsCbsSettingsPage *page_ = nullptr;

private slots:
    void initTestCase() { makeDatabase(); }
    void init() {
        openOn(&Ui::SettingsPage::tabIBSCBS);
        page_ = settings_->tabIBSCBS->form();
    }
    void cleanup() { closeWindow(); }

    void yearAddedIsRefusedUntilItsRatesAreTyped() {
        QTableWidget &table = *page_->tblAliquotasIBSCBS;
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(Row(table, 0), (QStringList{"2026", "0,9000", "0,1000", "0,0000"}));
        QVERIFY(page_->lblTabelaIBSCBS->text().startsWith(QStringLiteral("18 situações e 138 classificações, 88 para NF-e")));
        SaveScreenshot(form_.get(), QStringLiteral("settings_ibscbs"));

        page_->btnIncluirAnoIBSCBS->click();
        QCOMPARE(Row(table, 1), (QStringList{"2027", "", "", ""}));
        page_->btnGravarAliquotasIBSCBS->click();
        QCOMPARE(questions_.texts(),
                 QStringList{QStringLiteral("A tabela do IBS e da CBS de alíquotas não pode ser usada: linha 2, coluna "
                                            "pCBS (\"\"): informe um percentual de 0 a 100 com até quatro decimais.")});
        QCOMPARE(AliquotasDoAno(2027), std::nullopt);

        questions_.clear();
        table.item(1, 1)->setText(QStringLiteral("8,8"));
        table.item(1, 2)->setText(QStringLiteral("0,05"));
        table.item(1, 3)->setText(QStringLiteral("0,05"));
        page_->btnGravarAliquotasIBSCBS->click();
        QVERIFY(questions_.asked().isEmpty());
        QCOMPARE(AliquotasDoAno(2027)->pCBS, *Decimal::parse(u"8.8"));
        QCOMPARE(Row(table, 1), (QStringList{"2027", "8,8000", "0,0500", "0,0500"}));

        table.setCurrentCell(1, 0);
        page_->btnExcluirAnoIBSCBS->click();
        page_->btnGravarAliquotasIBSCBS->click();
        QCOMPARE(AliquotasDoAno(2027), std::nullopt);
        QCOMPARE(TabelaAliquotasIBSCBS().size(), 1);
    }

    void classificationsReplacedFromAPickedFile() {
        const QString picked = home_.filePath(QStringLiteral("portal.csv"));
        const QByteArray header =
            "cClassTrib;CST;descricao;pRedIBS;pRedCBS;reducaoBC;tribRegular;credPresumido;estornoCredito;"
            "tipoAliquota;documentos;anexoLC214\n";
        WriteAll(picked, header + "000001;000;Integral;0;0;N;N;N;N;Padrão;NFe;0\n200034;200;Alimentos;60;60;N;N;N;N;"
                                  "Padrão;NFCe;7\n");
        questions_.answerFile(picked);
        page_->btnSubstituirClassificacoesIBSCBS->click();
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(questions_.asked().first().kind, ScriptedQuestions::Kind::File);
        QVERIFY(page_->lblTabelaIBSCBS->text().startsWith(QStringLiteral("18 situações e 2 classificações, 1 para NF-e")));
        QCOMPARE(TabelaClassificacaoIBSCBS().classificacoesNFe().size(), 1);

        questions_.clear();
        WriteAll(picked, header + "200034;000;Alimentos;60;60;N;N;N;N;Padrão;NFe;7\n");
        questions_.answerFile(picked);
        page_->btnSubstituirClassificacoesIBSCBS->click();
        QCOMPARE(messages(),
                 QStringList{QStringLiteral("A tabela do IBS e da CBS %1 não pode ser usada: linha 2, coluna CST "
                                            "(\"000\"): não são os três primeiros dígitos da classificação 200034.")
                                 .arg(picked)});
        QVERIFY(page_->lblTabelaIBSCBS->text().startsWith(QStringLiteral("18 situações e 2 classificações")));

        // Cancelled: nothing changes.
        questions_.clear();
        questions_.answerFile(std::nullopt);
        page_->btnSubstituirSituacoesIBSCBS->click();
        QCOMPARE(messages(), QStringList{});
        QCOMPARE(TabelaClassificacaoIBSCBS().situacoes.size(), 18);
    }
};

int main(int argc, char **argv) { return testsupport::SettingsTestMain<TestIbsCbsSettings>(argc, argv); }

#include "test_ibscbs_settings.moc"
