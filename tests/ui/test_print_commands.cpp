// "Imprimir" and the events' print buttons on the real main window over the road's embedded
// database: orders authorised through the simulated authority on loopback, questions scripted,
// the preview replaced by an output that records what was offered. Each button returns the window
// to the invoice list afterwards, also when nothing was printed.
#include "engine/database/sql_statement.h"
#include "reports/gerar_relatorios.h"
#include "tests/engine/issuing/road_fixture.h"
#include "tests/reports/recording_output.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_helpers.h"
#include "tests/support/window_forms.h"
#include "tests/support/window_test.h"
#include "ui/main_window.h"
#include "ui/order_page.h"
#include "ui/order_transmission.h"
#include "ui/print_commands.h"
#include "ui_main_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

using testsupport::RecordingOutput;
using testsupport::RoadFixture;
using testsupport::SaveScreenshot;

namespace {

const QDateTime kMaio2016(QDate(2016, 5, 18), QTime(14, 0, 0));
const QString kArquivoInvalido =
    QStringLiteral("Caminho do Arquivo XML inválido. Selecione um arquivo XML de NFe válido");
const QString kSemLogo = QStringLiteral("Nenhuma Logo selecionada.");

QByteArray Resposta(const QString &chave, const QString &tpEvento, int seq) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEnvEvento versao=\"1.00\" "
               "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>1</idLote><tpAmb>2</tpAmb><cStat>128</cStat>"
               "<retEvento versao=\"1.00\"><infEvento Id=\"ID13516000000000%1\"><tpAmb>2</tpAmb>"
               "<cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo>"
               "<chNFe>%2</chNFe><tpEvento>%3</tpEvento><nSeqEvento>%1</nSeqEvento>"
               "<nProt>13516000000000%1</nProt></infEvento></retEvento></retEnvEvento>")
        .arg(seq)
        .arg(chave, tpEvento)
        .toUtf8();
}

}  // namespace

class TestPrintCommands : public testsupport::WindowTest<testsupport::OverFixture<RoadFixture>> {
    Q_OBJECT

    RecordingOutput output_;
    int nfeClicks_ = 0;

