// A day of the item editor's taxes on the whole program, layout 4.00: the registers, one order whose
// items each take an ICMS situation with only their rates typed and every base and value proposed
// by the editor, the totals of "Cálculo do Imposto" equal to a calculation written in the test,
// authorised in one click by the loopback authority (which checks each total against the items and
// vNF by the authority's rule), the DANFE, and the signed document imported back into an order whose
// items carry the same situations, bases and values. Started through Startup as main() starts it,
// driven through the widgets only. Each day's file describes its day in a `DiaDeImpostos`
// (`DiaDoTeste`); tax_day_main.cpp plays it.
#pragma once

#include "app/application.h"
#include "app/startup.h"
#include "common/ini_file.h"
#include "engine/database/database_settings.h"
#include "engine/database/dm1.h"
#include "engine/database/sql_statement.h"
#include "engine/invoice/tax_groups.h"
#include "tests/app/clerk_day.h"
#include "tests/app/loopback_office.h"
#include "tests/reports/pdf_tools.h"
#include "tests/support/fixed_screen.h"
#include "tests/support/private_keyring.h"
#include "tests/support/sefaz_test_server.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_certificates.h"
#include "transport/transport_settings.h"
#include "ui/main_window.h"
#include "ui_main_window.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace taxday {

using clerk::Choose;
using clerk::Click;
using clerk::OpenTab;
using clerk::Search;
using clerk::TypeAndLeave;

constexpr int kDayLimitMs = 10 * 60 * 1000;

// A field the clerk fills: its tab under "Tributos", its name, the value typed or the entry chosen.
struct Campo {
    const char *tab;
    const char *name;
    QString value;
};
// A field the editor proposes (or a total the order shows) and the value worked out by hand.
struct Proposta {
    const char *name;
    QString value;
};

// Every item is 10 × 2,50 = 25,00 of its own product, with no discount, unless its sale says
// otherwise.
struct ItemDoDia {
    QString produto;
    QString situacao;
    QList<Campo> digitados;
    QList<Proposta> propostos;
};

// What an item's product costs and what the clerk types beside its quantity.
struct Venda {
    QString quantidade = QStringLiteral("10");
    QString preco = QStringLiteral("2,50");  // the product's "Valor Unit. Com."
    QString desconto;                        // "Valor Desconto", none when empty
};

struct DiaDeImpostos {
    QString regime;  // the issuer's "Regime Tributário"
    QMap<QString, Venda> vendas;  // by product; 10 × 2,50 for a product not named
    // The order's freight on "Cálculo do Imposto", typed before the first item or after the last.
    QString frete;
    bool freteAntes = false;
    QString cfop = QStringLiteral("5102");
    // The customer's state, city and CEP; the header's fields the clerk sets besides the usual ones
    // (tab of the order page, field, entry).
    QString ufCliente = QStringLiteral("SP"), cidadeCliente = QStringLiteral("São Paulo"),
            cepCliente = QStringLiteral("03104000");
    QList<Campo> cabecalho;
    QList<ItemDoDia> itens;
    QList<Proposta> totais;  // the fields of "Cálculo do Imposto"
    QStringList colunas;     // the item columns the authorised and the imported order share
    QStringList colunasPedido;  // the order's columns they share besides
    QList<Campo> configuracoes;  // fields of the settings page "Nota Fiscal" typed before the day
    QStringList textosXml;       // pieces the authorised document carries
    QString textoDanfe;      // a text the DANFE shows
    // The authorised invoice comes back as a return of its goods (finNFe 4, "90 - Sem pagamento",
    // the invoice's key as its reference), imported, saved and authorised in place of the plain
    // import; its signed document carries `textosDevolucao`.
    bool devolucao = false;
    QStringList textosDevolucao;
    // The authorised invoice's document changed by `reemissao` (text → every occurrence replaced) as
    // another program would have written it, imported, saved and authorised in place of the plain
    // import: its signed document carries `textosReemissao`, and the totals `totaisReemissao` as the
    // changed file has them.
    QList<std::pair<QString, QString>> reemissao;
    QStringList textosReemissao;
    QStringList totaisReemissao;
    // By product: the product page's further fields typed when it is registered, and the batches its
    // item gets in the grid (lot, quantity, manufacture, expiry, aggregation).
    QHash<QString, QList<Proposta>> cadastros;
    // The clerk first tries to add an item to a new order with no issuer, is asked for the issuer,
    // and starts the order again; the situations then offered are those of the issuer's regime.
    bool itemAntesDoEmitente = false;
    // The IBS and CBS rates by year the office keeps in the program's folder ("ibscbs_aliquotas.csv"),
    // as the settings page would save them; none: the table installed with the program.
    QByteArray aliquotasIBSCBS;
    // By product: the PIS and COFINS situation its item takes, 99 for a product not named.
    QHash<QString, QString> contribuicoes;
    QHash<QString, QList<QStringList>> lotes;
    QStringList colunasLotes;  // the batch columns the authorised and the imported order share
    QStringList textosDanfe;   // further texts the DANFE shows, blanks and line ends counted as one blank
    QStringList abasVistas;    // tabs under "Tributos" the clerk looks at on every item before "Adicionar"
};

