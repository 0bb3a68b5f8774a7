// What the generation tests share: an application folder of their own, a real embedded database made
// from the shipped schema and reached the way start-up reaches it (the configuration's [IBDB] keys),
// an issuer, orders saved by the order record's own insert, item, import and instalment rows written
// as the item and billing pages will write them, and the generated file read back element by element.
#pragma once

#include "engine/database/pedido_records.h"
#include "engine/generation/gerar_xml_nfe.h"
#include "tests/support/sample_records.h"
#include "tests/support/scripted_questions.h"
#include "tests/support/temporary_app_folder.h"
#include "tests/support/test_database.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

namespace testsupport {

using Columns = QList<std::pair<QString, QVariant>>;

class GenerationFixture {
public:
    // Once per test program: the folders, the database and the connection through the configuration
    // (which names layout 3.10).
    // Keyring calls go nowhere, so the database password is asked (and answered) once for the run.
    bool SetUp(QString *error);
    // Before each case: a fresh configuration file (homologação, Prox_NF_Hom 1), no questions and
    // layout 3.10.
    void Reset();
    // The layout version that Generate hands over ("3.10", "4.00", or any text to be refused).
    void UseLayout(const QString &versao) { versao_ = versao; }
    // The technical responsible that Generate hands over (none until set; Reset clears it).
    void UseRespTec(const ResponsavelTecnico &respTec) { respTec_ = respTec; }

    TDM1 &Dm() { return *dm_; }
    // A second connection to the same database, as another workstation holds one.
    TDM1 &OtherWorkstation() { return database_->Dm(); }
    ScriptedQuestions &Questions() { return questions_; }
    QString Home() const { return home_.path(); }
    QString MonthFolder() const { return home_.path() + QStringLiteral("/emitente/122015"); }
    QString ConfigFile() const { return home_.path() + QStringLiteral("/QvNFeConfig.ini"); }
    // The orders of earlier cases hold no number any more: a counter set back finds its numbers free
    // (the numbering never gives one that an order holds).
    void ForgetNumbers();
    void SetConfig(const QString &key, const QString &value);  // section [NFe]
    QString Config(const QString &key);

    // An issuer with the CNPJ of the sample order and the given next production number.
    int InsertIssuer(int numProxNf, const QString &cnpj = QStringLiteral("11.222.333/0001-81"));
    // Saved through InserirPedido, with TP_AMB = `environmentSetting` + 1 (homologação by default).
    int InsertOrder(const Pedido &pedido, int environmentSetting = 1);
    // The sample order with its two items, the second imported with one declaration of two
    // additions, and two instalments.
    int InsertSampleOrder(int codEmitente, int environmentSetting = 1);
    int InsertItem(int codPedidos, const Columns &values);
    int Insert(const QString &table, const Columns &values, const QString &keyColumn);
    void Update(const QString &table, const QString &keyColumn, int key, const Columns &values);
    QVariant Value(const QString &table, const QString &keyColumn, int key, const QString &column);

    // The item columns of a plain taxed item (ICMS 00, IPI 50, PIS and COFINS 01).
    static Columns PlainItem();
    // An item's IBS and CBS columns of base 100,00 at 2026's rates (CBS 0,9 %, IBS of the state
    // 0,1 %, of the municipality 0): fully taxed (000001); with the 60 % reduction of 200034
    // (effective CBS 0,36 %, IBS UF 0,04 %); immune (410999), without values; deferred wholly (510001,
    // pDif 100 %: every tax deferred, nothing left to pay); deferred by 40 % with the 60 % reduction
    // of 515001.
    static Columns IBSCBSIntegral();
    static Columns IBSCBSReduzida();
    static Columns IBSCBSImune();
    static Columns IBSCBSDiferida();
    static Columns IBSCBSDiferidaReduzida();
    // `base` with the values of `changes` put in (replaced or added).
    static Columns With(Columns base, const Columns &changes);

    // Generates into `pasta` (the month folder when empty) with the clock at 2015-12-10 09:30, the
    // time zone of São Paulo and `sorteio` as the random code.
    ResultadoGeracao Generate(int codPedidos, int sorteio = 4567, bool exportando = false,
                              const QString &pasta = QString());

    // Every element and attribute of a document as "path" -> text, the path without "NFe/infNFe/"
    // ("ide/nNF", "det[2]/prod/vOutro", "det@nItem"); a repeated element carries its position from 2.
    static QMap<QString, QString> Elements(const QByteArray &xml);
    // The sum of the values of every element of `elements` whose whole path matches `pattern`.
    static Decimal Sum(const QMap<QString, QString> &elements, const QString &pattern);

    // A sample order of `issuer` with one plain item, `order` and `item` changes put in: the order's
    // key, and the item's in `codItem` when given.
    int InsertOneItemOrder(int issuer, const Columns &order, const Columns &item, int *codItem = nullptr);
    // A sample order of `issuer` with one plain item, `order` and `item` changes put in, generated.
    ResultadoGeracao GenerateOneItemOrder(int issuer, const Columns &order, const Columns &item);
    // What is wrong with `r` when the generation should have failed with a message containing
    // `error`, shown once, nothing written and no number or key taken; empty when it did.
    QString FailureMismatch(const ResultadoGeracao &r, const QString &error);
    // What differs between `xml` and the golden file `golden`; empty when they are byte for byte the
    // same. The differing document is written beside the temporary folder's files for a look. With
    // QVNFE_WRITE_GOLDEN set, `xml` becomes the golden file instead.
    static QString GoldenMismatch(const QByteArray &xml, const QString &golden);
    // The schema-valid document `r` wrote, or empty with `problem` saying why not.
    QByteArray ValidDocument(const ResultadoGeracao &r, QString *problem) const;
    // The schema's errors for `xml` (nfe_v3.10.xsd, or nfe_v4.00.xsd for a document of version 4.00;
    // Signature optional); empty when valid.
    QString SchemaErrors(const QByteArray &xml) const;

private:
    TemporaryAppFolder home_;
    QTemporaryDir schemas_;
    QString schemaFile_;
    QString schemaFile400_;
    QString versao_ = QStringLiteral("3.10");
    ResponsavelTecnico respTec_;
    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<TDM1> dm_;
    ScriptedQuestions questions_;
};

}  // namespace testsupport
