// The issuer register page over a real embedded database: new, save and read back, the required
// fields, the CNPJ check, the pick and the edit-save of exactly the picked row, the search as the
// user types ("%" and "_" literal), the grid keys, the municipalities of a state, and the folder.
#include "engine/database/emitente_records.h"
#include "tests/support/screenshots.h"
#include "tests/support/main_window_driver.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/test_database.h"
#include "tests/support/window_test.h"
#include "ui/lookup_combo_box.h"
#include "ui/main_window.h"
#include "ui/issuer_page.h"
#include "ui_main_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

#include <memory>

using testsupport::SaveScreenshot;

class TestRegisterPages : public testsupport::WindowTest<> {
    Q_OBJECT

    QString fault_;

    int count(const QString &where) {
        BufferedQuery q;
        try {
            q.open(database_.Dm(), QStringLiteral("select count(*) from SINTEGRA_INFO where ") + where);
        } catch (const DatabaseError &e) {
            QVNFE_FAIL_TEST(e.message());
            return -1;
        }
        return q.record().value(0).toInt();
    }

    // Fills every required issuer field of a new issuer.
    void fillIssuer(const QString &name, const QString &folder) {
        type("sEdit1", name);
        type("sEdit25", QStringLiteral("11222333000181"));
        type("sEdit4", QStringLiteral("110042490114"));
        type("sEdit7", QStringLiteral("Avenida São João"));
        type("sEdit9", QStringLiteral("100"));
        type("sEdit11", QStringLiteral("Centro"));
        type("sEdit13", QStringLiteral("01010000"));
        w<QComboBox>("sComboBox1")->setCurrentIndex(3);
        w<LookupComboBox>("CombPaisEmi")->setKeyValue(1058);
        w<LookupComboBox>("ComboUFEmi")->setKeyValue(35);
        form_->issuer().ComboUFEmiClick();
        w<LookupComboBox>("ComboMunEmi")->setKeyValue(3550308);
        type("sEdit78", QStringLiteral("55"));
        type("sEdit79", QStringLiteral("1"));
        type("sEdit80", QStringLiteral("15"));
        type("sEdit71", QStringLiteral("nfe@empresa.com.br"));
        type("sEdit118", folder);
    }
    int saveNew(const QString &name) {
        form_->sbtnEmitenteClick();
        form_->btnNovoClick();
        fillIssuer(name, home_.filePath(QStringLiteral("NFe/") + name.left(3)));
        form_->btnSalvarClick();
        if (modeName(form_->mode()) != QStringLiteral("Browse")) return 0;
        BufferedQuery q;
        QVNFE_RUN_OR_FAIL(q.open(database_.Dm(), QStringLiteral("select max(COD_SINTEGRA_INFO) from SINTEGRA_INFO")));
        return q.record().value(0).toInt();
    }
    void search(const QString &text) {
        // The "Salvando..." window of a save took the activation away.
        QApplication::setActiveWindow(form_.get());
        QLineEdit *field = w("sEdit1");
        field->setFocus();
        field->setText(text);
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        testsupport::UseTestHome(home_);
        QVERIFY_OK(database_.Create(&error_));
    }
    void init() { QVERIFY(testsupport::OpenMainWindow(form_, database_.Dm(), questions_)); }
    void cleanup() {
        const QString problems = testsupport::CloseMainWindow(form_, questions_);
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    }

    // Every required field marked at once, one message; nothing saved.
    void requiredFields() {
        form_->sbtnEmitenteClick();
        form_->btnNovoClick();
        type("sEdit2", QStringLiteral("Fantasia"));
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        QCOMPARE(questions_.texts().size(), 1);
        QVERIFY(questions_.texts().first().contains(QStringLiteral("campos em vermelho")));
        QCOMPARE(questions_.asked().first().caption, QStringLiteral("Atenção!"));
        for (const char *name : {"sEdit1", "sEdit25", "sComboBox1", "ComboMunEmi", "sEdit80", "sEdit118"}) {
            QVERIFY2(form_->captionOf(w<QWidget>(name))->font().bold(), name);
        }
        QVERIFY(!form_->captionOf(w("sEdit2"))->font().bold());
        SaveScreenshot(form_.get(), QStringLiteral("register_emitente_required"));
    }

    void invalidCnpj_data() {
        QTest::addColumn<QString>("cnpj");
        QTest::newRow("check digit") << "11222333000182";
        QTest::newRow("short, zero padded") << "1122233300018";
        QTest::newRow("alphanumeric, check digit") << "12ABC34501DE36";
    }
    // Refused with the message, new and edited; the page keeps its mode.
    void invalidCnpj() {
        QFETCH(QString, cnpj);
        const int before = count(QStringLiteral("1 = 1"));
        form_->sbtnEmitenteClick();
        form_->btnNovoClick();
        fillIssuer(QStringLiteral("Inválida"), home_.filePath(QStringLiteral("x")));
        type("sEdit25", cnpj);
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        QCOMPARE(questions_.texts(), QStringList{QStringLiteral("Aviso: Número de CNPJ ") + cnpj + " inválido!\r"});
        QCOMPARE(count(QStringLiteral("1 = 1")), before);

        questions_.clear();
        const int cod = saveNew(QStringLiteral("Cnpj Editado ") + QTest::currentDataTag());
        QVERIFY(cod > 0);
        search(QStringLiteral("Cnpj Editado ") + QTest::currentDataTag());
        form_->issuer().DBGrid1DblClick();
        form_->btnEditarClick();
        type("sEdit25", cnpj);
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Editar"));
        QCOMPARE(questions_.texts().size(), 1);
        QVERIFY(questions_.texts().first().startsWith(QStringLiteral("Aviso: Número de CNPJ ")));
    }

