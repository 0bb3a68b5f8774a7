// The main window's frame over a real embedded database: the first activation, the modes and
// their buttons, "Fechar" and Cancel, the deferred save (success, a failing statement, a failing
// later piece, the window closed while a save waits), the pages gone before the widgets they
// watch, the field feel, and the settings page (load, edit, save or not, the layout's list and its
// note, "Local", pickers, the password kept out of every file).
#include "common/app_folder.h"
#include "common/ini_file.h"
#include "engine/configuration.h"
#include "tests/support/main_window_driver.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/test_database.h"
#include "tests/support/test_helpers.h"
#include "tests/support/window_forms.h"
#include "tests/support/window_test.h"
#include "ui/billing_page.h"
#include "ui/customer_page.h"
#include "ui/dialog_questions.h"
#include "ui/field_behaviours.h"
#include "ui/form_salvando.h"
#include "ui/inutilizacao_page.h"
#include "ui/issuer_page.h"
#include "ui/items_page.h"
#include "ui/main_window.h"
#include "ui/order_page.h"
#include "ui/product_page.h"
#include "ui/radio_group.h"
#include "ui/references_page.h"
#include "ui/settings_page.h"
#include "ui/search_family.h"
#include "ui_main_window.h"

#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

using testsupport::SaveScreenshot;

Q_DECLARE_METATYPE(QList<bool>)
Q_DECLARE_METATYPE(UserQuestions::Reply)