// The day of one washer sold by an issuer of the normal regime: 10 × 2,50 = 25,00 under ICMS 00 at
// 18 %, CFOP 5102 on the DANFE. The days whose invoice comes back (a return, a reissue) begin from it.
inline DiaDeImpostos VendaDeUmaArruela() {
    DiaDeImpostos dia;
    dia.regime = QStringLiteral("Regime Normal");
    dia.itens = {
        // 25,00 × 18 % = 4,50.
        {"Arruela", "00", {{"ICMS", "sComboBox19", "3"}, {"ICMS", "Aliquota_ICMS", "18,00"}},
         {{"Base_ICMS", "25,00"}, {"Valor_ICMS", "4,50"}}},
    };
    dia.totais = {{"sCurrencyEdit11", "25,00"}, {"sCurrencyEdit12", "25,00"}};
    dia.colunas = {"S_TRIB", "BASE_ICMS", "ALIQUOTA_ICMS", "VALOR_ICMS"};
    dia.textoDanfe = QStringLiteral("5102");
    return dia;
}

// What each day's file gives: the prefix of its screenshots and its day.
QString PrefixoDoTeste();
DiaDeImpostos DiaDoTeste();

class TaxDay : public clerk::Day, protected clerk::LoopbackOffice {
protected:
    TaxDay(const QString &shotPrefix, DiaDeImpostos dia) : clerk::Day(shotPrefix), dia_(std::move(dia)) {
        regime_ = dia_.regime;
        customerUf_ = dia_.ufCliente;
        customerCity_ = dia_.cidadeCliente;
        customerCep_ = dia_.cepCliente;
    }

    // ---- the test's slots ----

    void setUp() {
        clock_.start();
        SefazTestServer::Authority authority;
        authority.uf = QStringLiteral("SP");
        authority.refuse310 = true;
        QString error = openOffice(clerk::kIssuerCnpj, authority);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        issuerFolder_ = home_.filePath(QStringLiteral("Documentos/Comercio"));
    }

    void firstStart() {
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                runSteps<TaxDay>(form, {{"settings", &TaxDay::settings}, {"close", &TaxDay::closeWindow}});
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
        if (QTest::currentTestFailed()) stepsDone_ = false;
    }