    // A value that the NF-e layout would refuse is refused at "Salvar", new or edited: its caption
    // marked, the field named with the reason; nothing saved.
    void layoutRefusesAValue_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("telephone") << "sEdit12" << "551133334444555"
                                   << "Telefone: deve ter de 6 a 14 dígitos (DDD e número), sem outros sinais: "
                                      "\"551133334444555\".";
        QTest::newRow("CEP") << "sEdit13" << "0101000" << "CEP: deve ter 8 dígitos: \"0101000\".";
        QTest::newRow("e-mail") << "sEdit71" << "nfe empresa.com.br"
                                << "E-Mail: \"nfe empresa.com.br\" não é um endereço de e-mail válido.";
        QTest::newRow("state registration")
            << "sEdit4" << "isento" << "Insc. Est.: deve ter de 2 a 14 dígitos, ou ISENTO: \"isento\".";
        // São Paulo's published example with its last digit changed; the issuer is of SP.
        QTest::newRow("state registration, wrong digit")
            << "sEdit4" << "110.042.490.115"
            << "Insc. Est.: \"110042490115\" não é uma inscrição válida em SP: o dígito verificador não confere.";
    }
    void layoutRefusesAValue() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        const int before = count(QStringLiteral("1 = 1"));
        form_->sbtnEmitenteClick();
        form_->btnNovoClick();
        fillIssuer(QStringLiteral("Leiaute"), home_.filePath(QStringLiteral("leiaute")));
        type(qPrintable(field), value);
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        QCOMPARE(questions_.texts(), QStringList{message});
        QCOMPARE(questions_.asked().first().caption, QStringLiteral("Atenção!"));
        QVERIFY(form_->captionOf(w(qPrintable(field)))->font().bold());
        QVERIFY(!form_->captionOf(w("sEdit1"))->font().bold());
        QCOMPARE(count(QStringLiteral("1 = 1")), before);
        SaveScreenshot(form_.get(), QStringLiteral("register_emitente_layout_%1").arg(QTest::currentDataTag()));

        // A stored row opens without a word; its edit is refused until the field is mended.
        questions_.clear();
        const QString name = QStringLiteral("Leiaute Gravado ") + QTest::currentDataTag();
        const int cod = saveNew(name);
        QVERIFY(cod > 0);
        const QString column = QHash<QString, QString>{{QStringLiteral("sEdit12"), QStringLiteral("TELEFONE")},
                                                       {QStringLiteral("sEdit13"), QStringLiteral("CEP")},
                                                       {QStringLiteral("sEdit71"), QStringLiteral("EMAIL")},
                                                       {QStringLiteral("sEdit4"), QStringLiteral("INSC_EST")}}
                                   .value(field);
        executeSql(database_.Dm(),
                   QStringLiteral("update SINTEGRA_INFO set %1 = :V where COD_SINTEGRA_INFO = :C").arg(column),
                   {{QStringLiteral("V"), value}, {QStringLiteral("C"), cod}});
        w("sEdit1")->clear();  // the saved name is still in the field: typing it again must search
        search(name);
        form_->issuer().DBGrid1DblClick();
        QCOMPARE(w(qPrintable(field))->text(), value);
        QCOMPARE(questions_.texts(), QStringList());
        form_->btnEditarClick();
        type("sEdit2", QStringLiteral("Fantasia Nova"));
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Editar"));
        QCOMPARE(questions_.texts(), QStringList{message});
        RowReader kept(testsupport::RowOf(database_.Dm(), "SINTEGRA_INFO", "COD_SINTEGRA_INFO", cod));
        QVERIFY(kept.text("NOME_FANTASIA").isEmpty());
    }

    // Saved with accents and its next number; picked, edited while another search was typed:
    // only the picked row changes, and the next number is not set back.
    void newPickEditSave() {
        const int first = saveNew(QStringLiteral("Açúcar & Cia Ltda"));
        const int second = saveNew(QStringLiteral("Outra Emitente SA"));
        QVERIFY(first > 0 && second > first);
        QVERIFY(QFileInfo(home_.filePath(QStringLiteral("NFe/Açú"))).isDir());
        RowReader stored(testsupport::RowOf(database_.Dm(), "SINTEGRA_INFO", "COD_SINTEGRA_INFO", first));
        QCOMPARE(stored.text("NOME_CONTRIBUINTE"), QStringLiteral("Açúcar & Cia Ltda"));
        QCOMPARE(stored.integer("NUM_PROX_NF"), 15);
        QCOMPARE(stored.integer("COD_MUNICIPIO"), 3550308);
        QCOMPARE(stored.integer("CRT"), 3);
        executeSql(database_.Dm(),
                   QStringLiteral("update SINTEGRA_INFO set NUM_PROX_NF = 40 where COD_SINTEGRA_INFO = :C"),
                   {{QStringLiteral("C"), first}});

        form_->sbtnEmitenteClick();
        search(QStringLiteral("açúcar"));
        QVERIFY(w<QWidget>("sPanel4")->isVisible());
        SaveScreenshot(form_.get(), QStringLiteral("register_emitente_search"));
        QTest::keyClick(w("sEdit1"), Qt::Key_Down);
        QVERIFY(w<QTableView>("DBGrid1")->hasFocus());
        QTest::keyClick(w<QTableView>("DBGrid1"), Qt::Key_Return);
        QVERIFY(!w<QWidget>("sPanel4")->isVisible());
        QCOMPARE(form_->CodEmitenteAtual, first);
        QCOMPARE(w("sEdit80")->text(), QStringLiteral("40"));
        QCOMPARE(w<LookupComboBox>("ComboMunEmi")->keyValue().toInt(), 3550308);
        QVERIFY(form_->form()->btnEditar->isEnabled());

        search(QStringLiteral("Outra"));  // a search typed meanwhile
        form_->btnEditarClick();
        type("sEdit2", QStringLiteral("Doçaria"));
        executeSql(database_.Dm(),
                   QStringLiteral("update SINTEGRA_INFO set NUM_PROX_NF = 41 where COD_SINTEGRA_INFO = :C"),
                   {{QStringLiteral("C"), first}});
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        RowReader edited(testsupport::RowOf(database_.Dm(), "SINTEGRA_INFO", "COD_SINTEGRA_INFO", first));
        QCOMPARE(edited.text("NOME_FANTASIA"), QStringLiteral("Doçaria"));
        QCOMPARE(edited.integer("NUM_PROX_NF"), 41);
        RowReader other(testsupport::RowOf(database_.Dm(), "SINTEGRA_INFO", "COD_SINTEGRA_INFO", second));
        QVERIFY(other.text("NOME_FANTASIA").isEmpty());
    }

    void searches_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("rows");
        QTest::newRow("any case, any position") << "BETA" << 2;
        QTest::newRow("percent literal") << "100%" << 1;
        QTest::newRow("underscore literal") << "a_b" << 1;
        QTest::newRow("no match") << "zzz" << 0;
    }
    void searches() {
        QFETCH(QString, typed);
        QFETCH(int, rows);
        if (count(QStringLiteral("NOME_CONTRIBUINTE like 'Alfa%'")) == 0) {
            for (const char *name : {"Alfa Beta 100% Ltda", "Alfa Beta 1000 Ltda", "Gama a_b", "Gama axb"}) {
                QVERIFY(saveNew(QString::fromUtf8(name)) > 0);
            }
        }
        form_->sbtnEmitenteClick();
        search(typed);
        QCOMPARE(form_->issuer().qryEmitente.rowCount(), rows);
        QCOMPARE(w<QWidget>("sPanel4")->isVisible(), rows > 0);
        if (rows == 0) return;
        QTest::keyClick(w("sEdit1"), Qt::Key_Down);
        QTest::keyClick(w<QTableView>("DBGrid1"), Qt::Key_Escape);
        QVERIFY(w("sEdit1")->text().isEmpty());
        QVERIFY(w("sEdit1")->hasFocus());
        QVERIFY(!w<QWidget>("sPanel4")->isVisible());
        QVERIFY(!form_->form()->btnEditar->isEnabled());
    }

    // State 29 lists only the codes that begin with 29, not a code of state 31 holding "29".
    void municipalitiesOfAState() {
        form_->sbtnEmitenteClick();
        form_->btnNovoClick();
        w<LookupComboBox>("ComboUFEmi")->setKeyValue(29);
        form_->issuer().ComboUFEmiClick();
        const int n = form_->referenceLists().qryMunicipio.rowCount();
        QVERIFY(n > 100);
        for (int row = 0; row < n; ++row) {
            QVERIFY(form_->referenceLists()
                        .qryMunicipio.value(row, QStringLiteral("COD_MUN_IBGE"))
                        .toString()
                        .startsWith("29"));
        }
        form_->btnCancelarClick();
    }

    // A folder below a regular file cannot be made: reported, nothing saved.
    void folderBelowAFileRefused() {
        QFile file(home_.filePath(QStringLiteral("plain")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const int before = count(QStringLiteral("1 = 1"));
        form_->sbtnEmitenteClick();
        form_->btnNovoClick();
        fillIssuer(QStringLiteral("Pasta Ruim"), home_.filePath(QStringLiteral("plain/NFe")));
        form_->btnSalvarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        QCOMPARE(questions_.texts().size(), 1);
        QCOMPARE(count(QStringLiteral("1 = 1")), before);
    }
};

QTEST_MAIN(TestRegisterPages)
#include "test_register_pages.moc"
