// "Duplicar Nota" and "Importar XML" on the invoice page: the real main window over the road's
// embedded database, questions scripted. A copy becomes the list's current order; an imported
// document, saved through the window, stores the items it was generated from, and a supplier's
// nfeProc its bill, instalments and payment's means.
#include "common/app_folder.h"
#include "engine/database/sql_statement.h"
#include "engine/importing/ler_nfe_importacao.h"
#include "tests/engine/issuing/road_fixture.h"
#include "tests/support/main_window_driver.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/window_records.h"
#include "tests/support/test_helpers.h"
#include "tests/support/window_forms.h"
#include "tests/support/window_test.h"
#include "ui/currency_edit.h"
#include "ui/lookup_combo_box.h"
#include "ui/main_window.h"
#include "ui/order_commands.h"
#include "ui/order_page.h"
#include "ui_main_window.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

using testsupport::GenerationFixture;
using testsupport::RoadFixture;
using testsupport::SaveScreenshot;

namespace {

// The det elements of a document (every item's product and taxes).
QMap<QString, QString> Items(const QByteArray &xml) {
    QMap<QString, QString> items;
    const auto all = GenerationFixture::Elements(xml);
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("det"))) items.insert(it.key(), it.value());
    }
    return items;
}

}  // namespace

class TestOrderCommands : public testsupport::WindowTest<testsupport::OverFixture<RoadFixture>> {
    Q_OBJECT

    QTemporaryDir files_;