    // By hand between two starts: the certificate, the 4.00 address table at the loopback
    // authority, its CA and the time-outs.
    void userSetUp() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        PutUserFiles(home_.path(), company_, authority_.addressTable400(QStringLiteral("SP")),
                     scratch_.filePath(QStringLiteral("ca.pem")));
        if (!dia_.aliquotasIBSCBS.isEmpty())
            testsupport::WriteAll(home_.filePath(QStringLiteral("ibscbs_aliquotas.csv")), dia_.aliquotasIBSCBS);
    }

    void day() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        using Step = std::pair<const char *, void (TaxDay::*)()>;
        const int code = clerk::RunProgram(
            [this](TForm2 &form) {
                form.showMaximized();
                runSteps<TaxDay>(form, {{"settings of the day", &TaxDay::settingsOfTheDay},
                                        {"issuer", &TaxDay::issuer},
                                        {"customer", &TaxDay::customer},
                                        {"products", &TaxDay::productsOfTheDay},
                                        {"order", &TaxDay::orderOfSituations},
                                        {"transmit", &TaxDay::transmit},
                                        dia_.devolucao           ? Step{"return", &TaxDay::importReturn}
                                        : !dia_.reemissao.isEmpty() ? Step{"issued again", &TaxDay::importReissue}
                                                                    : Step{"import", &TaxDay::importXml},
                                        {"close", &TaxDay::closeWindow}});
            },
            kDayLimitMs);
        QCOMPARE(code, 0);
    }

    void fromOutside() {
        if (!stepsDone_) QSKIP("an earlier step failed");
        QVERIFY2(authority_.invalidRequests().isEmpty(), qPrintable(authority_.invalidRequests().join('\n')));
        const QStringList rows = storedItems();
        const qsizetype n = dia_.itens.size();
        QCOMPARE(rows.size(), 2 * n);
        for (qsizetype i = 0; i < n; ++i) QCOMPARE(rows[n + i], rows[i]);
        if (!dia_.colunasLotes.isEmpty()) {
            qsizetype lotes = 0;
            for (const QList<QStringList> &doItem : dia_.lotes) lotes += doItem.size();
            const QStringList batches = storedRows(QStringLiteral("PEDIDOS_ITENS_LOTES"),
                                                   QStringLiteral("COD_PEDIDOS, i.COD_PEDIDOS_ITENS, i.NUM_LOTE"),
                                                   dia_.colunasLotes);
            QCOMPARE(batches.size(), 2 * lotes);
            for (qsizetype i = 0; i < lotes; ++i) QCOMPARE(batches[lotes + i], batches[i]);
        }
        if (!dia_.textosXml.isEmpty()) {
            QFile signedDocument(signedFile(1));
            QVERIFY2(signedDocument.open(QIODevice::ReadOnly), "the invoice's signed file is not there");
            const QString xml = QString::fromUtf8(signedDocument.readAll());
            for (const QString &piece : dia_.textosXml) QVERIFY2(xml.contains(piece), qPrintable(piece));
        }
        if (dia_.devolucao) {
            QFile returned(signedFile(2));
            QVERIFY2(returned.open(QIODevice::ReadOnly), "the return's signed file is not there");
            const QString xml = QString::fromUtf8(returned.readAll());
            for (const QString &piece : dia_.textosDevolucao) QVERIFY2(xml.contains(piece), qPrintable(piece));
            QVERIFY2(xml.contains(QStringLiteral("<NFref><refNFe>") + keyOf(1) + QStringLiteral("</refNFe></NFref>")),
                     qPrintable(keyOf(1)));
            const QStringList orders = storedRows(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"),
                                                  {QStringLiteral("FIN_NFE"), QStringLiteral("SITUACAO_NF")});
            QCOMPARE(orders.value(1), orders.value(0).replace(QStringLiteral("FIN_NFE=1"), QStringLiteral("FIN_NFE=4")));
        }
        if (!dia_.reemissao.isEmpty()) {
            QFile again(signedFile(2));
            QVERIFY2(again.open(QIODevice::ReadOnly), "the document issued again is not there");
            const QString xml = QString::fromUtf8(again.readAll());
            for (const QString &piece : dia_.textosReemissao) QVERIFY2(xml.contains(piece), qPrintable(piece));
            QFile changed(scratch_.filePath(QStringLiteral("reemissao.xml")));
            QVERIFY(changed.open(QIODevice::ReadOnly));
            const QString original = QString::fromUtf8(changed.readAll());
            for (const QString &total : dia_.totaisReemissao) {
                const QRegularExpression element(QStringLiteral("<ICMSTot>.*<%1>([^<]*)</%1>").arg(total));
                const QString fromFile = element.match(original).captured(1);
                QVERIFY2(!fromFile.isEmpty(), qPrintable(total));
                QCOMPARE(total + u'=' + element.match(xml).captured(1), total + u'=' + fromFile);
            }
        }
        if (!dia_.colunasPedido.isEmpty()) {
            const QStringList orders = storedRows(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"),
                                                  dia_.colunasPedido);
            QCOMPARE(orders.size(), 2);
            QCOMPARE(orders[1], orders[0]);
        }

        const QString danfe = danfeOf(QStringLiteral("NFe_1_"));
        QVERIFY2(!danfe.isEmpty(), "no DANFE of invoice 1");
        testsupport::KeepForReview(danfe, shotPrefix() + QStringLiteral("danfe"));
        const QString text = testsupport::PdfText(danfe);
        QVERIFY2(text.contains(dia_.textoDanfe), qPrintable(text.left(2000)));
        const QString simplified = text.simplified();
        for (const QString &piece : dia_.textosDanfe)
            QVERIFY2(simplified.contains(piece), qPrintable(piece + QStringLiteral(" not in: ") + simplified.left(3000)));
    }

    void finish() const { qInfo("the day took %.1f s", clock_.elapsed() / 1000.0); }

