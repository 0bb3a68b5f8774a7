// The settings' page "IBS/CBS" in the real main window: the year's rates shown as the table has
// them, a year added and refused until its rates are typed, then written; the authority's table of
// classifications replaced from the file the clerk picks, a file refused told and changing nothing.
#include "engine/invoice/aliquotas_ibscbs.h"
#include "tests/support/test_helpers.h"
#include "engine/invoice/tabela_ibscbs.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/window_test.h"
#include "ui/ibscbs_settings_page.h"
#include "ui/settings_page.h"
#include "ui_ibscbs_settings_page.h"
#include "ui_settings_page.h"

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

// The messages the clerk was shown, without the file choices.
QStringList Messages(const ScriptedQuestions &questions) {
    QStringList texts;
    for (const ScriptedQuestions::Asked &asked : questions.asked()) {
        if (asked.kind != ScriptedQuestions::Kind::File) texts << asked.text;
    }
    return texts;
}

}  // namespace

class TestIbsCbsSettings : public testsupport::WindowTest<> {
    Q_OBJECT

    Ui::IbsCbsSettingsPage *page_ = nullptr;

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        testsupport::UseTestHome(home_);
        QString error;
        QVERIFY2(database_.Create(&error), qPrintable(error));
    }
    void init() {
        QVERIFY(testsupport::OpenMainWindow(form_, database_.Dm(), questions_));
        form_->sbtnConfigClick();
        Ui::SettingsPage &settings = *form_->settings().form();
        settings.sPageControl4->setCurrentWidget(settings.tabIBSCBS);
        page_ = settings.tabIBSCBS->form();
    }
    void cleanup() {
        form_.reset();
        QVERIFY2(questions_.problems().isEmpty(), qPrintable(questions_.problems().join('\n')));
        UserQuestions::setCurrent(nullptr);
    }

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
        QVERIFY2(Messages(questions_).isEmpty(), qPrintable(Messages(questions_).join('\n')));
        QCOMPARE(questions_.asked().first().kind, ScriptedQuestions::Kind::File);
        QVERIFY(page_->lblTabelaIBSCBS->text().startsWith(QStringLiteral("18 situações e 2 classificações, 1 para NF-e")));
        QCOMPARE(TabelaClassificacaoIBSCBS().classificacoesNFe().size(), 1);

        questions_.clear();
        WriteAll(picked, header + "200034;000;Alimentos;60;60;N;N;N;N;Padrão;NFe;7\n");
        questions_.answerFile(picked);
        page_->btnSubstituirClassificacoesIBSCBS->click();
        QCOMPARE(Messages(questions_),
                 QStringList{QStringLiteral("A tabela do IBS e da CBS %1 não pode ser usada: linha 2, coluna CST "
                                            "(\"000\"): não são os três primeiros dígitos da classificação 200034.")
                                 .arg(picked)});
        QVERIFY(page_->lblTabelaIBSCBS->text().startsWith(QStringLiteral("18 situações e 2 classificações")));

        // Cancelled: nothing changes.
        questions_.clear();
        questions_.answerFile(std::nullopt);
        page_->btnSubstituirSituacoesIBSCBS->click();
        QCOMPARE(Messages(questions_), QStringList{});
        QCOMPARE(TabelaClassificacaoIBSCBS().situacoes.size(), 18);
    }
};

QTEST_MAIN(TestIbsCbsSettings)
#include "test_ibscbs_settings.moc"