class TestMainWindow : public testsupport::WindowTest<> {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        testsupport::UseTestHome(home_);
        QVERIFY_OK(database_.Create(&error_));
    }
    void init() {
        QFile::remove(home_.filePath(QStringLiteral("QvNFeConfig.ini")));
        questions_.clear();
        UserQuestions::setCurrent(&questions_);
        draw_ = 0;
        form_ = std::make_unique<TForm2>(database_.Dm(), nullptr, [this](int) { return draw_; });
        form_->show();
        QTRY_VERIFY(form_->firstActivationDone());
        ui_.emplace(*form_);
    }
    void cleanup() {
        form_.reset();
        QVERIFY2(questions_.problems().isEmpty(), qPrintable(questions_.problems().join('\n')));
        UserQuestions::setCurrent(nullptr);
        executeSql(database_.Dm(), QStringLiteral("delete from UF where COD_UF_IBGE >= 90"), {});
    }

    // Opened on the start panel in "Browse", with the reference lists read to their end: the
    // shared transaction can still commit.
    void firstActivation() {
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        QVERIFY(ui_->sPanel1->isVisible());
        QVERIFY(!ui_->sPanel2->isVisible());
        QVERIFY(form_->referenceLists().qryUF.rowCount() >= 27);
        QVERIFY(form_->orders().items().qryCFOP.rowCount() > 0);
        QVERIFY(form_->orders().items().qrySit_Trib_ICMS.rowCount() > 0);
        QVERIFY(form_->referenceLists().qryMunicipio.rowCount() > 5000);
        QVERIFY(!ui_->sPageControl2->tabBar()->isVisible());
        QCOMPARE(form_->VersaoAplicativo, TForm2::VersaoExe());
        QCOMPARE(ui_->sLabel37->text(), TForm2::VersaoExe());
        QCOMPARE(TForm2::VersaoExe().split(QLatin1Char('.')).size(), 4);
        QVERIFY_RUNS(database_.Dm().IBTransaction1.commitRetaining());
        SaveScreenshot(form_.get(), QStringLiteral("main_window_start"));
    }

    void habilita_data() {
        QTest::addColumn<QString>("mode");
        // btnNovo, btnEditar, btnSalvar, btnCancelar, menu buttons
        QTest::addColumn<QList<bool>>("enabled");
        QTest::newRow("Novo") << "Novo" << QList<bool>{false, false, true, true, false};
        QTest::newRow("Editar") << "Editar" << QList<bool>{false, false, true, true, false};
        QTest::newRow("Browse") << "Browse" << QList<bool>{true, true, false, false, true};
        QTest::newRow("Config changes nothing") << "Config" << QList<bool>{true, true, true, true, true};
    }
    void habilita() {
        QFETCH(QString, mode);
        QFETCH(QList<bool>, enabled);
        for (QWidget *w : Buttons()) w->setEnabled(true);
        for (Mode named : {Mode::Browse, Mode::Novo, Mode::Editar, Mode::Config}) {
            if (modeName(named) == mode) form_->setMode(named);
        }
        form_->Habilita();
        const QList<QWidget *> buttons = Buttons();
        for (int i = 0; i < 4; ++i) QCOMPARE(buttons[i]->isEnabled(), enabled[i]);
        for (int i = 4; i < buttons.size(); ++i) QCOMPARE(buttons[i]->isEnabled(), enabled[4]);
    }

    // "Fechar" inside a register cancels and returns to the start panel; on the start panel it
    // closes the window.
    void fechar() {
        form_->sbtnEmitenteClick();
        QVERIFY(ui_->sPanel2->isVisible());
        form_->btnNovoClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        SaveScreenshot(form_.get(), QStringLiteral("main_window_emitente_novo"));
        form_->sbtnFecharClick();
        QVERIFY(questions_.asked().isEmpty());
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        QVERIFY(ui_->sPanel1->isVisible());
        QVERIFY(!ui_->sPanel2->isVisible());
        QVERIFY(ui_->sbtnConfig->isEnabled());
        form_->sbtnFecharClick();
        QVERIFY(!form_->isVisible());
    }

    // The settings page: only Save enabled, every control Tag -1 but the inutilização's range fields
    // (Tag 15, which the page clears after a voiding); Cancel (as "Fechar" does) returns to the start
    // panel in "Browse".
    void settingsPageAndCancel() {
        form_->sbtnConfigClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Config"));
        QCOMPARE(ui_->sPageControl2->currentIndex(), 4);
        QVERIFY(ui_->btnSalvar->isEnabled());
        QVERIFY(!ui_->btnNovo->isEnabled() && !ui_->btnEditar->isEnabled() && !ui_->btnCancelar->isEnabled());
        QVERIFY(!ui_->sBitBtn3->isVisible() && !ui_->btnAbrir->isVisible());
        for (QWidget *w : ui_->sTabSheet7->findChildren<QWidget *>()) {
            if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
                qobject_cast<QCheckBox *>(w) || qobject_cast<RadioGroup *>(w)) {
                if (qobject_cast<QComboBox *>(w->parentWidget()) || qobject_cast<RadioGroup *>(w->parentWidget()))
                    continue;
                QVERIFY2(w->property("Tag").isValid(), qPrintable(w->objectName()));
                QCOMPARE(w->property("Tag").toInt(), ui_->boxInutilizacao->isAncestorOf(w) ? 15 : -1);
            }
        }
        QCOMPARE(ui_->sBitBtn1->property("Tag").toInt(), 10);
        QCOMPARE(ui_->sBitBtn2->property("Tag").toInt(), 11);
        for (int page = 0; page < ui_->sPageControl4->count(); ++page) {
            ui_->sPageControl4->setCurrentIndex(page);
            SaveScreenshot(
                form_.get(),
                QStringLiteral("settings_%1_%2").arg(page).arg(ui_->sPageControl4->widget(page)->objectName()));
        }
        ui_->sPageControl4->setCurrentIndex(1);
        ui_->sPageControl6->setCurrentIndex(1);
        SaveScreenshot(form_.get(), QStringLiteral("settings_1_tabEventosNFe_cce"));
        form_->btnCancelarClick();
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Browse"));
        QVERIFY(ui_->sPanel1->isVisible());
    }

    // Cancel unmarks every required caption the registers marked.
    void cancelUnmarksRequiredCaptions() {
        auto *caption = new QLabel(QStringLiteral("Nome"), ui_->sTabEmitente);
        caption->setObjectName(QStringLiteral("Label71"));
        auto *field = new QLineEdit(ui_->sTabEmitente);
        field->setProperty("Tag", 0);
        caption->setBuddy(field);
        QCOMPARE(form_->captionOf(field), caption);
        TForm2::CamposNaoPreenchidos(caption);
        QVERIFY(caption->font().bold());
        form_->sbtnEmitenteClick();
        form_->btnNovoClick();
        form_->btnCancelarClick();
        QVERIFY(!caption->font().bold());
        QCOMPARE(caption->palette().color(QPalette::WindowText), QApplication::palette().color(QPalette::WindowText));
        QVERIFY(!field->isEnabled());  // the register's controls are disabled again
    }

    // The deferred save: the engine's operation runs once when the timer fires; the window closes
    // and the timer stops.
    void deferredSave() {
        form_->sbtnEmitenteClick();
        form_->btnNovoClick();
        int pieces = 0;
        int returned = 0;
        QVERIFY(form_->SalvarAdiado(StoreState(91, QStringLiteral("ZY"), [&](int stored) {
            ++pieces;
            returned = stored;
        })));
        QCOMPARE(returned, 91);
        QCOMPARE(pieces, 1);
        QVERIFY(!form_->FormSalvando()->isVisible());
        QVERIFY(!form_->TSalva_Nota.isActive());
        QCOMPARE(testsupport::RowOf(database_.Dm(), QStringLiteral("UF"), QStringLiteral("COD_UF_IBGE"), 91)
                     .value(QStringLiteral("DESC_UF"))
                     .toString(),
                 QStringLiteral("ZY"));
        QVERIFY(questions_.asked().isEmpty());
    }

    // A failing statement: the window closes, the timer stops, the database's message shows,
    // nothing after it runs, and the page keeps its mode and what was typed.
    void failingDeferredStatement() {
        auto *typed = new QLineEdit(ui_->sTabEmitente);
        typed->setProperty("Tag", 0);
        form_->sbtnEmitenteClick();
        form_->btnNovoClick();
        typed->setText(QStringLiteral("Loja 1"));
        bool later = false;
        // BA exists: unique key violated.
        QVERIFY(!form_->SalvarAdiado(StoreState(92, QStringLiteral("BA"), [&](int) { later = true; })));
        QVERIFY(!later);
        QVERIFY(!form_->FormSalvando()->isVisible());
        QVERIFY(!form_->TSalva_Nota.isActive());
        QCOMPARE(questions_.asked().size(), 1);
        QVERIFY(questions_.asked().first().text.startsWith(QStringLiteral("Erro ao salvar os dados.\r")));
        QVERIFY(questions_.asked().first().text.endsWith(QStringLiteral("\rVerifique e tente novamente...")));
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Novo"));
        QCOMPARE(typed->text(), QStringLiteral("Loja 1"));
        QVERIFY(testsupport::RowOf(database_.Dm(), QStringLiteral("UF"), QStringLiteral("COD_UF_IBGE"), 92).isEmpty());
    }

    // A later piece that fails takes the first statement back with it: all or nothing.
    void failingLaterPieceRollsBackTheHeader() {
        TDM1 &dm = database_.Dm();
        QVERIFY(!form_->SalvarAdiado(StoreState(93, QStringLiteral("ZX"), [&dm](int) {
            executeSql(dm, QStringLiteral("insert into NO_SUCH_TABLE (A) values (1)"), {}, SqlCommit::Later);
        })));
        QCOMPARE(questions_.asked().size(), 1);
        QVERIFY(testsupport::RowOf(database_.Dm(), QStringLiteral("UF"), QStringLiteral("COD_UF_IBGE"), 93).isEmpty());
    }

    // Closing the window while a save waits for its timer runs the save first.
    void closeWhileASaveIsPending() {
        draw_ = 9998;  // 4999 ms
        QTimer::singleShot(50, form_.get(), [this] {
            QVERIFY(form_->savePending());
            QVERIFY(form_->TSalva_Nota.isActive());
            QCOMPARE(form_->TSalva_Nota.interval(), 4999);
            form_->close();
        });
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(form_->SalvarAdiado(StoreState(94, QStringLiteral("ZW"))));
        QVERIFY(elapsed.elapsed() < 4000);
        QVERIFY(!form_->isVisible());
        QVERIFY(!testsupport::RowOf(database_.Dm(), QStringLiteral("UF"), QStringLiteral("COD_UF_IBGE"), 94).isEmpty());
    }

    // Closing the window: its pages go while the widgets they watch still stand, so no event or
    // signal of a widget's going reaches a page, or the window, half destroyed.
    void pagesGoBeforeTheWidgets() {
        const QPointer<QWidget> grid = ui_->sDBGrid1;
        const QList<QObject *> pages = {&form_->orders(),         &form_->issuer(),       &form_->customers(),
                                        &form_->products(),       &form_->billing(),      &form_->references(),
                                        &form_->settings(),       &form_->inutilizacao(), &form_->searches(),
                                        &form_->fieldBehaviours()};
        QList<bool> widgetsStood;
        for (QObject *page : pages) {
            connect(page, &QObject::destroyed, this, [&widgetsStood, &grid] { widgetsStood << !grid.isNull(); });
        }
        form_->sbtnEmitenteClick();
        form_.reset();
        QCOMPARE(widgetsStood, QList<bool>(pages.size(), true));
    }

    // Closing the active window with the focus in a field that a page watches: the window is
    // deactivated as it goes, and the field hears it lose the focus while the pages still stand.
    // What the page's filter reaches must still stand too (the sanitizer build tells).
    void closedActiveWithTheFocusOnAPage() {
        form_->products().sbtnProdutoClick();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        ui_->sEdit26->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ui_->sEdit26));
        SaveScreenshot(form_.get(), QStringLiteral("closing_with_focus_on_product_reference"));
        const QPointer<QWidget> field = ui_->sEdit26;
        form_.reset();
        QVERIFY(field.isNull());
    }

    // The issuer's edit-save uses the whole draw; the others half of it.
    void delayFromTheRandomSource() {
        draw_ = 9;
        QTimer::singleShot(0, form_.get(), [this] { QCOMPARE(form_->TSalva_Nota.interval(), 4); });
        QVERIFY(form_->SalvarAdiado(StoreState(95, QStringLiteral("ZV"))));
        QTimer::singleShot(0, form_.get(), [this] { QCOMPARE(form_->TSalva_Nota.interval(), 9); });
        QVERIFY(form_->SalvarAdiado(StoreState(96, QStringLiteral("ZU")), true));
    }

    // Focus colour and Enter/Esc on the settings notes.
    void fieldFeel() {
        form_->sbtnConfigClick();
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        ui_->sMemo8->setFocus();
        QTRY_COMPARE(ui_->sMemo8->palette().color(QPalette::Base), FieldBehaviours::focusColour());
        SaveScreenshot(form_.get(), QStringLiteral("settings_focused_note"));
        QTest::keyClick(ui_->sMemo8, Qt::Key_Return);
        QVERIFY(ui_->sMemo8->toPlainText().isEmpty() || !ui_->sMemo8->toPlainText().contains(QLatin1Char('\n')));
        QWidget *next = QApplication::focusWidget();
        QVERIFY(next && next != ui_->sMemo8);
        QCOMPARE(ui_->sMemo8->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
        ui_->sMemo9->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), ui_->sMemo9);
        QTest::keyClick(ui_->sMemo9, Qt::Key_Escape);
        QVERIFY(QApplication::focusWidget() != ui_->sMemo9);
        QCOMPARE(FieldBehaviours::nextControl(QApplication::focusWidget(), true), static_cast<QWidget *>(ui_->sMemo9));
    }

    // The window's close button (Alt+F4 sends the same close event) with a register in "Novo" or
    // "Editar" asks before the typed work goes: "Não", the default, keeps the window as it was and
    // "Sim" closes it. In "Browse" nothing is asked, nor at the end of a session (a signal).
    void closeButton_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("signal");
        QTest::addColumn<int>("answer");  // -1: nothing asked; 0 "Não"; 1 "Sim"
        QTest::newRow("Novo, Não") << "Novo" << false << 0;
        QTest::newRow("Novo, Sim") << "Novo" << false << 1;
        QTest::newRow("Editar, Não") << "Editar" << false << 0;
        QTest::newRow("Editar, Sim") << "Editar" << false << 1;
        QTest::newRow("Browse") << "Browse" << false << -1;
        QTest::newRow("Novo, end of session") << "Novo" << true << -1;
    }
    void closeButton() {
        QFETCH(QString, mode);
        QFETCH(bool, signal);
        QFETCH(int, answer);
        form_->sbtnEmitenteClick();
        if (mode == QLatin1String("Novo")) form_->btnNovoClick();
        if (mode == QLatin1String("Editar")) form_->btnEditarClick();
        QCOMPARE(modeName(form_->mode()), mode);
        QLineEdit *typed = ui_->sEdit2;
        if (mode != QLatin1String("Browse")) typed->setText(QStringLiteral("Loja da Esquina"));
        if (answer >= 0) questions_.answerYesNo(answer == 1);
        if (signal) {
            form_->closeWithoutQuestion();
        } else {
            form_->windowHandle()->close();
        }
        const bool kept = answer == 0;
        QCOMPARE(form_->isVisible(), kept);
        if (answer < 0) {
            QVERIFY(questions_.asked().isEmpty());
            return;
        }
        QCOMPARE(questions_.asked().size(), 1);
        const ScriptedQuestions::Asked &asked = questions_.asked().first();
        QCOMPARE(asked.kind, ScriptedQuestions::Kind::YesNo);
        QCOMPARE(asked.text, QStringLiteral("Existem alterações não salvas. Deseja sair assim mesmo?"));
        QCOMPARE(asked.caption, QStringLiteral("Atenção!"));
        QVERIFY(!asked.defaultYes);
        if (kept) {
            QCOMPARE(modeName(form_->mode()), mode);
            QCOMPARE(typed->text(), QStringLiteral("Loja da Esquina"));
            SaveScreenshot(form_.get(), QStringLiteral("main_window_close_kept_%1").arg(mode));
        }
    }

    // Loaded from the file; edited and saved with Yes (the question's default), left as stored with
    // No or Cancel (Cancel keeps what was typed on the page).
    void settingsSave_data() {
        QTest::addColumn<UserQuestions::Reply>("reply");
        QTest::newRow("Yes") << UserQuestions::Reply::Yes;
        QTest::newRow("No") << UserQuestions::Reply::No;
        QTest::newRow("Cancel") << UserQuestions::Reply::Cancel;
    }
    void settingsSave() {
        QFETCH(UserQuestions::Reply, reply);
        const bool yes = reply == UserQuestions::Reply::Yes;
        form_->sbtnConfigClick();
        QCOMPARE(ui_->sEdit75->currentText(), QStringLiteral("4.00"));
        QCOMPARE(ui_->sComboBox9->currentText(), QStringLiteral("BA"));
        QCOMPARE(ui_->sRadioGroup1->itemIndex(), 0);
        QCOMPARE(ui_->sEdit87->text(), QStringLiteral("110110"));
        ui_->sEdit75->setCurrentText(QStringLiteral("3.10"));
        ui_->sComboBox9->setCurrentText(QStringLiteral("SP"));
        ui_->sMemo8->setPlainText(QString(1000, QLatin1Char('x')));
        QCOMPARE(ui_->sMemo8->toPlainText().size(), 960);
        ui_->sEdit119->clear();
        QTest::keyClicks(ui_->sEdit119, QStringLiteral("12a3"));
        QCOMPARE(ui_->sEdit119->text(), QStringLiteral("123"));
        questions_.answerYesNoCancel(reply);
        ui_->btnSalvar->click();
        QCOMPARE(questions_.asked().size(), 1);
        const ScriptedQuestions::Asked &asked = questions_.asked().first();
        QCOMPARE(asked.text, QStringLiteral("Deseja Salvar as Configurações?"));
        QCOMPARE(asked.kind, ScriptedQuestions::Kind::YesNoCancel);
        QCOMPARE(asked.defaultReply, UserQuestions::Reply::Yes);
        QCOMPARE(asked.caption, QStringLiteral("Atenção!"));
        const IniFile ini(CreateIniFile());
        QCOMPARE(ini.readString(QStringLiteral("NFe"), QStringLiteral("VersaoXML"), QString()),
                 yes ? QStringLiteral("3.10") : QStringLiteral("4.00"));
        QCOMPARE(ini.readString(QStringLiteral("NFe"), QStringLiteral("UFDestino"), QString()),
                 yes ? QStringLiteral("SP") : QStringLiteral("BA"));
        QCOMPARE(ini.readString(QStringLiteral("NFe"), QStringLiteral("Prox_NF_Hom"), QString()),
                 yes ? QStringLiteral("123") : QStringLiteral("1"));
        QCOMPARE(ui_->sPanel1->isVisible(), yes);
        // Whatever the answer, Save, Edit and Cancel end disabled and New enabled.
        QVERIFY(!ui_->btnSalvar->isEnabled() && !ui_->btnEditar->isEnabled() && !ui_->btnCancelar->isEnabled());
        QVERIFY(ui_->btnNovo->isEnabled());
        if (reply == UserQuestions::Reply::Cancel) {
            QCOMPARE(modeName(form_->mode()), QStringLiteral("Config"));
            QCOMPARE(ui_->sEdit75->currentText(), QStringLiteral("3.10"));
            SaveScreenshot(form_.get(), QStringLiteral("main_window_settings_cancelled"));
        }
    }

    // "CPF/CNPJ Autorização Download" at "Salvar": one with wrong check digits is refused, naming the
    // field, before the question and before anything is written; empty or right ones are saved.
    void authorisedReaderAtSave_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        QTest::newRow("old placeholder") << "99.999.999/0001-99" << true;
        QTest::newRow("CPF with wrong digits") << "123.456.789-00" << true;
        QTest::newRow("CNPJ") << "11.222.333/0001-81" << false;
        QTest::newRow("CPF") << "123.456.789-09" << false;
        QTest::newRow("empty") << "" << false;
    }
    void authorisedReaderAtSave() {
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        form_->sbtnConfigClick();
        QCOMPARE(ui_->sEdit72->text(), QString());
        QVERIFY(questions_.texts().isEmpty());
        ui_->sPageControl4->setCurrentIndex(3);
        ui_->sEdit72->setText(typed);
        if (!refused) questions_.answerYesNoCancel(UserQuestions::Reply::Yes);
        ui_->btnSalvar->click();
        const QString stored = IniFile(CreateIniFile()).readString(QStringLiteral("NFe"),
                                                                  QStringLiteral("CPFCNPJ_Autorizacao"), QStringLiteral("?"));
        if (refused) {
            QCOMPARE(questions_.texts(), QStringList{QStringLiteral("CPF/CNPJ Autorização Download: \"") + typed +
                                                     QStringLiteral("\" não é um CPF ou CNPJ válido.\rInforme um CPF ou "
                                                                    "CNPJ válido, ou deixe o campo vazio.")});
            QCOMPARE(stored, QString());
            QCOMPARE(modeName(form_->mode()), QStringLiteral("Config"));
            QVERIFY(ui_->btnSalvar->isEnabled());
            QCOMPARE(ui_->sPageControl4->currentIndex(), 0);
            SaveScreenshot(form_.get(), QStringLiteral("main_window_settings_reader_refused"));
        } else {
            QCOMPARE(questions_.texts(), QStringList{QStringLiteral("Deseja Salvar as Configurações?")});
            QCOMPARE(stored, typed);
        }
    }

    // A configuration that holds a reader with wrong check digits (the placeholder older programs
    // wrote) is told as the settings page opens.
    void storedWrongReaderTold() {
        IniFile ini(CreateIniFile());
        ini.writeString(QStringLiteral("NFe"), QStringLiteral("CPFCNPJ_Autorizacao"), QStringLiteral("99.999.999/0001-99"));
        QVERIFY(ini.save());
        form_->sbtnConfigClick();
        QCOMPARE(questions_.texts(),
                 QStringList{QStringLiteral("CPF/CNPJ Autorização Download: \"99.999.999/0001-99\" não é um CPF ou CNPJ "
                                            "válido. As notas são emitidas sem ele.\rInforme um CPF ou CNPJ válido, ou "
                                            "deixe o campo vazio. Depois, salve as configurações.")});
        QCOMPARE(ui_->sEdit72->text(), QStringLiteral("99.999.999/0001-99"));
        QCOMPARE(modeName(form_->mode()), QStringLiteral("Config"));
    }

    // The program's own question box: "Sim", "Não" and "Cancelar", "Sim" the default, so Enter
    // saves; Esc cancels.
    void settingsQuestionBox_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Enter saves") << int(Qt::Key_Return) << "3.10";
        QTest::newRow("Esc cancels") << int(Qt::Key_Escape) << "4.00";
    }
    void settingsQuestionBox() {
        QFETCH(int, key);
        QFETCH(QString, stored);
        DialogQuestions dialogs;
        UserQuestions::setCurrent(&dialogs);
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        form_->sbtnConfigClick();
        ui_->sEdit75->setCurrentText(QStringLiteral("3.10"));
        QStringList buttons;
        QString byDefault;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) return;
            poll.stop();
            for (QAbstractButton *button : box->buttons()) buttons << button->text();
            byDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            SaveScreenshot(box, QStringLiteral("main_window_settings_question"));
            QTest::keyClick(box, Qt::Key(key));
        });
        poll.start();
        ui_->btnSalvar->click();
        poll.stop();
        UserQuestions::setCurrent(&questions_);
        buttons.sort();
        QCOMPARE(buttons, (QStringList{QStringLiteral("Cancelar"), QStringLiteral("Não"), QStringLiteral("Sim")}));
        QCOMPARE(byDefault, QStringLiteral("Sim"));
        QCOMPARE(IniFile(CreateIniFile()).readString(QStringLiteral("NFe"), QStringLiteral("VersaoXML"), QString()),
                 stored);
    }

    // "Versão XML" is a list of the two layouts. A configuration that still says 3.10 is told
    // beside the list what to do, and one whose value is neither keeps it in the list with the
    // reason it is refused; picking 4.00 from the list clears the note and is what is saved.
    void settingsLayoutList_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("note");
        QTest::newRow("4.00") << "4.00" << QStringList{"4.00", "3.10"} << "";
        QTest::newRow("3.10") << "3.10" << QStringList{"4.00", "3.10"}
                              << "A SEFAZ não aceita mais o leiaute 3.10: escolha 4.00 em Configurações → Nota "
                                 "Fiscal → Versão XML.";
        QTest::newRow("neither") << "3.1" << QStringList{"4.00", "3.10", "3.1"}
                                 << "A configuração [NFe] VersaoXML tem \"3.1\", que não é uma versão do leiaute da "
                                    "NF-e: escolha 4.00 ou 3.10 em Configurações → Nota Fiscal → Versão XML.";
    }
    void settingsLayoutList() {
        QFETCH(QString, stored);
        QFETCH(QStringList, listed);
        QFETCH(QString, note);
        {
            IniFile ini(CreateIniFile());
            ini.writeString(QStringLiteral("NFe"), QStringLiteral("VersaoXML"), stored);
            QVERIFY(ini.save());
        }
        form_->sbtnConfigClick();
        QStringList items;
        for (int i = 0; i < ui_->sEdit75->count(); ++i) items << ui_->sEdit75->itemText(i);
        QCOMPARE(items, listed);
        QVERIFY(!ui_->sEdit75->isEditable());
        QCOMPARE(ui_->sEdit75->currentText(), stored);
        QCOMPARE(ui_->lblAvisoVersaoXML->isVisible(), !note.isEmpty());
        QCOMPARE(ui_->lblAvisoVersaoXML->text(), note);
        SaveScreenshot(form_.get(), QStringLiteral("main_window_settings_layout_%1").arg(QTest::currentDataTag()));

        QVERIFY(testsupport::ChooseInPopup(ui_->sEdit75, QStringLiteral("4.00")));
        QVERIFY(!ui_->lblAvisoVersaoXML->isVisible());
        questions_.answerYesNoCancel(UserQuestions::Reply::Yes);
        ui_->btnSalvar->click();
        QCOMPARE(IniFile(CreateIniFile()).readString(QStringLiteral("NFe"), QStringLiteral("VersaoXML"), QString()),
                 QStringLiteral("4.00"));
    }

    // "Local" stores a blank server name; a remote password goes to no file and no log.
    void databaseSettings() {
        form_->sbtnConfigClick();
        QVERIFY(ui_->sEdit58->text().isEmpty());  // a local start reads no password
        QCOMPARE(ui_->sEdit58->echoMode(), QLineEdit::Password);
        ui_->sEdit59->setText(QStringLiteral("servidor"));
        questions_.answerYesNo(true);
        form_->btnSalvarClick();
        QCOMPARE(IniFile(CreateIniFile())
                     .readString(QStringLiteral("IBDB"), QStringLiteral("QvFcIbServerName"), QStringLiteral("x")),
                 QString());

        form_->sbtnConfigClick();
        ui_->sRadioGroup1->setItemIndex(1);
        ui_->sEdit59->setText(QStringLiteral("127.0.0.1/3050"));
        ui_->sEdit63->setText(QStringLiteral("/dados/BASE.GDB"));
        ui_->sEdit58->setText(QStringLiteral("senha-que-nao-vaza"));
        ui_->sPageControl4->setCurrentIndex(3);
        SaveScreenshot(form_.get(), QStringLiteral("settings_3_remote"));
        questions_.answerYesNo(true);
        form_->btnSalvarClick();
        const IniFile ini(CreateIniFile());
        QCOMPARE(ini.readInteger(QStringLiteral("IBDB"), QStringLiteral("ConexaoRemota"), 0), 1);
        QCOMPARE(ini.readString(QStringLiteral("IBDB"), QStringLiteral("QvFcIbServerName"), QString()),
                 QStringLiteral("127.0.0.1/3050"));
        QDirIterator files(home_.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (file.endsWith(QLatin1String(".GDB"), Qt::CaseInsensitive)) continue;
            QVERIFY2(!testsupport::ReadAll(file).contains("senha-que-nao-vaza"), qPrintable(file));
        }
        form_->sbtnConfigClick();
        QCOMPARE(ui_->sEdit58->text(), QStringLiteral("senha-que-nao-vaza"));  // kept for the run
        ui_->sRadioGroup1->setItemIndex(0);
        questions_.answerYesNo(true);
        form_->btnSalvarClick();
    }

    // The pickers start in the application folder (the database) or the configured folder.
    void pickers() {
        form_->sbtnConfigClick();
        questions_.answerFile(QStringLiteral("/dados/outra.gdb"));
        ui_->sBitBtn1->click();
        QCOMPARE(ui_->sEdit63->text(), QStringLiteral("/dados/outra.gdb"));
        QCOMPARE(questions_.asked().last().startPath, AppFolder::path());
        QCOMPARE(questions_.asked().last().fileChoice, UserQuestions::FileChoice::OpenFile);
        questions_.answerFile(std::nullopt);
        ui_->sBitBtn1->click();
        QCOMPARE(ui_->sEdit63->text(), QStringLiteral("/dados/outra.gdb"));
        questions_.answerFile(QStringLiteral("/dados/notas"));
        ui_->sBitBtn2->click();
        QCOMPARE(ui_->sEdit68->text(), QStringLiteral("/dados/notas/"));
        QCOMPARE(questions_.asked().last().fileChoice, UserQuestions::FileChoice::Folder);
    }