    void openWindow(int order) {
        makeWindow();
        page().setClock(fixedClock(QDateTime(QDate(2015, 12, 10), QTime(9, 30))));
        page().commands().setClock(fixedClock(QDateTime(QDate(2015, 12, 11), QTime(10, 0))));
        testsupport::ShowOnOrder(*form_, order);
    }
    // The fixture's issuers with the address of a register, which an order's pickup place shows (the
    // import takes the first issuer of the document's CNPJ, which earlier cases registered too).
    void giveIssuersAnAddress() {
        QVERIFY_RUNS(
            executeSql(dm(),
                       QStringLiteral("update SINTEGRA_INFO set LOGRADOURO = 'Rua da Indústria', NRO = '100', "
                                      "BAIRRO = 'Comércio', CEP = '40000000', MUNICIPIO = 'Salvador', UF = 'BA', "
                                      "PAIS = 'Brasil', COD_PAIS = 1058, COD_UF = 29, COD_MUNICIPIO = 2927408"),
                       {}));
    }
    // The document generated for `order`, as a file to import.
    QString documentFile(int order, const QString &name) {
        const QString path = files_.filePath(name);
        testsupport::WriteAll(path, generated(order));
        return path;
    }
    void importFile(const QString &path) {
        questions().answerFile(path);
        QVERIFY(ui()->btnAbrir->isEnabled());
        QTest::mouseClick(ui()->btnAbrir, Qt::LeftButton);
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
    }
    // What the document does not carry, as the user completes it before saving.
    void completeImported(const QByteArray &document) {
        if (ui()->sEdit73->text().isEmpty()) ui()->sEdit73->setText(QStringLiteral("fiscal@emitente.com.br"));
        if (ui()->sComboBox22->currentIndex() < 0) {
            const QString indIEDest = GenerationFixture::Elements(document).value(QStringLiteral("dest/indIEDest"));
            ui()->sComboBox22->setCurrentIndex(
                ui()->sComboBox22->findText(indIEDest + QStringLiteral(" - "), Qt::MatchStartsWith));
        }
        // The place of the event comes from the issuer's municipality, which in this fixture lies in
        // another state than the invoice's: the user picks one of the invoice's state.
        if (!ui()->sDBLookupComboBox12->keyValue().isValid()) ui()->sDBLookupComboBox12->setCurrentIndex(0);
        // A document of layout 3.10 names no payment's means, which the order needs under 4.00.
        if (ui()->cmbMeioPagamento->currentText().isEmpty())
            ui()->cmbMeioPagamento->setCurrentIndex(ui()->cmbMeioPagamento->findData(QStringLiteral("01")));
    }
    // "Editar" and "Salvar" of the order shown; false (with the questions' texts) when it was refused.
    // The sample's carrier document has wrong check digits, which an edit refuses: it is cleared.
    bool editAndSave(const std::function<void()> &change = {}) {
        form_->btnEditarClick();
        if (modeName(form_->mode()) != QLatin1String("Editar")) return false;
        ui()->sEdit102->clear();
        if (change) change();
        form_->btnSalvarClick();
        if (modeName(form_->mode()) == QLatin1String("Browse")) return true;
        for (QLabel *caption : form_->findChildren<QLabel *>()) {
            if (caption->buddy() && caption->font().bold())
                qWarning("marked as missing: %s", qPrintable(caption->buddy()->objectName()));
        }
        return false;
    }
    QByteArray generated(int order) {
        const ResultadoGeracao r = fixture_.Generation().Generate(order);
        if (!r.error.isEmpty()) QVNFE_FAIL_TEST(r.error);
        QFile f(r.CaminhoArquivo);
        if (!f.open(QIODevice::ReadOnly)) QVNFE_FAIL_TEST(r.CaminhoArquivo);
        return f.readAll();
    }

private slots:
    void initTestCase() { QVERIFY_OK(fixture_.SetUp(&error_)); }
    void cleanup() {
        const QString problems = testsupport::CloseWindowOverFixture(form_, questions());
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    void duplicarNota() {
        const int order = fixture_.NewOrder({});
        openWindow(order);
        const int pedidos = count(QStringLiteral("PEDIDOS"));
        QVERIFY(ui()->D1->isEnabled());
        ui()->D1->trigger();
        QVERIFY2(questions().texts().isEmpty(), qPrintable(questions().texts().join(u'\n')));
        QCOMPARE(count(QStringLiteral("PEDIDOS")), pedidos + 1);
        const int copy = currentOrder();
        QVERIFY(copy > order);
        QCOMPARE(form_->CodPedidoAtual, copy);
        QCOMPARE(fixture_.Column(copy, QStringLiteral("NUM_NF")), QString());
        QCOMPARE(fixture_.Column(copy, QStringLiteral("NOME_DESTINATARIO")),
                 fixture_.Column(order, QStringLiteral("NOME_DESTINATARIO")));
        // The page shows the copy.
        QCOMPARE(page().SqlPesqPedidos.COD_PEDIDOS, copy);
    }

    // A copy the database refuses leaves no new order and shows the database's message.
    void duplicarNotaRecusada() {
        const int order = fixture_.NewOrder({});
        openWindow(order);
        QVERIFY_RUNS(executeSql(dm(), "create exception COPIA_RECUSADA 'copia recusada pelo banco'", {}));
        QVERIFY_RUNS(executeSql(dm(),
                                "create trigger COPIA_FALHA for PEDIDOS_ITENS active before insert position 10 as "
                                "begin exception COPIA_RECUSADA; end",
                                {}));
        const int pedidos = count(QStringLiteral("PEDIDOS"));
        const int itens = count(QStringLiteral("PEDIDOS_ITENS"));
        ui()->D1->trigger();
        QVERIFY_RUNS(executeSql(dm(), "drop trigger COPIA_FALHA", {}));
        QVERIFY_RUNS(executeSql(dm(), "drop exception COPIA_RECUSADA", {}));
        const QStringList told = questions().texts();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().contains(QStringLiteral("copia recusada pelo banco")), qPrintable(told.first()));
        QCOMPARE(count(QStringLiteral("PEDIDOS")), pedidos);
        QCOMPARE(count(QStringLiteral("PEDIDOS_ITENS")), itens);
        QCOMPARE(currentOrder(), order);
    }

