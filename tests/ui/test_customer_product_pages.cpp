// The customer/carrier and product register pages over a real embedded database: new, save and
// read back, the required fields, the document check, the foreign customer, the carrier type, the
// pick and the edit-save of exactly the picked row, the searches of both pages with their grid keys,
// the product pair, the municipality of a picked customer, and the issuer page's "ISENTO IE" and
// path pickers.
#include "common/app_folder.h"
#include "engine/database/sql_statement.h"
#include "tests/support/screenshots.h"
#include "tests/support/main_window_driver.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/test_database.h"
#include "tests/support/window_test.h"
#include "ui/currency_edit.h"
#include "ui/customer_page.h"
#include "ui/issuer_page.h"
#include "ui/lookup_combo_box.h"
#include "ui/main_window.h"
#include "ui/product_page.h"
#include "ui_main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

using testsupport::SaveScreenshot;

namespace {
// Lookup keys that the tests set into the country, state and municipality combo boxes and compare
// against the stored COD_ columns. kExterior is the state key that makes foreignCustomer's
// municipality box go disabled and empty. kCpf is the document that fillCustomer types when no
// other is given.
const int kBrasil = 1058;
const int kBahia = 29;
const int kSalvador = 2927408;
const int kSaoPaulo = 35;
const int kSaoPauloCidade = 3550308;
const int kExterior = 99;
const char *const kCpf = "52998224725";
const char *const kCnpj = "11222333000181";
}  // namespace

// Each test slot gets a new main window from init, and cleanup closes it. All slots share one
// database, created once in initTestCase, so rows saved by earlier slots stay in the tables. For
// that reason row checks compare counts taken before and after, or read the newest key, rather
// than expecting fixed totals.
class TestCustomerProductPages : public testsupport::WindowTest<> {
    Q_OBJECT

    QString fault_;