    void openWindow(int order) {
        makeWindow();
        page().printing().setOutput(&output_);
        page().printing().setClock(fixedClock(kMaio2016));
        testsupport::ShowOnOrder(*form_, order);
        output_.offers.clear();
        nfeClicks_ = 0;
        connect(ui()->sbtnNFe, &QAbstractButton::clicked, this, [this] { ++nfeClicks_; });
    }
    // An order authorised through the road, with or without its issuer's logo.
    int authorisedOrder(bool logo) {
        const int order = fixture_.NewOrder({});
        if (fixture_.Click(order).STATUS != 1) return 0;
        QString logoPath;
        if (logo) {
            logoPath = fixture_.Generation().Home() + QStringLiteral("/logo.png");
            QImage red(120, 120, QImage::Format_RGB32);
            red.fill(Qt::red);
            if (!red.save(logoPath)) return 0;
        }
        try {
            executeSql(dm(), QStringLiteral("update SINTEGRA_INFO set LOGO_PATH = :L where COD_SINTEGRA_INFO = :C"),
                       {{QStringLiteral("L"), logoPath},
                        {QStringLiteral("C"), fixture_.Column(order, QStringLiteral("COD_EMITENTE")).toInt()}});
        } catch (const DatabaseError &e) {
            return 0;
        }
        questions().clear();
        return order;
    }
    // An event whose answer file lies at `answerName` under the issuer's folder; the row keeps it as
    // `stored` (by default the name itself).
    int insertEvent(int order, const QString &tpEvento, int seq, const QString &answerName,
                    const QString &stored = QString()) {
        const QString chave = fixture_.Column(order, QStringLiteral("CHAVE_NFE"));
        QFile file(fixture_.IssuerFolder() + u'/' + answerName);
        if (!QDir().mkpath(QFileInfo(file).path()) || !file.open(QIODevice::WriteOnly)) return 0;
        file.write(Resposta(chave, tpEvento, seq));
        file.close();
        return fixture_.Generation().Insert(
            QStringLiteral("EVENTO_NFE"),
            {{QStringLiteral("COD_PEDIDOS"), order},
             {QStringLiteral("CHAVE_NFE"), chave},
             {QStringLiteral("TP_EVENTO"), tpEvento},
             {QStringLiteral("NSEQEVENTO"), seq},
             {QStringLiteral("DATAHORA_EVENTO"), QDateTime(QDate(2016, 5, 1), QTime(9, 59, 58))},
             {QStringLiteral("DATAHORA_REGEVENTO"), QDateTime(QDate(2016, 5, 1), QTime(10, 0, 5))},
             {QStringLiteral("XCORRECAO"), QStringLiteral("Corrige a natureza da operação")},
             {QStringLiteral("XJUSTIFICATIVA"), QStringLiteral("Pedido desistido pelo cliente")},
             {QStringLiteral("XML_RETORNO"), stored.isEmpty() ? answerName : stored}},
            QStringLiteral("COD_EVENTO_NFE"));
    }
    QString pdfPath(int order) { return fixture_.Column(order, QStringLiteral("PDF_PATH")); }

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale::c());
        QVERIFY_OK(fixture_.SetUp(&error_));
        QVERIFY(InstalarLayouts().isEmpty());
    }
    void cleanup() {
        const QString problems = testsupport::CloseWindowOverFixture(form_, questions());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void imprimir_data() {
        QTest::addColumn<bool>("logo");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("with logo") << true << QStringList();
        QTest::newRow("without logo") << false << QStringList{kSemLogo};
    }
    void imprimir() {
        QFETCH(bool, logo);
        QFETCH(QStringList, told);
        const int order = authorisedOrder(logo);
        QVERIFY(order > 0);
        openWindow(order);
        QVERIFY(ui()->sBitBtn4->isEnabled());
        QTest::mouseClick(ui()->sBitBtn4, Qt::LeftButton);

        QCOMPARE(questions().texts(), told);
        const QString stored = pdfPath(order);
        QVERIFY2(stored.startsWith(QStringLiteral("052016/DANFE/")) && stored.endsWith(QStringLiteral(".pdf")),
                 qPrintable(stored));
        QFile pdf(fixture_.IssuerFolder() + u'/' + stored);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        QCOMPARE(output_.offers.size(), 1);
        QVERIFY(output_.offers[0].drawn);
        QCOMPARE(output_.offers[0].pages, 1);
        QCOMPARE(nfeClicks_, 1);
        SaveScreenshot(form_.get(), QStringLiteral("print_commands_%1").arg(logo ? "logo" : "no_logo"));
    }

    // The issuer's logo cannot be read (its column gone for the moment): the user reads why, and the
    // DANFE prints without the logo.
    void logoNotRead() {
        const int order = authorisedOrder(true);
        QVERIFY(order > 0);
        openWindow(order);
        const auto renameLogoColumn = [this](const char *from, const char *to) {
            QVERIFY_RUNS(executeSql(dm(), QStringLiteral("alter table SINTEGRA_INFO alter column %1 to %2")
                                              .arg(QLatin1String(from), QLatin1String(to)),
                                    {}));
            QVERIFY_RUNS(dm().IBTransaction1.commitRetaining());
        };
        renameLogoColumn("LOGO_PATH", "LOGO_FORA");
        // Back before anything else reads the issuer.
        questions().setWhileShown([&](const QString &) { renameLogoColumn("LOGO_FORA", "LOGO_PATH"); });
        QTest::mouseClick(ui()->sBitBtn4, Qt::LeftButton);
        questions().setWhileShown({});

        const QStringList told = questions().texts();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("Erro ao ler a logo do emitente: ")) &&
                     told.first().contains(QStringLiteral("LOGO_PATH")) &&
                     told.first().endsWith(QStringLiteral("\rO documento será impresso sem a logo.")),
                 qPrintable(told.first()));
        QCOMPARE(questions().asked().first().icon, UserQuestions::Icon::Warning);
        QCOMPARE(output_.offers.size(), 1);
        QVERIFY(output_.offers[0].drawn);
        QVERIFY(pdfPath(order).startsWith(QStringLiteral("052016/DANFE/")));
        QCOMPARE(nfeClicks_, 1);
    }

    // Once through the window's own print preview: it shows the DANFE's page and closes unprinted.
    void realPreview() {
        const int order = authorisedOrder(true);
        QVERIFY(order > 0);
        openWindow(order);
        page().printing().setOutput(nullptr);
        int previewPages = -1;
        QString shot;
        int waited = 0;
        QTimer poll;
        poll.setInterval(100);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                // Never left waiting on a dialog that did not appear as expected.
                if (++waited > 100) {
                    for (QWidget *w : QApplication::topLevelWidgets())
                        if (auto *d = qobject_cast<QPrintPreviewDialog *>(w)) d->reject();
                }
                return;
            }
            if (auto *widget = dialog->findChild<QPrintPreviewWidget *>()) previewPages = widget->pageCount();
            dialog->resize(900, 1000);
            shot = SaveScreenshot(dialog, QStringLiteral("print_commands_preview"));
            poll.stop();
            dialog->reject();
        });
        poll.start();
        page().printing().sBitBtn4Click();
        poll.stop();
        QCOMPARE(previewPages, 1);
        QVERIFY(!shot.isEmpty());
        QVERIFY(fixture_.Column(order, QStringLiteral("PDF_PATH")).startsWith(QStringLiteral("052016/DANFE/")));
        QCOMPARE(questions().texts(), QStringList());
    }

    // Nothing to print: the reason is shown, nothing is offered or stored, the list comes back.
    void nothingPrinted_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("order never signed") << "unsigned";
        QTest::newRow("layout removed") << "layout";
        QTest::newRow("no correction letter") << "letter";
        QTest::newRow("no cancellation") << "cancellation";
        QTest::newRow("letter answer missing") << "answer";
    }
    void nothingPrinted() {
        QFETCH(QString, what);
        int order = 0;
        QStringList expected{kArquivoInvalido};
        const QString layout = LayoutPath(QStringLiteral("DANFE_Retrato.json"));
        const QString aside = layout + QStringLiteral(".aside");
        if (what == QLatin1String("unsigned")) {
            order = fixture_.NewOrder({});
            questions().clear();
        } else {
            order = authorisedOrder(true);
            QVERIFY(order > 0);
        }
        if (what == QLatin1String("layout")) {
            QVERIFY(QFile::rename(layout, aside));
            expected = QStringList{QStringLiteral("-3 ERRO: Arquivo DANFE_Retrato.json inexistente. Verifique.")};
        }
        if (what == QLatin1String("answer")) {
            QVERIFY(insertEvent(order, QStringLiteral("110110"), 1, QStringLiteral("sumiu.xml")) > 0);
            QVERIFY(QFile::remove(fixture_.IssuerFolder() + QStringLiteral("/sumiu.xml")));
        }
        const QString before = pdfPath(order);
        openWindow(order);
        if (what == QLatin1String("letter") || what == QLatin1String("answer")) {
            page().printing().sButton11Click();
        } else if (what == QLatin1String("cancellation")) {
            page().printing().sButton12Click();
        } else {
            page().printing().sBitBtn4Click();
        }
        if (what == QLatin1String("layout")) QVERIFY(QFile::rename(aside, layout));
        QCOMPARE(questions().texts(), expected);
        QVERIFY(output_.offers.isEmpty());
        QCOMPARE(pdfPath(order), before);
        QCOMPARE(nfeClicks_, 1);
        SaveScreenshot(form_.get(), QStringLiteral("print_commands_nothing_%1").arg(what));
    }

    // A stored path prints whatever form its row keeps it in: the events' backslashes, the
    // inutilização's leading separator, this program's slashes.
    void storedPathForms_data() {
        QTest::addColumn<QString>("separator");
        QTest::addColumn<bool>("leading");
        QTest::newRow("slashes") << "/" << false;
        QTest::newRow("backslashes") << "\\" << false;
        QTest::newRow("leading backslash") << "\\" << true;
        QTest::newRow("leading slash") << "/" << true;
    }
    void storedPathForms() {
        QFETCH(QString, separator);
        QFETCH(bool, leading);
        const auto stored = [&](const QString &path) {
            return (leading ? separator : QString()) + QString(path).replace(u'/', separator);
        };
        const int order = authorisedOrder(true);
        QVERIFY(order > 0);
        const QString signedFile = fixture_.Column(order, QStringLiteral("XML_ASSINATURA"));
        QVERIFY(signedFile.contains(u'/'));
        QVERIFY_RUNS(executeSql(dm(), QStringLiteral("update PEDIDOS set XML_ASSINATURA = :X where COD_PEDIDOS = :C"),
                                {{QStringLiteral("X"), stored(signedFile)}, {QStringLiteral("C"), order}}));
        const QString letter = QStringLiteral("052016/CartaCorrecao/4. Retorno/CCe_NF_%1_.xml").arg(order);
        const QString cancellation = QStringLiteral("052016/Cancelamento/4. Retorno/Canc_NF_%1_.xml").arg(order);
        QVERIFY(insertEvent(order, QStringLiteral("110110"), 1, letter, stored(letter)) > 0);
        QVERIFY(insertEvent(order, QStringLiteral("110111"), 1, cancellation, stored(cancellation)) > 0);

        openWindow(order);
        page().printing().sBitBtn4Click();
        page().printing().sButton11Click();
        page().printing().sButton12Click();
        QCOMPARE(questions().texts(), QStringList());
        QCOMPARE(output_.offers.size(), 3);
        QVERIFY(pdfPath(order).startsWith(QStringLiteral("052016/DANFE/")));
        QVERIFY(QFileInfo::exists(fixture_.IssuerFolder() +
                                  QStringLiteral("/052016/CartaCorrecao/Carta_PDF/CCe_NF_%1_.pdf").arg(order)));
        QVERIFY(QFileInfo::exists(fixture_.IssuerFolder() +
                                  QStringLiteral("/052016/Cancelamento/Cancelamento_PDF/Canc_NF_%1_.pdf").arg(order)));
    }

    // The order's events cannot be read (a column gone for the moment): the print tells the
    // database's reason, not that the file is missing, and prints nothing.
    void eventsNotRead_data() {
        QTest::addColumn<bool>("letter");
        QTest::addColumn<bool>("picked");  // a letter clicked in the events window
        QTest::newRow("latest letter") << true << false;
        QTest::newRow("picked letter") << true << true;
        QTest::newRow("cancellation") << false << false;
    }
    void eventsNotRead() {
        QFETCH(bool, letter);
        QFETCH(bool, picked);
        const int order = authorisedOrder(true);
        QVERIFY(order > 0);
        const int evento = insertEvent(order, letter ? QStringLiteral("110110") : QStringLiteral("110111"), 1,
                                       letter ? QStringLiteral("CCe_X1.xml") : QStringLiteral("Canc_X.xml"));
        QVERIFY(evento > 0);
        openWindow(order);
        page().printing().CartaSelecionada = picked ? evento : 0;
        const auto renameColumn = [this](const char *from, const char *to) {
            QVERIFY_RUNS(executeSql(dm(),
                                    QStringLiteral("alter table EVENTO_NFE alter column %1 to %2")
                                        .arg(QLatin1String(from), QLatin1String(to)),
                                    {}));
            QVERIFY_RUNS(dm().IBTransaction1.commitRetaining());
        };
        renameColumn("NSEQEVENTO", "NSEQ_FORA");
        questions().setWhileShown([&](const QString &) { renameColumn("NSEQ_FORA", "NSEQEVENTO"); });
        if (letter) {
            page().printing().sButton11Click();
        } else {
            page().printing().sButton12Click();
        }
        questions().setWhileShown({});

        const QStringList told = questions().texts();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first() != kArquivoInvalido && told.first().contains(QStringLiteral("NSEQEVENTO")),
                 qPrintable(told.first()));
        QCOMPARE(questions().asked().first().icon, UserQuestions::Icon::Error);
        QCOMPARE(output_.offers.size(), 0);
    }

    // The letter printed is the current order's latest, never another order's; the one clicked in
    // the events window when it is this order's. The cancellation likewise.
    void imprimirEventos() {
        const int order = authorisedOrder(true);
        QVERIFY(order > 0);
        const int other = authorisedOrder(true);
        QVERIFY(other > 0);
        const int primeira = insertEvent(order, QStringLiteral("110110"), 1, QStringLiteral("CCe_A1.xml"));
        QVERIFY(insertEvent(order, QStringLiteral("110110"), 2, QStringLiteral("CCe_A2.xml")) > 0);
        const int alheia = insertEvent(other, QStringLiteral("110110"), 3, QStringLiteral("CCe_B3.xml"));
        QVERIFY(alheia > 0);
        QVERIFY(insertEvent(order, QStringLiteral("110111"), 1, QStringLiteral("Canc_A.xml")) > 0);
        const QString cartas = fixture_.IssuerFolder() + QStringLiteral("/052016/CartaCorrecao/Carta_PDF/");

        openWindow(order);
        page().printing().CartaSelecionada = alheia;  // another order's letter is not printed
        page().printing().sButton11Click();
        QVERIFY(QFileInfo::exists(cartas + QStringLiteral("CCe_A2.pdf")));
        QVERIFY(!QFileInfo::exists(cartas + QStringLiteral("CCe_A1.pdf")));
        QVERIFY(!QFileInfo::exists(cartas + QStringLiteral("CCe_B3.pdf")));

        page().printing().CartaSelecionada = primeira;
        page().printing().sButton11Click();
        QVERIFY(QFileInfo::exists(cartas + QStringLiteral("CCe_A1.pdf")));

        page().printing().sButton12Click();
        QVERIFY(QFileInfo::exists(fixture_.IssuerFolder() +
                                  QStringLiteral("/052016/Cancelamento/Cancelamento_PDF/Canc_A.pdf")));
        QCOMPARE(questions().texts(), QStringList());
        QCOMPARE(output_.offers.size(), 3);
        for (const RecordingOutput::Offer &offer : output_.offers) QVERIFY(offer.drawn);
        QCOMPARE(nfeClicks_, 3);
        SaveScreenshot(form_.get(), QStringLiteral("print_commands_events"));
    }
};

QTEST_MAIN(TestPrintCommands)
#include "test_print_commands.moc"