    // "Enviar por E-mail" runs the mail of the current order, which tells why it sent nothing while
    // the mail account is not configured.
    void enviarPorEmail() {
        const int order = fixture_.NewOrder({});
        QCOMPARE(fixture_.Click(order).STATUS, 1);
        questions().clear();
        openWindow(order);
        QVERIFY(ui()->E3->isEnabled());
        ui()->E3->trigger();
        const QStringList told = questions().texts();
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("O e-mail não foi enviado.")), qPrintable(told.first()));
        QVERIFY2(told.first().contains(QStringLiteral("[Email]")), qPrintable(told.first()));
    }

    // A document the program wrote, imported and saved through the window, is generated again with
    // the same items.
    void importarXmlESalvar() {
        const int order = fixture_.NewOrder({});
        giveIssuersAnAddress();
        const QByteArray original = generated(order);
        const QString path = files_.filePath(QStringLiteral("importada.xml"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(original), original.size());
        }
        openWindow(order);
        const int pedidos = count(QStringLiteral("PEDIDOS"));
        importFile(path);
        // "Importar XML" stays at hand: a second import starts the new invoice again.
        importFile(path);
        QVERIFY(page().pedidoImportado.has_value());
        QCOMPARE(page().commands().itensImportados().size(), 1);
        // The imported item is a row of the item list, which the save stores.
        QCOMPARE(ui()->sListView1->topLevelItemCount(), 1);
        const auto elements = GenerationFixture::Elements(original);
        QCOMPARE(ui()->sEdit35->text(), elements.value(QStringLiteral("emit/xNome")));
        QCOMPARE(ui()->sEdit41->text(), elements.value(QStringLiteral("emit/CNPJ")));
        QCOMPARE(ui()->sEdit49->text(), elements.value(QStringLiteral("dest/xNome")));

        // What the document does not carry, the user completes before saving.
        QVERIFY(ui()->sEdit73->text().isEmpty());
        ui()->sEdit73->setText(QStringLiteral("fiscal@emitente.com.br"));
        if (ui()->sComboBox22->currentIndex() < 0) {
            const QString indIEDest = elements.value(QStringLiteral("dest/indIEDest"));
            ui()->sComboBox22->setCurrentIndex(
                ui()->sComboBox22->findText(indIEDest + QStringLiteral(" - "), Qt::MatchStartsWith));
            QVERIFY(ui()->sComboBox22->currentIndex() >= 0);
        }
        // The place of the event comes from the issuer's municipality, which in this fixture lies in
        // another state than the invoice's: the user picks one of the invoice's state.
        if (!ui()->sDBLookupComboBox12->keyValue().isValid()) ui()->sDBLookupComboBox12->setCurrentIndex(0);
        // A document of layout 3.10 names no payment's means, which the order needs under 4.00.
        QCOMPARE(ui()->cmbMeioPagamento->currentText(), QString());
        ui()->cmbMeioPagamento->setCurrentIndex(ui()->cmbMeioPagamento->findData(QStringLiteral("01")));
        form_->btnSalvarClick();
        QVERIFY2(questions().problems().isEmpty(), qPrintable(questions().problems().join(u'\n')));
        QVERIFY2(count(QStringLiteral("PEDIDOS")) == pedidos + 1, qPrintable(questions().texts().join(u'\n')));
        const int saved = form_->CodPedidoAtual;
        QVERIFY2(saved > order, qPrintable(questions().texts().join(u'\n')));
        QCOMPARE(fixture_.Column(saved, QStringLiteral("COD_CLI_DESTINATARIO")).toInt(), 0);
        QCOMPARE(Items(generated(saved)), Items(original));

        // The saved order, its recipient without a register row, is edited and saved again: it keeps
        // that recipient.
        const QString endereco = fixture_.Column(saved, QStringLiteral("ENDERECO_DESTINATARIO"));
        QVERIFY(!endereco.isEmpty());
        testsupport::SelectOrder(*form_, saved);
        QVERIFY2(editAndSave([this] { ui()->sComboBox7->setEditText(QStringLiteral("Venda corrigida")); }),
                 qPrintable(questions().texts().join(u'\n')));
        QCOMPARE(fixture_.Column(saved, QStringLiteral("NATUREZA_OP")), QStringLiteral("Venda corrigida"));
        QCOMPARE(fixture_.Column(saved, QStringLiteral("COD_CLI_DESTINATARIO")).toInt(), 0);
        QCOMPARE(fixture_.Column(saved, QStringLiteral("ENDERECO_DESTINATARIO")), endereco);
        QCOMPARE(fixture_.Column(saved, QStringLiteral("NOME_DESTINATARIO")),
                 elements.value(QStringLiteral("dest/xNome")));
    }

    // A supplier's document of layout 4.00, kept as its nfeProc: the final consumer "0 - Não", the
    // payment's means with its description, the bill and both instalments are on the new invoice's
    // pages and are saved with it.
    void importarXmlCobrancaEMeioPagamento() {
        const int order = fixture_.NewOrder({});
        giveIssuersAnAddress();
        QByteArray nfe = testsupport::ReadAll(QStringLiteral(QVNFE_IMPORT_FIXTURES "/fornecedor_4.00.xml"));
        nfe = nfe.mid(nfe.indexOf("?>") + 2).trimmed();
        const QString path = files_.filePath(QStringLiteral("fornecedor-procNFe.xml"));
        testsupport::WriteAll(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                    "versao=\"4.00\">" + nfe + "<protNFe versao=\"4.00\"><infProt><cStat>100</cStat>"
                                    "</infProt></protNFe></nfeProc>");
        openWindow(order);
        const int pedidos = count(QStringLiteral("PEDIDOS"));
        importFile(path);
        QCOMPARE(ui()->sComboBox16->currentText(), QStringLiteral("0 - Não"));
        QCOMPARE(ui()->sComboBox12->currentText(), QStringLiteral("1 - Pagamento à Prazo"));
        QCOMPARE(ui()->cmbMeioPagamento->currentText(), QStringLiteral("99 - Outros"));
        QCOMPARE(ui()->edtDescricaoMeioPagamento->text(), QStringLiteral("Permuta de mercadorias"));
        QVERIFY(ui()->edtDescricaoMeioPagamento->isEnabled());
        QCOMPARE(ui()->sEdit100->text(), QStringLiteral("1234"));
        QCOMPARE(ui()->sCurrencyEdit15->value(), Decimal::fromInteger(100));
        QTreeWidget *list = ui()->sListView2;
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE((QStringList{list->topLevelItem(1)->text(0), list->topLevelItem(1)->text(1), list->topLevelItem(1)->text(2)}),
                 (QStringList{"002", "13/05/2026", "50,00"}));
        ui()->sPageControl3->setCurrentWidget(ui()->tabCobranca);
        SaveScreenshot(form_.get(), QStringLiteral("order_commands_import_billing"));

        completeImported(nfe);
        form_->btnSalvarClick();
        QVERIFY2(count(QStringLiteral("PEDIDOS")) == pedidos + 1, qPrintable(questions().texts().join(u'\n')));
        const int saved = form_->CodPedidoAtual;
        QCOMPARE(fixture_.Column(saved, QStringLiteral("INDFINAL")), QStringLiteral("0"));
        QCOMPARE(fixture_.Column(saved, QStringLiteral("MEIO_PAGAMENTO")), QStringLiteral("99"));
        QCOMPARE(fixture_.Column(saved, QStringLiteral("DESCRICAO_MEIO_PAGAMENTO")), QStringLiteral("Permuta de mercadorias"));
        QCOMPARE(fixture_.Column(saved, QStringLiteral("NUMERO_FATURA")), QStringLiteral("1234"));
        QList<Duplicata> duplicatas;
        QVERIFY_RUNS(MostrarCobrancas(dm(), saved, duplicatas));
        QCOMPARE(duplicatas.size(), 2);
        QCOMPARE(duplicatas[0].NUM_DUPLICATA, QStringLiteral("001"));
        QCOMPARE(duplicatas[0].DATA_VENC, QDate(2026, 4, 13));
        QCOMPARE(duplicatas[1].VALOR, Decimal::fromInteger(50));
    }

    // A document whose authorised total the items do not give (the program's calculation gives
    // 100,00 where it says 95,70): the clerk is shown both values of each total that differs, the
    // page and the saved order keep the document's, and so does a later save with the items as they
    // came.
    void importarXmlTotaisDoDocumento() {
        const int order = fixture_.NewOrder({});
        giveIssuersAnAddress();
        QByteArray nfe = testsupport::ReadAll(QStringLiteral(QVNFE_IMPORT_FIXTURES "/fornecedor_4.00.xml"));
        QVERIFY(nfe.contains("<vNF>100.00</vNF>"));
        nfe.replace("<vNF>100.00</vNF>", "<vNF>95.70</vNF>");
        const QString path = files_.filePath(QStringLiteral("totais-autorizados.xml"));
        testsupport::WriteAll(path, nfe);
        openWindow(order);
        importFile(path);
        QCOMPARE(questions().texts().filter(QStringLiteral("totais da nota importada")),
                 QStringList{TextoDiferencasDosTotais(
                     {{QStringLiteral("vNF"), QStringLiteral("Valor Total Nota"), *Decimal::parse(u"95.70"),
                       Decimal::fromInteger(100)}})});
        QVERIFY(questions().texts().filter(QStringLiteral("totais da nota importada")).value(0).contains(
            QStringLiteral("Valor Total Nota (vNF): na nota 95,70; calculado pelos itens 100,00")));
        QCOMPARE(ui()->sCurrencyEdit12->text(), QStringLiteral("95,70"));
        QCOMPARE(ui()->sCurrencyEdit11->text(), QStringLiteral("100,00"));
        SaveScreenshot(form_.get(), QStringLiteral("order_commands_import_document_totals"));

        completeImported(nfe);
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        const int saved = form_->CodPedidoAtual;
        const auto guardado = [this, saved] {
            Pedido p;
            QVERIFY_RUNS(LerPedido(dm(), saved, p));
            QCOMPARE(p.VALOR_TOTALNF, Decimal::parse(u"95.70"));
            QCOMPARE(p.VALOR_TOTALPRODUTO, Decimal::fromInteger(100));
            QVERIFY(p.TOTAIS_DO_DOCUMENTO);
        };
        guardado();

        testsupport::SelectOrder(*form_, saved);
        QVERIFY2(editAndSave([this] { ui()->sComboBox7->setEditText(QStringLiteral("Venda corrigida")); }),
                 qPrintable(questions().texts().join(u'\n')));
        guardado();
    }

    // An import dropped ("Cancelar", or a new invoice) is not held: the next edit of another order
    // saves that order's own parties, not the dropped document's.
    void importarXmlDescartado_data() {
        QTest::addColumn<QString>("drop");
        QTest::newRow("Cancelar") << "Cancelar";
        QTest::newRow("Novo, then Cancelar") << "Novo";
    }
    void importarXmlDescartado() {
        QFETCH(QString, drop);
        const int order = fixture_.NewOrder({});
        const int customer = testsupport::InsertWindowCadastro(dm(), QStringLiteral("Cliente Cadastrado"),
                                                               QStringLiteral("C"), QStringLiteral("12345678909"));
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                                     {{QStringLiteral("COD_CLI_DESTINATARIO"), customer},
                                      {QStringLiteral("END_RETIRADA_DIF"), 0},
                                      {QStringLiteral("COD_PAIS_ENTREGA"), 1058},
                                      {QStringLiteral("COD_UF_ENTREGA"), 33}});
        const QString path = documentFile(order, QStringLiteral("descartada.xml"));
        openWindow(order);
        importFile(path);
        if (drop == QLatin1String("Novo")) {
            form_->btnNovoClick();
        } else {
            // The imported invoice is not dropped without a question; "Não" keeps it.
            questions().answerYesNo(false);
            QTest::mouseClick(ui()->btnCancelar, Qt::LeftButton);
            QVERIFY(questions().texts().contains(
                QStringLiteral("A nota importada ainda não foi salva. Deseja descartá-la?")));
            QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
            QVERIFY(page().pedidoImportado.has_value());
            questions().answerYesNo(true);
        }
        QTest::mouseClick(ui()->btnCancelar, Qt::LeftButton);
        QVERIFY(!page().pedidoImportado.has_value());

        testsupport::SelectOrder(*form_, order);
        QVERIFY2(editAndSave([this, &path] { completeImported(testsupport::ReadAll(path)); }),
                 qPrintable(questions().texts().join(u'\n')));
        QCOMPARE(fixture_.Column(order, QStringLiteral("COD_CLI_DESTINATARIO")).toInt(), customer);
        QCOMPARE(fixture_.Column(order, QStringLiteral("COD_EMITENTE")).toInt(), fixture_.CodEmitente());
        BufferedQuery cadastro;
        QVERIFY_RUNS(cadastro.open(dm(), QStringLiteral("select ENDERECO from CADASTRO where CODCLI = :C"),
                                   {{QStringLiteral("C"), customer}}));
        QCOMPARE(fixture_.Column(order, QStringLiteral("ENDERECO_DESTINATARIO")),
                 cadastro.reader().text(QStringLiteral("ENDERECO")).trimmed());
    }

    // A pick after an import replaces the imported party whole: the picked issuer's register row
    // (key, counter, address) and the picked customer's (key, address), never the document's.
    void importarXmlEEscolherPartes() {
        const int order = fixture_.NewOrder({});
        const int other =
            testsupport::InsertWindowIssuer(dm(), QStringLiteral("OUTRO EMITENTE"), QStringLiteral("Rua do Outro"), 3,
                                            QStringLiteral("11444777000161"));
        const int customer = testsupport::InsertWindowCadastro(dm(), QStringLiteral("Cliente Escolhido"),
                                                               QStringLiteral("C"), QStringLiteral("12345678909"));
        const QString path = documentFile(order, QStringLiteral("partes.xml"));
        openWindow(order);
        importFile(path);
        QVERIFY(testsupport::PickFirstResult(*form_, 1, QStringLiteral("sEdit35"), QStringLiteral("OUTRO"),
                                             QStringLiteral("DBGrid3")));
        QVERIFY(testsupport::PickFirstResult(*form_, 2, QStringLiteral("sEdit49"), QStringLiteral("Escolhido"),
                                             QStringLiteral("DBGrid4")));
        completeImported(testsupport::ReadAll(path));
        SaveScreenshot(form_.get(), QStringLiteral("order_commands_import_picked_parties"));
        form_->btnSalvarClick();
        QVERIFY2(modeName(form_->mode()) == QLatin1String("Browse"), qPrintable(questions().texts().join(u'\n')));
        const int saved = form_->CodPedidoAtual;
        QVERIFY(saved > order);
        QCOMPARE(fixture_.Column(saved, QStringLiteral("COD_EMITENTE")).toInt(), other);
        QCOMPARE(fixture_.Column(saved, QStringLiteral("NOME_EMITENTE")), QStringLiteral("OUTRO EMITENTE"));
        QCOMPARE(fixture_.Column(saved, QStringLiteral("ENDERECO_EMITENTE")), QStringLiteral("Rua do Outro"));
        QCOMPARE(fixture_.Column(saved, QStringLiteral("COD_CLI_DESTINATARIO")).toInt(), customer);
        QCOMPARE(fixture_.Column(saved, QStringLiteral("NOME_DESTINATARIO")), QStringLiteral("Cliente Escolhido"));
        BufferedQuery cadastro;
        QVERIFY_RUNS(cadastro.open(dm(), QStringLiteral("select ENDERECO, CIDADE from CADASTRO where CODCLI = :C"),
                                   {{QStringLiteral("C"), customer}}));
        QCOMPARE(fixture_.Column(saved, QStringLiteral("ENDERECO_DESTINATARIO")),
                 cadastro.reader().text(QStringLiteral("ENDERECO")).trimmed());
        QCOMPARE(fixture_.Column(saved, QStringLiteral("CIDADE_DESTINATARIO")),
                 cadastro.reader().text(QStringLiteral("CIDADE")).trimmed());
    }

    // An operation with a foreign country (idDest 3) tells, before its items, that the import
    // declarations' additions are completed by hand; its items and declarations come in all the same.
    void importarXmlExterior() {
        fixture_.NewOrder({});
        const int order = fixture_.Generation().InsertSampleOrder(fixture_.CodEmitente());
        fixture_.Generation().Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), order,
                                     {{QStringLiteral("IDDEST"), 3}});
        const QByteArray original = generated(order);
        QVERIFY(original.contains("<idDest>3</idDest>"));
        const QString path = files_.filePath(QStringLiteral("exterior.xml"));
        testsupport::WriteAll(path, original);
        openWindow(order);
        questions().answerFile(path);
        QTest::mouseClick(ui()->btnAbrir, Qt::LeftButton);
        // The file's choice, then the message before the items; the sample's stored totals are not
        // its items', which the clerk is told after them.
        QCOMPARE(questions().texts().mid(0, 2), (QStringList{QStringLiteral("Importar XML"), kAvisoAdicoesImportacao}));
        QCOMPARE(questions().texts().size(), 3);
        QVERIFY(questions().texts()[2].startsWith(QStringLiteral("Os totais da nota importada foram mantidos")));
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        QVERIFY(page().pedidoImportado.has_value());
        QCOMPARE(page().pedidoImportado->IDDEST, 3);
        QVERIFY2(ui()->sComboBox17->currentText().startsWith(u'3'), qPrintable(ui()->sComboBox17->currentText()));
        QCOMPARE(page().commands().itensImportados().size(), original.count("<det "));
        QVERIFY(original.count("<det ") > 1);
        SaveScreenshot(form_.get(), QStringLiteral("order_commands_import_exterior"));
        questions().clear();
    }

    // A file that is no NF-e the program can take changes nothing in the window and no row. It is
    // the clerk's to correct, no failure of the program: one box names the file and the reason
    // (the field, for a value or group the layout refuses), and nothing goes to the exception log.
    void importarXmlInvalido_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("not XML") << "not xml"
                                 << "O arquivo não é uma NF-e";
        QTest::newRow("an nfeProc without its NFe") << "nfeProc"
                                                    << "O arquivo não é uma NF-e";
        QTest::newRow("truncated") << "truncated"
                                   << "O arquivo não é uma NF-e";
        QTest::newRow("a quantity not a number") << "qCom"
                                                 << "o campo prod/qCom não aceita \"x100.0000\"";
        QTest::newRow("an amount past 64 bits") << "vProd"
                                                << "o campo prod/vProd não aceita \"922337203685477.5807\"";
        QTest::newRow("a repeated group") << "ICMS"
                                          << "o item tem 2 elementos imposto/ICMS; o leiaute aceita no máximo 1.";
        QTest::newRow("a name that forges log lines")
            << "xNome"
            << "o campo emit/xNome não aceita \"Padaria\\r\\nData/Hora.......: 01/01/2000 00:00:00\"";
    }
    void importarXmlInvalido() {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        const int order = fixture_.NewOrder({});
        QByteArray xml = generated(order);
        if (kind == QLatin1String("not xml")) {
            xml = "isto não é XML";
        } else if (kind == QLatin1String("nfeProc")) {
            xml = "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\"><protNFe versao=\"3.10\"/>"
                  "</nfeProc>";
        } else if (kind == QLatin1String("truncated")) {
            xml.truncate(xml.indexOf("<det "));
        } else if (kind == QLatin1String("vProd")) {
            const qsizetype at = xml.indexOf("<vProd>");
            QVERIFY(at > 0);
            xml.replace(at, xml.indexOf("</vProd>", at) - at, "<vProd>922337203685477.5807");
        } else if (kind == QLatin1String("ICMS")) {
            const qsizetype at = xml.indexOf("<ICMS>");
            const qsizetype end = xml.indexOf("</ICMS>", at) + 7;
            QVERIFY(at > 0 && end > at);
            xml.insert(end, xml.mid(at, end - at));
        } else if (kind == QLatin1String("xNome")) {
            const qsizetype at = xml.indexOf("<xNome>");
            QVERIFY(at > 0);
            xml.replace(at, xml.indexOf("</xNome>", at) - at,
                        "<xNome>Padaria&#13;&#10;Data/Hora.......: 01/01/2000 00:00:00");
        } else {
            const qsizetype at = xml.indexOf("<qCom>");
            QVERIFY(at > 0);
            xml.insert(at + 6, "x");
        }
        const QString path = files_.filePath(QStringLiteral("invalida.xml"));
        testsupport::WriteAll(path, xml);
        openWindow(order);
        const QString modo = modeName(form_->mode());
        const QString emitente = ui()->sEdit35->text();
        const QString destinatario = ui()->sEdit49->text();
        const int pedidos = count(QStringLiteral("PEDIDOS"));
        const int itens = count(QStringLiteral("PEDIDOS_ITENS"));
        const QString logFile = AppFolder::path() + QStringLiteral("/logs/LogExcecoes.txt");
        const QByteArray logged = testsupport::ReadAll(logFile);
        questions().answerFile(path);
        QTest::mouseClick(ui()->btnAbrir, Qt::LeftButton);
        QCOMPARE(modeName(form_->mode()), modo);
        QCOMPARE(ui()->sEdit35->text(), emitente);
        QCOMPARE(ui()->sEdit49->text(), destinatario);
        QVERIFY(!page().pedidoImportado.has_value());
        QVERIFY(page().commands().itensImportados().isEmpty());
        QCOMPARE(currentOrder(), order);
        QCOMPARE(count(QStringLiteral("PEDIDOS")), pedidos);
        QCOMPARE(count(QStringLiteral("PEDIDOS_ITENS")), itens);
        QList<ScriptedQuestions::Asked> boxes = questions().asked();
        boxes.removeIf([](const ScriptedQuestions::Asked &a) { return a.kind != ScriptedQuestions::Kind::Inform; });
        QCOMPARE(boxes.size(), 1);
        const QString said = boxes.first().text;
        QVERIFY2(said.startsWith(QStringLiteral("O arquivo não foi importado:\n") + path + QStringLiteral("\n\n")),
                 qPrintable(said));
        QVERIFY2(said.contains(error), qPrintable(said));
        QVERIFY(!said.contains(QStringLiteral("Entre em contato")));
        QCOMPARE(boxes.first().icon, UserQuestions::Icon::Warning);
        QCOMPARE(testsupport::ReadAll(logFile), logged);
        SaveScreenshot(form_.get(), QStringLiteral("order_commands_import_refused_%1").arg(QTest::currentDataTag()));
        questions().clear();
    }
};

QTEST_MAIN(TestOrderCommands)
#include "test_order_commands.moc"