private:
    QList<QWidget *> Buttons() const {
        return {ui_->btnNovo,     ui_->btnEditar,     ui_->btnSalvar,   ui_->btnCancelar, ui_->sbtnEmitente,
                ui_->sbtnCliente, ui_->sSpeedButton1, ui_->sbtnProduto, ui_->sbtnNFe,     ui_->sbtnConfig};
    }
    // A save as the engine's operations are: the state `code` stored in a transaction of its own,
    // then `after` (given the stored key) in the same one, committed together or not at all.
    DeferredSave StoreState(int code, const QString &abbreviation, std::function<void(int)> after = {}) {
        TDM1 &dm = database_.Dm();
        return [&dm, code, abbreviation, after] {
            TransactionScope scope(dm);
            const StatementResult stored = executeSql(
                dm,
                QStringLiteral("insert into UF (COD_UF_IBGE, DESC_UF) values (:COD_UF_IBGE, :DESC_UF) "
                               "returning COD_UF_IBGE"),
                {{QStringLiteral("COD_UF_IBGE"), code}, {QStringLiteral("DESC_UF"), abbreviation}}, SqlCommit::Later);
            if (after) after(stored.returned.value(0).toInt());
            scope.commit();
        };
    }

    std::optional<testsupport::WindowForms> ui_;
    int draw_ = 0;
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