    // Appends the where text verbatim after "where", so callers pass "1 = 1" to count every row. A
    // DatabaseError is reported through QVNFE_FAIL_TEST and the method then returns -1, a value no
    // real count can have.
    int count(const char *table, const QString &where) {
        BufferedQuery q;
        try {
            q.open(database_.Dm(), QStringLiteral("select count(*) from %1 where ").arg(QLatin1String(table)) + where);
        } catch (const DatabaseError &e) {
            QVNFE_FAIL_TEST(e.message());
            return -1;
        }
        // The single count(*) value, read from the first column of the record.
        return q.record().value(0).toInt();
    }
    // Highest key in the table. The savers read it right after a successful save as the key of the
    // row just written. A null max, as on an empty table, reads through toInt as 0.
    int maxKey(const char *table, const char *key) {
        BufferedQuery q;
        QVNFE_RUN_OR_FAIL(q.open(
            database_.Dm(), QStringLiteral("select max(%1) from %2").arg(QLatin1String(key), QLatin1String(table))));
        return q.record().value(0).toInt();
    }
    void search(const char *field, const QString &text) {
        // The "Salvando..." window of a save took the activation away.
        QApplication::setActiveWindow(form_.get());
        // Focuses the field and runs processEvents so the focus change is delivered before the
        // text changes. It then clears the field and sets the whole search text in one step.
        QLineEdit *edit = w(field);
        edit->setFocus();
        QCoreApplication::processEvents();
        edit->clear();
        edit->setText(text);
    }
    // Setting the key is not enough here: the page's own state-click handler is then called
    // directly. Whatever the page does on a state pick has therefore happened before the next
    // step, as in foreignCustomer, where it disables the municipality.
    void chooseState(int uf) {
        w<LookupComboBox>("sDBLookupComboBox4")->setKeyValue(uf);
        form_->customers().sDBLookupComboBox4Click();
    }
    // Every required field of a new customer of Salvador (BA).
    void fillCustomer(const QString &name, const QString &document = QLatin1String(kCpf)) {
        type("sEdit14", name);
        type("sEdit10", document);
        type("sEdit24", QStringLiteral("7133224455"));
        type("sEdit15", QStringLiteral("cliente@exemplo.com.br"));
        type("sEdit17", QStringLiteral("Rua da Conceição"));
        type("sEdit18", QStringLiteral("12"));
        type("sEdit20", QStringLiteral("Comércio"));
        // Indicator item 3. customerNewPickEdit shows that this item is stored in INDIE_CLIENTE as
        // 9.
        w<QComboBox>("sComboBox20")->setCurrentIndex(3);
        // Country first, then state, then municipality: the Salvador key is set only after
        // chooseState has run the page's handler for Bahia.
        w<LookupComboBox>("sDBLookupComboBox3")->setKeyValue(kBrasil);
        chooseState(kBahia);
        w<LookupComboBox>("sDBLookupComboBox2")->setKeyValue(kSalvador);
    }
    // Picks the carrier page or the customer page first, so the row gets TIPO "T" or "C", then
    // "Novo", fill and "Salvar". A save counts as successful only when the window is back in
    // "Browse". In that case the newest CODCLI is returned, otherwise 0, so callers assert a
    // result above 0. Two calls in a row give increasing keys, as customerNewPickEdit checks.
    int saveCustomer(const QString &name, bool carrier = false) {
        carrier ? form_->customers().sSpeedButton1Click() : form_->customers().sbtnClienteClick();
        form_->btnNovoClick();
        fillCustomer(name);
        form_->btnSalvarClick();
        return modeName(form_->mode()) == QStringLiteral("Browse") ? maxKey("CADASTRO", "CODCLI") : 0;
    }
    // The amounts are parsed from text as Decimal and dereferenced. productNewPickEdit reads them
    // back as PRC_VENDA 19.90, ALIQUOTA_ICMS 18, ALIQUOTA_IPI 10.125 and ALIQUOTA_COFINS 7.6. The
    // three decimals of 10.125 are what its exactness check relies on.
    void fillProduct(const QString &reference, const QString &name) {
        type("sEdit26", reference);
        type("sEdit28", name);
        type("sEdit32", QStringLiteral("7891234567895"));
        type("sEdit29", QStringLiteral("84713012"));
        type("sEdit27", QStringLiteral("UN"));
        w<CurrencyEdit>("sCurrencyEdit4")->setValue(*Decimal::parse(u"19.90"));
        w<CurrencyEdit>("sCurrencyEdit1")->setValue(*Decimal::parse(u"18"));
        w<CurrencyEdit>("sCurrencyEdit2")->setValue(*Decimal::parse(u"10.125"));
        w<CurrencyEdit>("sCurrencyEdit3")->setValue(*Decimal::parse(u"7.6"));
    }
    // Same pattern as saveCustomer, on the product page, returning the newest COD_PRODUTOS or 0
    // when the save left the window outside "Browse".
    int saveProduct(const QString &reference, const QString &name) {
        form_->products().sbtnProdutoClick();
        form_->btnNovoClick();
        fillProduct(reference, name);
        form_->btnSalvarClick();
        return modeName(form_->mode()) == QStringLiteral("Browse") ? maxKey("PRODUTOS", "COD_PRODUTOS") : 0;
    }
    // A field counts as marked when the caption the window links to it has a bold font. This is
    // the marking the pages' messages refer to as "campos em negrito".
    bool marked(const char *field) { return form_->captionOf(w<QWidget>(field))->font().bold(); }

private slots:
    // Makes the temporary home the test home before the database is created, once for every slot.
    void initTestCase() {
        QVERIFY(home_.isValid());
        testsupport::UseTestHome(home_);
        QVERIFY_OK(database_.Create(&error_));
    }
    void init() { QVERIFY(testsupport::OpenMainWindow(form_, database_.Dm(), questions_)); }
    // Fails the slot when CloseMainWindow reports any problem text, such as a question left
    // unanswered.
    void cleanup() {
        const QString problems = testsupport::CloseMainWindow(form_, questions_);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // The customer's required fields all marked at once, one message; the indicator's item 1 makes
    // the state registration required too.
    void customerRequiredFields() {
        // Only the field stored as REFERENCIA is filled, so every required field is still empty at
        // the first save.
        form_->customers().sbtnClienteClick();
        form_->btnNovoClick();
        type("sEdit19", QStringLiteral("Fundos"));
        form_->btnSalvarClick();
        // A refused save leaves the window in "Novo", and exactly one question is shown.
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        QCOMPARE(questions_.texts().size(), 1);
        QVERIFY(questions_.texts().first().contains(QStringLiteral("campos em negrito")));
        // The captions of what is missing follow on a line of their own.
        QCOMPARE(questions_.texts().first().section(QLatin1Char('\n'), 1),
                 QStringLiteral("CPF/CNPJ, Nome/Razão Social, Logradouro, N°, Bairro, UF, País, Município, E-Mail, "
                                "Telefone, Indicador da IE do Destinatário"));
        // The eleven fields whose captions the message lists, in the same order as in the message.
        for (const char *name : {"sEdit10", "sEdit14", "sEdit17", "sEdit18", "sEdit20", "sDBLookupComboBox4",
                                 "sDBLookupComboBox3", "sDBLookupComboBox2", "sEdit15", "sEdit24", "sComboBox20"}) {
            QVERIFY2(marked(name), name);
        }
        // sEdit19 was filled. sEdit16, the INSCEST field, is required only for indicator item 1,
        // so neither caption is bold.
        QVERIFY(!marked("sEdit19"));
        QVERIFY(!marked("sEdit16"));
        SaveScreenshot(form_.get(), QStringLiteral("register_cliente_required"));

        // Cleared so that the next comparison sees only the second save's message.
        questions_.clear();
        fillCustomer(QStringLiteral("Contribuinte"));
        // Item 1 makes the state registration required. With sEdit16 still empty the save gives
        // only that message, and the zero count shows that no "Contribuinte" row was written.
        w<QComboBox>("sComboBox20")->setCurrentIndex(1);
        form_->btnSalvarClick();
        QCOMPARE(questions_.texts(), QStringList{QStringLiteral("Campo Inscrição Estadual obrigatório.")});
        QCOMPARE(count("CADASTRO", QStringLiteral("NOME = 'Contribuinte'")), 0);
    }

    // Wrong check digits for a CPF and a CNPJ, lengths of 13 and 12, an alphanumeric CNPJ with a
    // wrong digit, and eleven equal digits.
    void invalidDocument_data() {
        QTest::addColumn<QString>("document");
        QTest::newRow("CNPJ check digit") << "11222333000182";
        QTest::newRow("CPF check digit") << "52998224726";
        QTest::newRow("13 digits") << "1122233300018";
        // kCpf followed by "1": a valid CPF with a twelfth digit, which must be refused on its
        // length.
        QTest::newRow("12 digits, a valid CPF first") << "529982247251";
        QTest::newRow("alphanumeric CNPJ check digit") << "12ABC34501DE36";
        QTest::newRow("CPF of eleven equal digits") << "11111111111";
    }
    // Refused with the message, new and edited.
    void invalidDocument() {
        QFETCH(QString, document);
        // Counts all rows, since other slots have left customers behind.
        const int before = count("CADASTRO", QStringLiteral("1 = 1"));
        form_->customers().sbtnClienteClick();
        form_->btnNovoClick();
        fillCustomer(QStringLiteral("Documento Ruim"), document);
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        // The exact message repeats the typed document and ends in a carriage return.
        QCOMPARE(questions_.texts(), QStringList{QStringLiteral("Aviso: Número de CPF ou CNPJ ") + document +
                                                 QStringLiteral(" inválido!\r")});
        QCOMPARE(count("CADASTRO", QStringLiteral("1 = 1")), before);
        // Leaves "Novo" so that the second half starts from a browsing page.
        form_->btnCancelarClick();

        questions_.clear();
        // The data tag makes each row's customer name unique, so the search finds just that
        // customer.
        const QString name = QStringLiteral("Doc Editado ") + QTest::currentDataTag();
        QVERIFY(saveCustomer(name) > 0);
        search("sEdit14", name);
        // Double-clicking the grid picks the found row into the page. The document is then
        // replaced during the edit.
        form_->customers().DBGrid2DblClick();
        form_->btnEditarClick();
        type("sEdit10", document);
        form_->btnSalvarClick();
        // A refused edit stays in "Editar". Only the message prefix is compared here, since the
        // first half already checked the full text.
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Editar"));
        QCOMPARE(questions_.texts().size(), 1);
        QVERIFY2(questions_.texts().first().startsWith(QStringLiteral("Aviso: Número de CPF ou CNPJ ")),
                 qPrintable(questions_.texts().first()));
    }

    // Saved with accents and indicator item 3 (stored 9); picked while the municipality list holds
    // another state, it shows its municipality and item 3; edited after another search was typed,
    // only the picked row changes and its municipality is kept.
    void customerNewPickEdit() {
        // Two customers, so the later edit can show that only the picked one changes.
        const int first = saveCustomer(QStringLiteral("José da Conceição"));
        const int second = saveCustomer(QStringLiteral("Outro Cliente"));
        QVERIFY(first > 0 && second > first);
        RowReader stored(testsupport::RowOf(database_.Dm(), "CADASTRO", "CODCLI", first));
        QCOMPARE(stored.text("NOME"), QStringLiteral("José da Conceição"));
        // The indicator item 3 typed by fillCustomer is stored as 9.
        QCOMPARE(stored.integer("INDIE_CLIENTE"), 9);
        QCOMPARE(stored.text("TIPO"), QStringLiteral("C"));
        QCOMPARE(stored.integer("COD_CIDADE"), kSalvador);
        QCOMPARE(stored.text("CIDADE"), QStringLiteral("Salvador"));

        form_->customers().sbtnClienteClick();
        // The list now holds the municipalities of another state.
        w<LookupComboBox>("ComboUFEmi")->setKeyValue(kSaoPaulo);
        form_->issuer().ComboUFEmiClick();
        // Upper case with accents finds "José da Conceição", so the search ignores case on
        // accented letters too.
        search("sEdit14", QStringLiteral("CONCEIÇÃO"));
        QVERIFY(w<QWidget>("sPanel6")->isVisible());
        SaveScreenshot(form_.get(), QStringLiteral("register_cliente_search"));
        // Down in the name field moves focus into the result grid, and Return there picks the
        // current row and hides the result panel.
        QTest::keyClick(w("sEdit14"), Qt::Key_Down);
        QVERIFY(w<QTableView>("DBGrid2")->hasFocus());
        QTest::keyClick(w<QTableView>("DBGrid2"), Qt::Key_Return);
        QVERIFY(!w<QWidget>("sPanel6")->isVisible());
        QCOMPARE(w("sEdit14")->text(), QStringLiteral("José da Conceição"));
        QCOMPARE(w<LookupComboBox>("sDBLookupComboBox2")->keyValue().toInt(), kSalvador);
        QCOMPARE(w<QComboBox>("sComboBox20")->currentIndex(), 3);
        // After the pick "Editar" is enabled, which the edit below needs.
        QVERIFY(form_->form()->btnEditar->isEnabled());

        // This search replaces the name text and the grid's rows. The save must still write row
        // first, not the rows now listed, so the name is typed back.
        search("sEdit14", QStringLiteral("Outro"));  // a search typed meanwhile, the name typed back
        form_->btnEditarClick();
        type("sEdit14", QStringLiteral("José da Conceição"));
        type("sEdit19", QStringLiteral("Sala 2"));
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        RowReader edited(testsupport::RowOf(database_.Dm(), "CADASTRO", "CODCLI", first));
        QCOMPARE(edited.text("REFERENCIA"), QStringLiteral("Sala 2"));
        QCOMPARE(edited.text("NOME"), QStringLiteral("José da Conceição"));
        QCOMPARE(edited.integer("COD_CIDADE"), kSalvador);
        QCOMPARE(edited.text("CIDADE"), QStringLiteral("Salvador"));
        QCOMPARE(edited.integer("INDIE_CLIENTE"), 9);
        RowReader other(testsupport::RowOf(database_.Dm(), "CADASTRO", "CODCLI", second));
        // The second customer's REFERENCIA stays empty, showing that the edit touched no other
        // row.
        QVERIFY(other.text("REFERENCIA").isEmpty());
    }

    // After the save the page shows the customer or carrier as stored, its indicator and lookups
    // included; "Editar" and "Salvar" from there keep every stored value and add no row.
    void savedRowStaysShown_data() {
        // Runs the same checks once for a customer and once for a carrier.
        QTest::addColumn<bool>("carrier");
        QTest::newRow("customer") << false;
        QTest::newRow("carrier") << true;
    }
    void savedRowStaysShown() {
        QFETCH(bool, carrier);
        const QString name = carrier ? QStringLiteral("Transportes Mostrados") : QStringLiteral("Cliente Mostrado");
        const int cod = saveCustomer(name, carrier);
        QVERIFY(cod > 0);
        // What the page shows: the indicator index and the visible texts of the state, country and
        // municipality boxes. After fillCustomer these are 3, BA, BRASIL and Salvador.
        const auto shown = [this] {
            return QStringList{QString::number(w<QComboBox>("sComboBox20")->currentIndex()),
                               w<QComboBox>("sDBLookupComboBox4")->currentText(),
                               w<QComboBox>("sDBLookupComboBox3")->currentText(),
                               w<QComboBox>("sDBLookupComboBox2")->currentText()};
        };
        const QStringList expected{QStringLiteral("3"), QStringLiteral("BA"), QStringLiteral("BRASIL"),
                                   QStringLiteral("Salvador")};
        QCOMPARE(shown(), expected);
        QCOMPARE(w("sEdit14")->text(), name);
        SaveScreenshot(form_.get(), QStringLiteral("register_saved_%1").arg(carrier ? "carrier" : "customer"));

        // The row count before "Editar" and "Salvar" are clicked through the real buttons. The
        // save must update the shown row, not insert one.
        const int rows = count("CADASTRO", QStringLiteral("1 = 1"));
        QVERIFY(form_->form()->btnEditar->isEnabled());
        QTest::mouseClick(form_->form()->btnEditar, Qt::LeftButton);
        QTest::mouseClick(form_->form()->btnSalvar, Qt::LeftButton);
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        // An unchanged stored row passes every check, so no question is asked.
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        QCOMPARE(count("CADASTRO", QStringLiteral("1 = 1")), rows);
        RowReader stored(testsupport::RowOf(database_.Dm(), "CADASTRO", "CODCLI", cod));
        QCOMPARE(stored.text("NOME"), name);
        QCOMPARE(stored.text("TIPO"), carrier ? QStringLiteral("T") : QStringLiteral("C"));
        QCOMPARE(stored.integer("INDIE_CLIENTE"), 9);
        QCOMPARE(stored.integer("COD_UF"), kBahia);
        QCOMPARE(stored.text("UF"), QStringLiteral("BA"));
        QCOMPARE(stored.integer("COD_PAIS"), kBrasil);
        QCOMPARE(stored.integer("COD_CIDADE"), kSalvador);
        QCOMPARE(stored.text("CIDADE"), QStringLiteral("Salvador"));
        // The page still shows the same values after the round trip through the database.
        QCOMPARE(shown(), expected);
    }

    // A foreign customer: no document, no indicator, the municipality disabled and stored as key 0,
    // "Exterior".
    void foreignCustomer() {
        form_->customers().sbtnClienteClick();
        form_->btnNovoClick();
        // An empty document.
        fillCustomer(QStringLiteral("Foreign Buyer Inc"), QString());
        // Index 0 of the indicator, which the save stores as a null INDIE_CLIENTE.
        w<QComboBox>("sComboBox20")->setCurrentIndex(0);
        // Picking kExterior disables the municipality box and leaves it with no key.
        chooseState(kExterior);
        QVERIFY(!w<QWidget>("sDBLookupComboBox2")->isEnabled());
        QVERIFY(!w<LookupComboBox>("sDBLookupComboBox2")->keyValue().isValid());
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        // The row just saved is the newest one. Its municipality is stored as key 0 with the text
        // "Exterior".
        RowReader stored(testsupport::RowOf(database_.Dm(), "CADASTRO", "CODCLI", maxKey("CADASTRO", "CODCLI")));
        QCOMPARE(stored.text("NOME"), QStringLiteral("Foreign Buyer Inc"));
        QCOMPARE(stored.integer("COD_CIDADE"), 0);
        QCOMPARE(stored.text("CIDADE"), QStringLiteral("Exterior"));
        QVERIFY(stored.text("CGCCPF").isEmpty());
        QVERIFY(stored.isNull("INDIE_CLIENTE"));
    }

    // A value that the NF-e layout would refuse is refused at "Salvar", for a customer and a
    // carrier alike: its caption marked, the field named with the reason; nothing saved.
    void layoutRefusesAValue_data() {
        // Each row gives the page (carrier or customer), the field typed over fillCustomer's
        // value, the value typed, and the one message expected.
        QTest::addColumn<bool>("carrier");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("telephone") << false << "sEdit24" << "12345"
                                   << "Telefone: deve ter de 6 a 14 dígitos (DDD e número), sem outros sinais: "
                                      "\"12345\".";
        QTest::newRow("CEP") << false << "sEdit21" << "4001000" << "CEP: deve ter 8 dígitos: \"4001000\".";
        QTest::newRow("carrier's e-mail")
            << true << "sEdit15" << "frete@" << "E-Mail: \"frete@\" não é um endereço de e-mail válido.";
        QTest::newRow("contributor's registration")
            << false << "sEdit16" << "1" << "Insc. Est.: deve ter de 2 a 14 dígitos: \"1\".";
        // The customer is of Bahia: São Paulo's published example is no registration there.
        QTest::newRow("contributor's registration of another state")
            << false << "sEdit16" << "110.042.490.114"
            << "Insc. Est.: \"110042490114\" não é uma inscrição válida em BA (8 ou 9 dígitos).";
        // "1234567-84" is likewise reported as "123456784" and judged by its check digit for BA,
        // the state fillCustomer chose.
        QTest::newRow("carrier's registration with a wrong digit")
            << true << "sEdit16" << "1234567-84"
            << "Insc. Est.: \"123456784\" não é uma inscrição válida em BA: o dígito verificador não confere.";
    }
    void layoutRefusesAValue() {
        QFETCH(bool, carrier);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        // Counted before the attempt to show that nothing is inserted.
        const int before = count("CADASTRO", QStringLiteral("1 = 1"));
        carrier ? form_->customers().sSpeedButton1Click() : form_->customers().sbtnClienteClick();
        form_->btnNovoClick();
        fillCustomer(QStringLiteral("Recusado pelo Leiaute"));
        // A registration is checked only for a contributor, so these rows switch the indicator to
        // item 1 first.
        if (field == QLatin1String("sEdit16")) w<QComboBox>("sComboBox20")->setCurrentIndex(1);  // contributor
        type(qPrintable(field), value);
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        QCOMPARE(questions_.texts(), QStringList{message});
        // The refusal uses the caption "Atenção!". Only the refused field is marked, not the name
        // field, which is valid.
        QCOMPARE(questions_.asked().first().caption, QStringLiteral("Atenção!"));
        QVERIFY(marked(qPrintable(field)));
        QVERIFY(!marked("sEdit14"));
        QCOMPARE(count("CADASTRO", QStringLiteral("1 = 1")), before);
        SaveScreenshot(form_.get(), QStringLiteral("register_cliente_layout_%1").arg(QTest::currentDataTag()));
    }

    // Bahia's published example (sefaz.ba.gov.br) is saved for a contributor of Bahia, as typed.
    void stateRegistrationAccepted() {
        form_->customers().sbtnClienteClick();
        form_->btnNovoClick();
        fillCustomer(QStringLiteral("Contribuinte Baiano"));
        w<QComboBox>("sComboBox20")->setCurrentIndex(1);  // contributor
        // The hyphenated form passes the check, which reads digits. INSCEST keeps the text exactly
        // as typed.
        type("sEdit16", QStringLiteral("1234567-48"));
        form_->btnSalvarClick();
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        RowReader stored(testsupport::RowOf(database_.Dm(), "CADASTRO", "CODCLI", maxKey("CADASTRO", "CODCLI")));
        QCOMPARE(stored.text("INSCEST"), QStringLiteral("1234567-48"));
    }

    // A stored row that the layout would refuse opens without a word; its edit is refused, naming
    // the field, until the field is mended. A carrier may be ISENTO, a recipient never.
    void storedRowRefusedOnlyWhenEdited() {
        const int cod = saveCustomer(QStringLiteral("Cadastro Antigo"));
        QVERIFY(cod > 0);
        // Written straight to the table, past the page's checks: a five-digit phone, and INSCEST
        // 'ISENTO' with indicator 1.
        insert(QStringLiteral("update CADASTRO set FONE = '12345', INSCEST = 'ISENTO', INDIE_CLIENTE = 1 "
                              "where CODCLI = :C"),
               {{QStringLiteral("C"), cod}});
        form_->customers().sbtnClienteClick();
        search("sEdit14", QStringLiteral("Cadastro Antigo"));
        form_->customers().DBGrid2DblClick();
        // Opening the stored row shows the value as it is and asks nothing. Checks run only at
        // "Salvar".
        QCOMPARE(w("sEdit24")->text(), QStringLiteral("12345"));
        QCOMPARE(questions_.texts(), QStringList());

        form_->btnEditarClick();
        type("sEdit19", QStringLiteral("Sala 3"));
        form_->btnSalvarClick();
        // The edit is refused, staying in "Editar", and one message names both problems, each on
        // its own line, with both captions marked.
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Editar"));
        QCOMPARE(questions_.texts(),
                 QStringList{QStringLiteral(
                     "Insc. Est.: o destinatário isento não tem inscrição na NF-e: escolha o indicador \"2 - "
                     "Contribuinte isento\" e deixe o campo vazio.\n"
                     "Telefone: deve ter de 6 a 14 dígitos (DDD e número), sem outros sinais: \"12345\".")});
        QVERIFY(marked("sEdit16") && marked("sEdit24"));
        SaveScreenshot(form_.get(), QStringLiteral("register_cliente_layout_stored_row"));
        RowReader kept(testsupport::RowOf(database_.Dm(), "CADASTRO", "CODCLI", cod));
        // The refused edit wrote nothing: REFERENCIA is still empty in the table.
        QVERIFY(kept.text("REFERENCIA").isEmpty());

        questions_.clear();
        // A valid phone and indicator item 2. The message above says that with item 2 the
        // registration is not carried, so 'ISENTO' no longer stops the save.
        type("sEdit24", QStringLiteral("7133224455"));
        w<QComboBox>("sComboBox20")->setCurrentIndex(2);  // exempt: the registration is not carried
        form_->btnSalvarClick();
        QCOMPARE(questions_.texts(), QStringList());
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        RowReader mended(testsupport::RowOf(database_.Dm(), "CADASTRO", "CODCLI", cod));
        QCOMPARE(mended.text("REFERENCIA"), QStringLiteral("Sala 3"));
        QCOMPARE(mended.text("FONE"), QStringLiteral("7133224455"));
        // A successful save clears the marks left by the refused one.
        QVERIFY(!marked("sEdit16") && !marked("sEdit24"));

        // The same registration on a carrier goes into its invoices as the layout allows.
        const int carrier = saveCustomer(QStringLiteral("Transportes Isentos"), true);
        QVERIFY(carrier > 0);
        insert(QStringLiteral("update CADASTRO set INSCEST = 'ISENTO' where CODCLI = :C"), {{QStringLiteral("C"), carrier}});
        form_->customers().sSpeedButton1Click();
        search("sEdit14", QStringLiteral("Transportes Isentos"));
        form_->customers().DBGrid2DblClick();
        form_->btnEditarClick();
        type("sEdit19", QStringLiteral("Galpão 1"));
        form_->btnSalvarClick();
        QCOMPARE(questions_.texts(), QStringList());
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
    }

    // "Transportadora" stores TIPO "T" and its search lists carriers only.
    void carrier() {
        // Two names sharing the prefix "Mesmo Nome", one customer and one carrier, to show that
        // each page lists only its own type.
        QVERIFY(saveCustomer(QStringLiteral("Mesmo Nome Cliente")) > 0);
        const int carrier = saveCustomer(QStringLiteral("Mesmo Nome Transportes"), true);
        QVERIFY(carrier > 0);
        QCOMPARE(RowReader(testsupport::RowOf(database_.Dm(), "CADASTRO", "CODCLI", carrier)).text("TIPO"),
                 QStringLiteral("T"));
        form_->customers().sSpeedButton1Click();
        // The carrier page retitles the shared group box.
        QCOMPARE(w<QGroupBox>("sGroupBoxCliente")->title(), QStringLiteral("Cadastro de Transportadora"));
        // Lower case finds the mixed-case names. Each page's query returns one row, the row of its
        // own type.
        search("sEdit14", QStringLiteral("mesmo nome"));
        QCOMPARE(form_->customers().qryCliente.rowCount(), 1);
        QCOMPARE(form_->customers().qryCliente.value(0, QStringLiteral("NOME")).toString(),
                 QStringLiteral("Mesmo Nome Transportes"));
        form_->customers().sbtnClienteClick();
        search("sEdit14", QStringLiteral("mesmo nome"));
        QCOMPARE(form_->customers().qryCliente.rowCount(), 1);
        QCOMPARE(form_->customers().qryCliente.value(0, QStringLiteral("NOME")).toString(),
                 QStringLiteral("Mesmo Nome Cliente"));
    }

    void refusedPrice_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");  // the whole message, or a part of the missing-field one
        // A zero price counts as missing, so only a part of the required-fields message is given.
        QTest::newRow("zero price") << "sCurrencyEdit4"
                                    << "0"
                                    << "campos em negrito";
        QTest::newRow("negative price") << "sCurrencyEdit4"
                                        << "-1.50"
                                        << "Valor Unit. Com.: o valor deve ser maior que zero.";
        QTest::newRow("negative rate") << "sCurrencyEdit2"
                                       << "-2"
                                       << "IPI (%): o valor não pode ser negativo.";
    }
    // Refused with the caption marked and the one message: a zero price is missing, a negative
    // amount is named with its reason; nothing saved.
    void refusedPrice() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        const int before = count("PRODUTOS", QStringLiteral("1 = 1"));
        form_->products().sbtnProdutoClick();
        form_->btnNovoClick();
        fillProduct(QStringLiteral("P-1"), QStringLiteral("Parafuso"));
        // The chosen field is overwritten after fillProduct, so it is the only invalid value.
        w<CurrencyEdit>(qPrintable(field))->setValue(*Decimal::parse(value));
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        QCOMPARE(questions_.texts().size(), 1);
        // Full messages contain a colon and are compared whole. The missing-field text has none
        // and is only looked for inside the message.
        if (message.contains(QLatin1Char(':'))) {
            QCOMPARE(questions_.texts().first(), message);
        } else {
            QVERIFY(questions_.texts().first().contains(message));
        }
        QCOMPARE(questions_.asked().first().caption, QStringLiteral("Atenção!"));
        QVERIFY(marked(qPrintable(field)));
        // The description field is valid and stays unmarked.
        QVERIFY(!marked("sEdit28"));
        QCOMPARE(count("PRODUTOS", QStringLiteral("1 = 1")), before);
    }

    void productRequiredFields() {
        form_->products().sbtnProdutoClick();
        form_->btnNovoClick();
        // Only EAN is filled, so the five required fields are empty.
        type("sEdit32", QStringLiteral("789"));
        form_->btnSalvarClick();
        QCOMPARE(questions_.texts().size(), 1);
        for (const char *name : {"sEdit26", "sEdit28", "sEdit29", "sEdit27", "sCurrencyEdit4"})
            QVERIFY2(marked(name), name);
        // EAN and the three rates are optional. The rates are not marked even though empty.
        for (const char *name : {"sEdit32", "sCurrencyEdit1", "sCurrencyEdit2", "sCurrencyEdit3"}) {
            QVERIFY2(!marked(name), name);
        }
    }

    // Saved with the rate 10.125 exact; picked, edited after another search: only that row changes
    // and the rates are kept.
    void productNewPickEdit() {
        const int first = saveProduct(QStringLiteral("AÇO-10"), QStringLiteral("Chapa de aço"));
        const int second = saveProduct(QStringLiteral("OUT-1"), QStringLiteral("Outro produto"));
        QVERIFY(first > 0 && second > first);
        RowReader stored(testsupport::RowOf(database_.Dm(), "PRODUTOS", "COD_PRODUTOS", first));
        QCOMPARE(stored.text("NOME"), QStringLiteral("Chapa de aço"));
        // Compared as Decimal, so the stored IPI rate must keep its third decimal.
        QCOMPARE(stored.amount("ALIQUOTA_IPI"), *Decimal::parse(u"10.125"));
        QCOMPARE(stored.amount("PRC_VENDA"), *Decimal::parse(u"19.90"));

        form_->products().sbtnProdutoClick();
        search("sEdit28", QStringLiteral("CHAPA"));
        QVERIFY(w<QWidget>("sPanel12")->isVisible());
        SaveScreenshot(form_.get(), QStringLiteral("register_produto_search"));
        QTest::keyClick(w("sEdit28"), Qt::Key_Down);
        QTest::keyClick(w<QTableView>("DBGrid5"), Qt::Key_Return);
        QCOMPARE(w("sEdit26")->text(), QStringLiteral("AÇO-10"));
        QCOMPARE(w<CurrencyEdit>("sCurrencyEdit2")->value(), *Decimal::parse(u"10.125"));
        // The pick sets CodProdutoAtual to the picked product's key.
        QCOMPARE(form_->CodProdutoAtual, first);

        // This search replaces the description text and the grid. The edit must still update
        // product first, so its fields are typed back.
        search("sEdit28", QStringLiteral("Outro"));  // a search typed meanwhile, the fields typed back
        form_->btnEditarClick();
        type("sEdit28", QStringLiteral("Chapa de aço"));
        type("sEdit26", QStringLiteral("AÇO-10"));
        w<CurrencyEdit>("sCurrencyEdit4")->setValue(*Decimal::parse(u"21.50"));
        form_->btnSalvarClick();
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        RowReader edited(testsupport::RowOf(database_.Dm(), "PRODUTOS", "COD_PRODUTOS", first));
        QCOMPARE(edited.amount("PRC_VENDA"), *Decimal::parse(u"21.50"));
        // Fields not retyped keep their stored rates through the edit.
        QCOMPARE(edited.amount("ALIQUOTA_IPI"), *Decimal::parse(u"10.125"));
        QCOMPARE(edited.amount("ALIQUOTA_ICMS"), *Decimal::parse(u"18"));
        QCOMPARE(edited.amount("ALIQUOTA_COFINS"), *Decimal::parse(u"7.6"));
        QCOMPARE(edited.text("NOME"), QStringLiteral("Chapa de aço"));
        RowReader other(testsupport::RowOf(database_.Dm(), "PRODUTOS", "COD_PRODUTOS", second));
        // The other product keeps its price.
        QCOMPARE(other.amount("PRC_VENDA"), *Decimal::parse(u"19.90"));
    }

    // The classification picked from those the table marks for the NF-e, its situation its first
    // three digits; picked again, shown. Once the table no longer has it, it is shown by its code and
    // the save refuses it naming the field.
    void productClassificationIBSCBS() {
        form_->products().sbtnProdutoClick();
        form_->btnNovoClick();
        fillProduct(QStringLiteral("ARROZ-5"), QStringLiteral("Arroz tipo 1"));
        QComboBox *combo = w<QComboBox>("cmbClassTribIBSCBS");
        // The list opens with 88 classifications and none chosen. "000002" is not among them.
        QCOMPARE(combo->count(), 88);
        QCOMPARE(combo->currentIndex(), -1);
        QVERIFY(combo->findData(QStringLiteral("000002")) < 0);
        // Picks 200034 through the popup, as a user would. The save stores its first three digits,
        // "200", as IBSCBS_CST.
        QVERIFY(testsupport::ChooseInPopup(combo, combo->itemText(combo->findData(QStringLiteral("200034")))));
        form_->btnSalvarClick();
        QVERIFY2(questions_.texts().isEmpty(), qPrintable(questions_.texts().join('\n')));
        const int cod = maxKey("PRODUTOS", "COD_PRODUTOS");
        RowReader stored(testsupport::RowOf(database_.Dm(), "PRODUTOS", "COD_PRODUTOS", cod));
        QCOMPARE(stored.text("IBSCBS_CST"), QStringLiteral("200"));
        QCOMPARE(stored.text("IBSCBS_CCLASSTRIB"), QStringLiteral("200034"));

        // The classification table file is overwritten with a header and one row, so it no longer
        // holds 200034.
        QFile table(AppFolder::filePath(QStringLiteral("ibscbs_cclasstrib.csv")));
        QVERIFY(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
        table.write("cClassTrib;CST;descricao;pRedIBS;pRedCBS;reducaoBC;tribRegular;credPresumido;estornoCredito;"
                    "tipoAliquota;documentos;anexoLC214\n000001;000;Integral;0;0;N;N;N;N;Padrão;NFe;0\n");
        table.close();
        search("sEdit28", QStringLiteral("Arroz"));
        QTest::keyClick(w("sEdit28"), Qt::Key_Down);
        QTest::keyClick(w<QTableView>("DBGrid5"), Qt::Key_Return);
        // The picked product shows its stored code beside the one table row, two items in all, and
        // the save then refuses the code.
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentText(), QStringLiteral("200034"));
        SaveScreenshot(form_.get(), QStringLiteral("register_produto_ibscbs"));
        form_->btnEditarClick();
        form_->btnSalvarClick();
        QCOMPARE(questions_.texts(), QStringList{QStringLiteral("Classificação IBS/CBS: a tabela de classificações do "
                                                                "IBS e da CBS não tem a classificação 200034.")});
        // Removes the written file; the slot fails if the removal does not succeed.
        QVERIFY(QFile::remove(table.fileName()));
    }

    void productSearches_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("rows");
        // "PORCA" matches both products saved below. "50%" matches only "Porca 50% inox", so the
        // percent sign is matched as itself; as a wildcard it would also match "Porca 500 inox".
        QTest::newRow("description, any case") << "sEdit28"
                                               << "PORCA" << 2;
        QTest::newRow("description, percent literal") << "sEdit28"
                                                      << "50%" << 1;
        QTest::newRow("description, no match") << "sEdit28"
                                               << "zzz" << 0;
        // "x_" is found inside "PX_1". "_" matches only that reference and not "PX-2", so the
        // underscore is matched as itself, not as any single character.
        QTest::newRow("reference, any position") << "sEdit26"
                                                 << "x_" << 1;
        QTest::newRow("reference, underscore literal") << "sEdit26"
                                                       << "_" << 1;
        QTest::newRow("reference, no match") << "sEdit26"
                                             << "Q" << 0;
    }
    void productSearches() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, rows);
        // The two products are saved on the first data row only. Later rows find them already
        // stored.
        if (count("PRODUTOS", QStringLiteral("NOME like 'Porca%'")) == 0) {
            QVERIFY(saveProduct(QStringLiteral("PX_1"), QStringLiteral("Porca 50% inox")) > 0);
            QVERIFY(saveProduct(QStringLiteral("PX-2"), QStringLiteral("Porca 500 inox")) > 0);
        }
        form_->products().sbtnProdutoClick();
        // "PX" is first typed in the other field, to show that typing in the searched field
        // empties it.
        const char *other = field == QLatin1String("sEdit28") ? "sEdit26" : "sEdit28";
        type(other, QStringLiteral("PX"));
        search(qPrintable(field), typed);
        QCOMPARE(form_->products().qryProdutos.rowCount(), rows);
        // Typing in one field empties the other without searching it (a search that finds nothing
        // leaves the panel as it was).
        QVERIFY(w(other)->text().isEmpty());
        // With no match the panel is not checked, since a search that finds nothing leaves it as
        // it was.
        if (rows == 0) return;
        QVERIFY(w<QWidget>("sPanel12")->isVisible());
        // Escape in the grid closes the panel and puts focus back in the description field. No row
        // was picked, so "Editar" stays disabled.
        QTest::keyClick(w(qPrintable(field)), Qt::Key_Down);
        QTest::keyClick(w<QTableView>("DBGrid5"), Qt::Key_Escape);
        QVERIFY(w("sEdit28")->hasFocus());
        QVERIFY(!w<QWidget>("sPanel12")->isVisible());
        QVERIFY(!form_->form()->btnEditar->isEnabled());
    }

    void textWidths_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // Each text field paired with the table and column it is saved to. The sEdit1 to sEdit118
        // rows belong to the issuer page.
        const char *const rows[][3] = {
            {"sEdit1", "SINTEGRA_INFO", "NOME_CONTRIBUINTE"},
            {"sEdit2", "SINTEGRA_INFO", "NOME_FANTASIA"},
            {"sEdit7", "SINTEGRA_INFO", "LOGRADOURO"},
            {"sEdit8", "SINTEGRA_INFO", "COMPLEMENTO"},
            {"sEdit11", "SINTEGRA_INFO", "BAIRRO"},
            {"sEdit71", "SINTEGRA_INFO", "EMAIL"},
            {"sEdit5", "SINTEGRA_INFO", "INSC_MUNICIPAL"},
            {"sEdit118", "SINTEGRA_INFO", "PATH_ARQUIVOS"},
            {"sEdit14", "CADASTRO", "NOME"},
            {"sEdit17", "CADASTRO", "ENDERECO"},
            {"sEdit18", "CADASTRO", "NRO"},
            {"sEdit19", "CADASTRO", "REFERENCIA"},
            {"sEdit20", "CADASTRO", "BAIRRO"},
            {"sEdit15", "CADASTRO", "EMAIL"},
            {"sEdit16", "CADASTRO", "INSCEST"},
            {"sEdit24", "CADASTRO", "FONE"},
            {"sEdit28", "PRODUTOS", "NOME"},
            {"sEdit26", "PRODUTOS", "REFERENCIA"},
            {"sEdit32", "PRODUTOS", "EAN"},
            {"sEdit29", "PRODUTOS", "NCM"},
            {"sEdit27", "PRODUTOS", "APR_UND"},
        };
        // The field name serves as the data tag.
        for (const auto &row : rows) QTest::newRow(row[0]) << row[0] << row[1] << row[2];
    }
    // Every text field holds no more than its column does, so a save never fails on a long text.
    void textWidths() {
        QFETCH(QString, field);
        QFETCH(QString, table);
        QFETCH(QString, column);
        BufferedQuery q;
        // Reads the column's declared character length from the database's system relation and
        // field tables. The table and column names are passed upper case, as stored.
        QVERIFY_RUNS(q.open(database_.Dm(),
                            QStringLiteral("select f.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS r join RDB$FIELDS f "
                                           "on f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE where r.RDB$RELATION_NAME = :T "
                                           "and r.RDB$FIELD_NAME = :C"),
                            {{QStringLiteral("T"), table}, {QStringLiteral("C"), column}}));
        const int width = q.record().value(0).toInt();
        // A width above zero shows that the column was found, since a missing one reads as 0.
        QVERIFY(width > 0);
        const int maxLength = w(qPrintable(field))->maxLength();
        // On failure the message gives both numbers, such as "80 > 60".
        QVERIFY2(maxLength <= width, qPrintable(QStringLiteral("%1 > %2").arg(maxLength).arg(width)));
    }

    // "ISENTO IE" fills and locks the state registration; unticked it is empty and editable again.
    void isentoIe() {
        // A new issuer, so the page's fields are enabled and empty.
        form_->sbtnEmitenteClick();
        form_->btnNovoClick();
        QCheckBox *box = w<QCheckBox>("sCheckBox2");
        QVERIFY(box->isEnabled());
        // Ticking fills "ISENTO" and disables the field. Unticking empties the field and enables
        // it again.
        box->click();
        QCOMPARE(w("sEdit4")->text(), QStringLiteral("ISENTO"));
        QVERIFY(!w("sEdit4")->isEnabled());
        box->click();
        QVERIFY(w("sEdit4")->text().isEmpty());
        QVERIFY(w("sEdit4")->isEnabled());
        form_->btnCancelarClick();

        // An exempt issuer shown in the page keeps "ISENTO" locked when "Editar" enables the page.
        box->setChecked(true);
        form_->issuer().sCheckBox2Click(true);
        // "Editar" enables the page but must leave the registration field locked.
        form_->btnEditarClick();
        QVERIFY(box->isEnabled());
        QCOMPARE(w("sEdit4")->text(), QStringLiteral("ISENTO"));
        QVERIFY(!w("sEdit4")->isEnabled());
        form_->btnCancelarClick();
    }

    // The logo picker (tag 0: bitmaps, from the application folder) and the folder picker (tag 12, the trade name "Nome Fantasia" one
    // level below, a "/" in it making no sub-folder).
    void pathPickers() {
        form_->sbtnEmitenteClick();
        form_->btnNovoClick();
        // The two buttons are told apart by their tags, 0 for the logo and 12 for the folder.
        QCOMPARE(TForm2::tagOf(w<QWidget>("sBitBtn7")), 0);
        QCOMPARE(TForm2::tagOf(w<QWidget>("sBitBtn12")), 12);
        // The scripted file dialog returns this path. Its title, filter and start folder are
        // recorded for the checks below.
        questions_.answerFile(QStringLiteral("/tmp/logo.png"));
        w<QPushButton>("sBitBtn7")->click();
        QCOMPARE(questions_.asked().last().text, QStringLiteral("Selecionar logo DANFE..."));
        QCOMPARE(questions_.asked().last().filter, QStringLiteral("Bitmaps (*.bmp)"));
        QCOMPARE(questions_.asked().last().startPath, AppFolder::path());
        QCOMPARE(w("sEdit77")->text(), QStringLiteral("/tmp/logo.png"));
        type("sEdit1", QStringLiteral("Razão Social Ltda"));
        // The trade name holds a "/". The folder picker builds the sub-folder "Compra-Venda" under
        // the chosen "NFe" folder instead of two levels.
        type("sEdit2", QStringLiteral("Compra/Venda"));
        questions_.answerFile(home_.filePath(QStringLiteral("NFe")));
        w<QPushButton>("sBitBtn12")->click();
        QCOMPARE(w("sEdit118")->text(), home_.filePath(QStringLiteral("NFe/Compra-Venda")));
        // A dialog closed with no answer leaves the folder field unchanged.
        questions_.answerFile(std::nullopt);
        w<QPushButton>("sBitBtn12")->click();
        QCOMPARE(w("sEdit118")->text(), home_.filePath(QStringLiteral("NFe/Compra-Venda")));
        form_->btnCancelarClick();
    }
};

// Builds the application and runs the private slots in declaration order, each data-driven slot
// once per data row, with init and cleanup around each run.
QTEST_MAIN(TestCustomerProductPages)
#include "test_customer_product_pages.moc"