private:
    // ---- the steps ----

    void settingsOfTheDay() {
        if (dia_.configuracoes.isEmpty()) return;
        Click(ui()->sbtnConfig);
        for (const Campo &c : dia_.configuracoes) fill(ui()->sPageControl4, c);
        shot(QStringLiteral("settings_of_the_day"));
        front_->expect(QStringLiteral("Deseja Salvar as Configurações?"), clerk::FrontWindows::button(QStringLiteral("Sim")));
        clickThrough(ui()->btnSalvar, "settings of the day");
    }

    void itemBeforeTheIssuer() {
        Click(ui()->sbtnNFe);
        Click(ui()->btnNovo);
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Produtos"));
        OpenTab(ui()->sPageControl5, QStringLiteral("Produtos da Nota"));
        front_->expect(QStringLiteral("Escolha o Emitente antes de adicionar produtos."),
                       clerk::FrontWindows::key(Qt::Key_Return));
        Click(ui()->sButton9);
        CLERK_COMPARE(front_->pending(), QStringList{});
        CLERK_VERIFY(!ui()->sPageControl7->isTabVisible(ui()->sPageControl7->indexOf(ui()->sTabSheet20)));
        shot(QStringLiteral("item_before_the_issuer"));
        Click(ui()->btnCancelar);
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
    }

    void taxItem(const ItemDoDia &item) {
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Produtos"));
        OpenTab(ui()->sPageControl5, QStringLiteral("Produtos da Nota"));
        Click(ui()->sButton9);
        Search(w("sEdit31"), item.produto, w<QTableView>("DBGrid6"));
        Search(w("sEdit70"), dia_.cfop, w<QTableView>("DBGrid8"));
        const Venda venda = dia_.vendas.value(item.produto);
        TypeAndLeave(w("Quantidade"), venda.quantidade);
        if (!venda.desconto.isEmpty()) TypeAndLeave(w("Valor_Desc"), venda.desconto);
        OpenTab(ui()->sPageControl9, QStringLiteral("Tributos"));
        OpenTab(ui()->sPageControlTributos, QStringLiteral("ICMS"));
        // Only the situations of the issuer's regime are offered.
        const QStringList regime = SituacoesDoTributo(Tributo::ICMS, dia_.regime.startsWith(QStringLiteral("Simples")));
        auto *situacoes = w<QComboBox>("sDBLookupComboBox14");
        for (int i = 0; i < situacoes->count(); ++i) {
            const QString texto = situacoes->itemText(i);
            if (!texto.isEmpty()) CLERK_VERIFY2(regime.contains(texto.section(QStringLiteral(" -"), 0, 0).trimmed()), qPrintable(texto));
        }
        Choose(situacoes, item.situacao);
        Choose(w<QComboBox>("sComboBox5"), QStringLiteral("0 - Nacional"));
        for (const Campo &c : item.digitados) fill(ui()->sPageControlTributos, c);
        for (const Proposta &p : item.propostos) {
            CLERK_COMPARE(QString::fromLatin1(p.name) + u'=' + w(p.name)->text(),
                          QString::fromLatin1(p.name) + u'=' + p.value);
        }
        // Each tab the clerk typed on besides "ICMS", as it stands before "Adicionar".
        QStringList tabs;
        for (const Campo &c : item.digitados) {
            const QString tab = QString::fromLatin1(c.tab);
            if (tab != QLatin1String("ICMS") && !tabs.contains(tab)) tabs << tab;
        }
        for (const QString &tab : dia_.abasVistas) {
            if (!tabs.contains(tab)) tabs << tab;
        }
        for (const QString &tab : tabs) {
            OpenTab(ui()->sPageControlTributos, tab);
            shot(QStringLiteral("item_%1_%2")
                     .arg(item.situacao, QString(tab).remove(u'.').remove(u'/').replace(u' ', u'_')));
        }
        const QString contribuicao = dia_.contribuicoes.value(item.produto, QStringLiteral("99"));
        OpenTab(ui()->sPageControlTributos, QStringLiteral("PIS"));
        Choose(w<QComboBox>("sDBLookupComboBox16"), contribuicao);
        OpenTab(ui()->sPageControlTributos, QStringLiteral("COFINS"));
        Choose(w<QComboBox>("sDBLookupComboBox17"), contribuicao);
        OpenTab(ui()->sPageControlTributos, QStringLiteral("ICMS"));
        shot(QStringLiteral("item_") + item.situacao);
        if (dia_.lotes.contains(item.produto)) batches(item);
        clickThrough(ui()->sButton1, "item added");
    }

    void typeFreight() {
        if (dia_.frete.isEmpty()) return;
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Produtos"));
        OpenTab(ui()->sPageControl5, QStringLiteral("Cálculo do Imposto"));
        TypeAndLeave(w("sCurrencyEdit29"), dia_.frete);
        shot(QStringLiteral("freight"));
    }

    // The item's batches typed into the grid of "Lotes e Medicamento", a row added for each.
    void batches(const ItemDoDia &item) {
        OpenTab(ui()->sPageControl9, QStringLiteral("Lotes e Medicamento"));
        auto *grid = w<QTableWidget>("gridLotes");
        for (const QStringList &lote : dia_.lotes.value(item.produto)) {
            Click(w<QPushButton>("btnIncluirLote"));
            const int row = grid->rowCount() - 1;
            for (int column = 0; column < lote.size(); ++column) {
                if (lote[column].isEmpty()) continue;
                grid->setCurrentCell(row, column);
                QTest::keyClick(grid, Qt::Key_F2);
                auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(grid->model()->index(row, column)));
                CLERK_VERIFY2(editor, "no editor opened on a batch's cell");
                clerk::Type(editor, lote[column]);
                QTest::keyClick(editor, Qt::Key_Return);
            }
        }
        shot(QStringLiteral("item_lots_") + item.situacao);
    }

    // The field on its tab of `tabs`: its entry chosen, or its value typed.
    void fill(QTabWidget *tabs, const Campo &c) {
        OpenTab(tabs, QString::fromLatin1(c.tab));
        if (auto *combo = qobject_cast<QComboBox *>(w<QWidget>(c.name))) {
            Choose(combo, c.value);
        } else {
            TypeAndLeave(w(c.name), c.value);
        }
    }

    void productsOfTheDay() {
        int n = 0;
        for (const ItemDoDia &item : dia_.itens) {
            QList<std::pair<QString, QString>> cadastro;
            for (const Proposta &p : dia_.cadastros.value(item.produto))
                cadastro.append({QString::fromLatin1(p.name), p.value});
            product(QStringLiteral("SIT-%1").arg(++n), item.produto, QStringLiteral("73181500"),
                    dia_.vendas.value(item.produto).preco, cadastro);
        }
    }

    void orderOfSituations() {
        if (dia_.itemAntesDoEmitente) itemBeforeTheIssuer();
        orderHeader();
        for (const Campo &c : dia_.cabecalho) fill(ui()->sPageControl3, c);
        if (dia_.freteAntes) typeFreight();
        for (const ItemDoDia &item : dia_.itens) taxItem(item);
        if (!dia_.freteAntes) typeFreight();
        OpenTab(ui()->sPageControl5, QStringLiteral("Cálculo do Imposto"));
        shot(QStringLiteral("totals"));
        for (const Proposta &total : dia_.totais) {
            CLERK_COMPARE(QString::fromLatin1(total.name) + u'=' + w(total.name)->text(),
                          QString::fromLatin1(total.name) + u'=' + total.value);
        }
        clickThrough(ui()->btnSalvar, "order saved");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
    }

    void transmit() {
        Click(ui()->sbtnNFe);
        selectOrder(QStringLiteral("Nota a Transmitir"));
        front_->expect(QStringLiteral("Informe a senha do certificado"),
                       clerk::FrontWindows::password(clerk::kCertificatePassword));
        front_->expect(QStringLiteral("Selecione um Certificado"), certificateRow());
        expectAuthorisation();
        clickThrough(ui()->sBitBtn3, "transmission");
        shot(QStringLiteral("authorised"));
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("NFe Autorizada!"));
    }

    void importXml() {
        Click(ui()->sbtnNFe);
        const QString firstSigned = signedFile(1);
        CLERK_VERIFY2(!firstSigned.isEmpty(), "the invoice's signed file is not there");
        front_->expect(QStringLiteral("Importar XML"), clerk::FrontWindows::file(firstSigned));
        clickThrough(ui()->btnAbrir, "import");
        shot(QStringLiteral("imported"));
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados NFe"));
        Choose(w<QComboBox>("sComboBox2"), QStringLiteral("1"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Emitente"));
        Search(w("sEdit35"), QStringLiteral("Comércio"), w<QTableView>("DBGrid3"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Cliente"));
        Search(w("sEdit49"), QStringLiteral("Mercearia"), w<QTableView>("DBGrid4"));
        clickThrough(ui()->btnSalvar, "imported order saved");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
    }

    // The authorised invoice as its return: the same goods back, nothing paid, the invoice's key
    // as the reference; imported, the issuer and customer picked, saved and authorised.
    void importReturn() {
        Click(ui()->sbtnNFe);
        QFile sale(signedFile(1));
        CLERK_VERIFY2(sale.open(QIODevice::ReadOnly), "the invoice's signed file is not there");
        QString xml = QString::fromUtf8(sale.readAll());
        const QString key = keyOf(1);
        const QList<std::pair<QString, QString>> changes = {
            {QStringLiteral("<finNFe>1</finNFe>"), QStringLiteral("<finNFe>4</finNFe>")},
            {QStringLiteral("</ide>"), QStringLiteral("<NFref><refNFe>") + key + QStringLiteral("</refNFe></NFref></ide>")},
            {QStringLiteral("<CFOP>5102</CFOP>"), QStringLiteral("<CFOP>5202</CFOP>")}};
        for (const auto &[from, to] : changes) {
            CLERK_VERIFY2(xml.contains(from), qPrintable(from));
            xml.replace(from, to);
        }
        static const QRegularExpression paid(QStringLiteral("<detPag>.*</detPag>"));
        xml.replace(paid, QStringLiteral("<detPag><tPag>90</tPag><vPag>0.00</vPag></detPag>"));
        const QString path = scratch_.filePath(QStringLiteral("devolucao.xml"));
        QFile file(path);
        CLERK_VERIFY2(file.open(QIODevice::WriteOnly) && file.write(xml.toUtf8()) > 0, "return not written");
        file.close();
        front_->expect(QStringLiteral("Importar XML"), clerk::FrontWindows::file(path));
        clickThrough(ui()->btnAbrir, "return imported");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados NFe"));
        CLERK_COMPARE(w<QComboBox>("sComboBox14")->currentText(), QStringLiteral("4 - Devolução de Mecadoria"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Emitente"));
        Search(w("sEdit35"), QStringLiteral("Comércio"), w<QTableView>("DBGrid3"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Cliente"));
        Search(w("sEdit49"), QStringLiteral("Mercearia"), w<QTableView>("DBGrid4"));
        OpenTab(ui()->sPageControl3, QStringLiteral("NF-e/CT-e/Nota Fiscal Referenciada"));
        auto *references = w<QTreeWidget>("sListView10");
        CLERK_COMPARE(references->topLevelItemCount(), 1);
        CLERK_COMPARE(references->topLevelItem(0)->text(1), key);
        shot(QStringLiteral("return_imported"));
        clickThrough(ui()->btnSalvar, "return saved");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        selectOrder(QStringLiteral("Nota a Transmitir"));
        expectAuthorisation();
        clickThrough(ui()->sBitBtn3, "return transmitted");
        shot(QStringLiteral("return_authorised"));
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("NFe Autorizada!"));
    }

    // The authorised invoice as another program would have written it (the day's `reemissao`):
    // imported, the issuer and customer picked, saved and authorised again.
    void importReissue() {
        Click(ui()->sbtnNFe);
        QFile sale(signedFile(1));
        CLERK_VERIFY2(sale.open(QIODevice::ReadOnly), "the invoice's signed file is not there");
        QString xml = QString::fromUtf8(sale.readAll());
        for (const auto &[from, to] : dia_.reemissao) {
            CLERK_VERIFY2(xml.contains(from), qPrintable(from));
            xml.replace(from, to);
        }
        const QString path = scratch_.filePath(QStringLiteral("reemissao.xml"));
        QFile file(path);
        CLERK_VERIFY2(file.open(QIODevice::WriteOnly) && file.write(xml.toUtf8()) > 0, "document not written");
        file.close();
        front_->expect(QStringLiteral("Importar XML"), clerk::FrontWindows::file(path));
        clickThrough(ui()->btnAbrir, "document imported");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Produtos"));
        OpenTab(ui()->sPageControl5, QStringLiteral("Cálculo do Imposto"));
        shot(QStringLiteral("reissue_totals"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Emitente"));
        Search(w("sEdit35"), QStringLiteral("Comércio"), w<QTableView>("DBGrid3"));
        OpenTab(ui()->sPageControl3, QStringLiteral("Dados Cliente"));
        Search(w("sEdit49"), QStringLiteral("Mercearia"), w<QTableView>("DBGrid4"));
        clickThrough(ui()->btnSalvar, "document saved");
        CLERK_COMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        selectOrder(QStringLiteral("Nota a Transmitir"));
        expectAuthorisation();
        clickThrough(ui()->sBitBtn3, "issued again");
        shot(QStringLiteral("reissue_authorised"));
        CLERK_COMPARE(ui()->Label182->text(), QStringLiteral("NFe Autorizada!"));
    }

    // The access key of the invoice `number`, from its signed file.
    QString keyOf(int number) const {
        QFile signedDocument(signedFile(number));
        if (!signedDocument.open(QIODevice::ReadOnly)) return {};
        static const QRegularExpression key(QStringLiteral("Id=\"NFe(\\d{44})\""));
        return key.match(QString::fromUtf8(signedDocument.readAll())).captured(1);
    }

    // ---- what is read from outside ----

    // The items of every order, in order, each as its columns' values; a zero as an absent value,
    // for the document carries no zero where a value is absent.
    QStringList storedItems() {
        return storedRows(QStringLiteral("PEDIDOS_ITENS"), QStringLiteral("COD_PEDIDOS, i.NUM_ITEM"), dia_.colunas);
    }

    // The rows of `table` joined to their order (`table` PEDIDOS: the orders themselves), in `ordem`.
    QStringList storedRows(const QString &table, const QString &ordem, const QStringList &colunas) {
        prepareFirebirdLockFolder();
        const std::optional<DatabaseSettings> settings = databaseSettingsFromConfiguration();
        if (!settings) {
            QVNFE_FAIL_TEST(QStringLiteral("no database settings"));
            return {};
        }
        DatabaseSettings database = *settings;
        database.databasePath = home_.filePath(QStringLiteral("Banco/QvAutoIB.GDB"));
        TDM1 dm(shotPrefix() + QStringLiteral("outside"));
        QStringList rows;
        QVNFE_RUN_OR_FAIL(dm.connect(database));
        try {
            BufferedQuery query;
            query.open(dm, QStringLiteral("select p.STATUS, i.%1 from %2 i join PEDIDOS p on "
                                          "p.COD_PEDIDOS = i.COD_PEDIDOS order by i.%3")
                               .arg(colunas.join(QStringLiteral(", i.")), table, ordem));
            for (query.first(); !query.eof(); query.next()) {
                QStringList values;
                for (const QString &c : colunas) {
                    const QVariant v = query.record().value(c);
                    bool number = false;
                    const double d = v.toString().toDouble(&number);
                    values << c + u'=' + (v.isNull() || (number && d == 0) ? QString() : v.toString().trimmed());
                }
                rows << values.join(QLatin1Char('|'));
            }
            dm.IBTransaction1.commit();
        } catch (const DatabaseError &e) {
            QVNFE_FAIL_TEST(e.message());
        }
        dm.IBDatabase1.close();
        return rows;
    }

    QString danfeOf(const QString &prefix) const {
        QDirIterator files(issuerFolder_, {prefix + QStringLiteral("*.pdf")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (QFileInfo(file).dir().dirName() == QLatin1String("DANFE")) return file;
        }
        return {};
    }

    DiaDeImpostos dia_;
};

}  // namespace taxday
