/*
 * Test fixture for invoice generation: it builds a throwaway home, schema copies, database and
 * configuration file, then inserts issuers, orders and items and runs generation on them with a
 * fixed clock and a fixed draw. SetUp must run first, because every other method goes through dm_
 * or the configuration file it writes. Reset restores the per-test settings between tests. The
 * column lists (PlainItem, the IBS/CBS groups, With) feed Insert and Update, which build SQL from
 * them with bound values. Generate's results are checked by Elements and Sum, by SchemaErrors and
 * ValidDocument, and by GoldenMismatch and FailureMismatch, which return an empty string on
 * success.
 */
#include "tests/engine/generation/generation_fixture.h"

#include "common/ini_file.h"
#include "engine/configuration.h"
#include "engine/database/database_settings.h"
#include "engine/database/sql_statement.h"
#include "tests/support/schema_validation.h"
#include "tests/support/test_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>

namespace testsupport {

// Returns false with *error filled at the first step that fails; the steps only work in this
// order, because the database settings are read back from the configuration written just before.
bool GenerationFixture::SetUp(QString *error) {
    // Both temporary folders must exist, since the home holds the bus path, the issuer files and
    // the configuration, and the schemas folder receives the XSD copies.
    if (!home_.isValid() || !schemas_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // Points the session bus address at a path inside the temporary home, so any bus lookup during
    // a test goes there rather than to the user's bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_.filePath(QStringLiteral("no-bus")).toUtf8());
    // Questions shown during generation are recorded in questions_, which FailureMismatch later
    // compares against the returned error.
    UserQuestions::setCurrent(&questions_);
    // Copies each schema package into the temporary folder and keeps the path of its main XSD:
    // 3.10 in schemaFile_ and 4.00 in schemaFile400_, which SchemaErrors chooses between.
    schemaFile_ = CopySchemasWithOptionalSignature(QStringLiteral("PL_008i2"), schemas_.path()) +
                  QStringLiteral("/nfe_v3.10.xsd");
    schemaFile400_ = CopySchemasWithOptionalSignature(QStringLiteral("PL_010_V1.30"), schemas_.path()) +
                     QStringLiteral("/nfe_v4.00.xsd");

    // The database is created before the configuration is written, because the configuration
    // stores its path.
    database_ = std::make_unique<TestDatabase>();
    if (!database_->Create(error)) return false;

    // Start-up's way in: the configuration names the database (a local file needs no password).
    IniFile ini(CreateIniFile());
    ini.writeString(QStringLiteral("IBDB"), QStringLiteral("QvFcIbDBPath"), database_->Path());
    ini.writeString(QStringLiteral("IBDB"), QStringLiteral("ConexaoRemota"), QStringLiteral("0"));
    // The road these fixtures drive issues what the configuration names: layout 3.10, as
    // configurations written before 4.00 say, unless a test names another.
    ini.writeString(QStringLiteral("NFe"), QStringLiteral("VersaoXML"), QStringLiteral("3.10"));
    ini.writeString(QStringLiteral("EventoNFe"), QStringLiteral("VersaoXMLInut"), QStringLiteral("3.10"));
    // The file must be saved here, because databaseSettingsFromConfiguration reads the saved
    // configuration rather than this in-memory copy.
    if (!ini.save()) {
        *error = ini.errorString();
        return false;
    }
    const std::optional<DatabaseSettings> settings = databaseSettingsFromConfiguration();
    if (!settings) {
        *error = QStringLiteral("no database settings");
        return false;
    }
    // The connection is opened last; ranThrough turns a thrown DatabaseError into a false result
    // with its text in *error.
    dm_ = std::make_unique<TDM1>(QStringLiteral("generation-tests"));
    return ranThrough<DatabaseError>([&] { dm_->connect(*settings); }, error);
}

// Restores the per-test state: the destination environment and next homologation number go back to
// 1, recorded questions are dropped, the layout goes back to 3.10 and any technical-responsible
// data set by a test is cleared.
void GenerationFixture::Reset() {
    IniFile ini(ConfigFile());
    ini.writeString(QStringLiteral("NFe"), QStringLiteral("AmbieteDestino"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("NFe"), QStringLiteral("Prox_NF_Hom"), QStringLiteral("1"));
    // The save result is not checked here, unlike in SetUp.
    ini.save();
    questions_.clear();
    versao_ = QStringLiteral("3.10");
    respTec_ = {};
}

// Clears NUM_NF on every order row, not only those of the current test; a database error fails the
// test with its message.
void GenerationFixture::ForgetNumbers() {
    try {
        executeSql(*dm_, QStringLiteral("update PEDIDOS set NUM_NF = null"));
    } catch (const DatabaseError &e) {
        QVNFE_FAIL_TEST(QStringLiteral("numbers not cleared: %1").arg(e.message()));
    }
}

// Writes one key in the NFe section and saves at once, so the next generation reads the new value.
void GenerationFixture::SetConfig(const QString &key, const QString &value) {
    IniFile ini(ConfigFile());
    ini.writeString(QStringLiteral("NFe"), key, value);
    ini.save();
}

// Reads from a fresh IniFile, so it returns what is saved on disk; a missing key gives an empty
// string.
QString GenerationFixture::Config(const QString &key) {
    return IniFile(ConfigFile()).readString(QStringLiteral("NFe"), key, QString());
}

// Only values are bound: table, column and key names go into the SQL text as given. For example
// {{"A", 1}, {"B", "x"}} with key K becomes "insert into T (A, B) values (:A, :B) returning K",
// each parameter named after its column.
int GenerationFixture::Insert(const QString &table, const Columns &values, const QString &keyColumn) {
    QStringList columns;
    QStringList params;
    SqlParams bound;
    for (const auto &[column, value] : values) {
        columns << column;
        params << QLatin1Char(':') + column;
        bound.append({column, value});
    }
    StatementResult result;
    try {
        result = executeSql(
            *dm_,
            QStringLiteral("insert into %1 (%2) values (%3) returning %4")
                .arg(table, columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")), keyColumn),
            bound);
    } catch (const DatabaseError &e) {
        QVNFE_FAIL_TEST(QStringLiteral("insert into %1 failed: %2").arg(table, e.message()));
    }
    // The first value of the returning clause, converted to int; if nothing came back, value(0) is
    // an invalid QVariant and this gives 0.
    return result.returned.value(0).toInt();
}

// Builds "update T set A = :A, B = :B where K = :CHAVE_REGISTRO" from the pairs. values must not
// be empty, or the set clause is left blank.
void GenerationFixture::Update(const QString &table, const QString &keyColumn, int key, const Columns &values) {
    QStringList assignments;
    SqlParams bound;
    for (const auto &[column, value] : values) {
        assignments << column + QStringLiteral(" = :") + column;
        bound.append({column, value});
    }
    // The key is bound under the fixed name CHAVE_REGISTRO, whatever keyColumn is called.
    bound.append({QStringLiteral("CHAVE_REGISTRO"), key});
    try {
        executeSql(*dm_,
                   QStringLiteral("update %1 set %2 where %3 = :CHAVE_REGISTRO")
                       .arg(table, assignments.join(QStringLiteral(", ")), keyColumn),
                   bound);
    } catch (const DatabaseError &e) {
        QVNFE_FAIL_TEST(QStringLiteral("update of %1 failed: %2").arg(table, e.message()));
    }
}

// Returns the first column of the row whose keyColumn equals key; the column, table and key names
// are pasted into the SQL text.
QVariant GenerationFixture::Value(const QString &table, const QString &keyColumn, int key, const QString &column) {
    dm_->IBTransaction1.commitRetaining();  // a view that includes what other connections committed
    BufferedQuery query;
    try {
        query.open(*dm_, QStringLiteral("select %1 from %2 where %3 = :CHAVE").arg(column, table, keyColumn),
                   {{QStringLiteral("CHAVE"), key}});
    } catch (const DatabaseError &e) {
        QVNFE_FAIL_TEST(QStringLiteral("select from %1 failed: %2").arg(table, e.message()));
    }
    // No matching row gives an invalid QVariant instead of an error.
    return query.isEmpty() ? QVariant() : query.record().value(0);
}

// Adds an issuer row with the given next number and CNPJ, whose file folder is "emitente" inside
// the temporary home, and returns its COD_SINTEGRA_INFO.
int GenerationFixture::InsertIssuer(int numProxNf, const QString &cnpj) {
    return Insert(QStringLiteral("SINTEGRA_INFO"),
                  {{QStringLiteral("NOME_CONTRIBUINTE"), QStringLiteral("Indústria Açoriana Ltda")},
                   {QStringLiteral("CGC"), cnpj},
                   {QStringLiteral("PATH_ARQUIVOS"), home_.filePath(QStringLiteral("emitente"))},
                   {QStringLiteral("NUM_PROX_NF"), numProxNf}},
                  QStringLiteral("COD_SINTEGRA_INFO"));
}

// InserirPedido only composes statements into holder; any exception text it raises is captured by
// reasonOf, and an empty reason means success. RunComposed then executes them, and its result is
// used by callers as the order's COD_PEDIDOS.
int GenerationFixture::InsertOrder(const Pedido &pedido, int environmentSetting) {
    StatementHolder holder;
    const QString error = reasonOf([&] { InserirPedido(holder, pedido, environmentSetting); });
    if (!error.isEmpty()) QVNFE_FAIL_TEST(QStringLiteral("order not saved: ") + error);
    return RunComposed(*dm_, holder);
}

// IBS and CBS of base 100,00 at 2026's rates (CBS 0,9 %, IBS of the state 0,1 %, of the municipality 0).
Columns GenerationFixture::IBSCBSIntegral() {
    // Each VALOR is VBC × PALIQ / 100: IBS UF 100 × 0,1 / 100 = 0,10 and CBS 100 × 0,9 / 100 =
    // 0,90, while the municipal rate of 0 gives 0.
    return {{QStringLiteral("IBSCBS_CST"), QStringLiteral("000")},
            {QStringLiteral("IBSCBS_CCLASSTRIB"), QStringLiteral("000001")},
            {QStringLiteral("IBSCBS_VBC"), QVariant::fromValue(amount("100"))},
            {QStringLiteral("IBSUF_PALIQ"), QVariant::fromValue(amount("0.1"))},
            {QStringLiteral("IBSUF_VALOR"), QVariant::fromValue(amount("0.10"))},
            {QStringLiteral("IBSMUN_PALIQ"), QVariant::fromValue(amount("0"))},
            {QStringLiteral("IBSMUN_VALOR"), QVariant::fromValue(amount("0"))},
            {QStringLiteral("CBS_PALIQ"), QVariant::fromValue(amount("0.9"))},
            {QStringLiteral("CBS_VALOR"), QVariant::fromValue(amount("0.90"))}};
}

// The same base with the 60 % reduction of 200034: effective rates CBS 0,36 %, IBS UF 0,04 %.
Columns GenerationFixture::IBSCBSReduzida() {
    // With PREDALIQ 60, the effective rate is PALIQ × 40 %: 0,1 → 0,04 and 0,9 → 0,36, so on base
    // 100 the values are 0,04 and 0,36, and the municipal part stays 0.
    return {{QStringLiteral("IBSCBS_CST"), QStringLiteral("200")},
            {QStringLiteral("IBSCBS_CCLASSTRIB"), QStringLiteral("200034")},
            {QStringLiteral("IBSCBS_VBC"), QVariant::fromValue(amount("100"))},
            {QStringLiteral("IBSUF_PALIQ"), QVariant::fromValue(amount("0.1"))},
            {QStringLiteral("IBSUF_PREDALIQ"), QVariant::fromValue(amount("60"))},
            {QStringLiteral("IBSUF_PALIQEFET"), QVariant::fromValue(amount("0.04"))},
            {QStringLiteral("IBSUF_VALOR"), QVariant::fromValue(amount("0.04"))},
            {QStringLiteral("IBSMUN_PALIQ"), QVariant::fromValue(amount("0"))},
            {QStringLiteral("IBSMUN_PREDALIQ"), QVariant::fromValue(amount("60"))},
            {QStringLiteral("IBSMUN_PALIQEFET"), QVariant::fromValue(amount("0"))},
            {QStringLiteral("IBSMUN_VALOR"), QVariant::fromValue(amount("0"))},
            {QStringLiteral("CBS_PALIQ"), QVariant::fromValue(amount("0.9"))},
            {QStringLiteral("CBS_PREDALIQ"), QVariant::fromValue(amount("60"))},
            {QStringLiteral("CBS_PALIQEFET"), QVariant::fromValue(amount("0.36"))},
            {QStringLiteral("CBS_VALOR"), QVariant::fromValue(amount("0.36"))}};
}

// 510001, pDif 100 %: each tax deferred whole (IBS UF 0.10, CBS 0.90), the groups' values zero.
Columns GenerationFixture::IBSCBSDiferida() {
    // VDIF is VBC × PALIQ × PDIF: 100 × 0,1 % × 100 % = 0,10 and 100 × 0,9 % × 100 % = 0,90. Each
    // VALOR is what remains after the deferral, here 0.
    return {{QStringLiteral("IBSCBS_CST"), QStringLiteral("510")},
            {QStringLiteral("IBSCBS_CCLASSTRIB"), QStringLiteral("510001")},
            {QStringLiteral("IBSCBS_VBC"), QVariant::fromValue(amount("100"))},
            {QStringLiteral("IBSUF_PALIQ"), QVariant::fromValue(amount("0.1"))},
            {QStringLiteral("IBSUF_PDIF"), QVariant::fromValue(amount("100"))},
            {QStringLiteral("IBSUF_VDIF"), QVariant::fromValue(amount("0.10"))},
            {QStringLiteral("IBSUF_VALOR"), QVariant::fromValue(amount("0"))},
            {QStringLiteral("IBSMUN_PALIQ"), QVariant::fromValue(amount("0"))},
            {QStringLiteral("IBSMUN_PDIF"), QVariant::fromValue(amount("100"))},
            {QStringLiteral("IBSMUN_VDIF"), QVariant::fromValue(amount("0"))},
            {QStringLiteral("IBSMUN_VALOR"), QVariant::fromValue(amount("0"))},
            {QStringLiteral("CBS_PALIQ"), QVariant::fromValue(amount("0.9"))},
            {QStringLiteral("CBS_PDIF"), QVariant::fromValue(amount("100"))},
            {QStringLiteral("CBS_VDIF"), QVariant::fromValue(amount("0.90"))},
            {QStringLiteral("CBS_VALOR"), QVariant::fromValue(amount("0"))}};
}

// 515001, the rates reduced by 60 % and 40 % of each tax deferred: IBS UF 0.04 × 40 % = 0.016 →
// vDif 0.02, vIBSUF 0.02; CBS 0.36 × 40 % = 0.144 → vDif 0.14, vCBS 0.22.
Columns GenerationFixture::IBSCBSDiferidaReduzida() {
    // Each VALOR is the reduced value minus the rounded VDIF: IBS UF 0,04 − 0,02 = 0,02 and CBS
    // 0,36 − 0,14 = 0,22.
    return {{QStringLiteral("IBSCBS_CST"), QStringLiteral("515")},
            {QStringLiteral("IBSCBS_CCLASSTRIB"), QStringLiteral("515001")},
            {QStringLiteral("IBSCBS_VBC"), QVariant::fromValue(amount("100"))},
            {QStringLiteral("IBSUF_PALIQ"), QVariant::fromValue(amount("0.1"))},
            {QStringLiteral("IBSUF_PDIF"), QVariant::fromValue(amount("40"))},
            {QStringLiteral("IBSUF_VDIF"), QVariant::fromValue(amount("0.02"))},
            {QStringLiteral("IBSUF_PREDALIQ"), QVariant::fromValue(amount("60"))},
            {QStringLiteral("IBSUF_PALIQEFET"), QVariant::fromValue(amount("0.04"))},
            {QStringLiteral("IBSUF_VALOR"), QVariant::fromValue(amount("0.02"))},
            {QStringLiteral("IBSMUN_PALIQ"), QVariant::fromValue(amount("0"))},
            {QStringLiteral("IBSMUN_PDIF"), QVariant::fromValue(amount("40"))},
            {QStringLiteral("IBSMUN_VDIF"), QVariant::fromValue(amount("0"))},
            {QStringLiteral("IBSMUN_PREDALIQ"), QVariant::fromValue(amount("60"))},
            {QStringLiteral("IBSMUN_PALIQEFET"), QVariant::fromValue(amount("0"))},
            {QStringLiteral("IBSMUN_VALOR"), QVariant::fromValue(amount("0"))},
            {QStringLiteral("CBS_PALIQ"), QVariant::fromValue(amount("0.9"))},
            {QStringLiteral("CBS_PDIF"), QVariant::fromValue(amount("40"))},
            {QStringLiteral("CBS_VDIF"), QVariant::fromValue(amount("0.14"))},
            {QStringLiteral("CBS_PREDALIQ"), QVariant::fromValue(amount("60"))},
            {QStringLiteral("CBS_PALIQEFET"), QVariant::fromValue(amount("0.36"))},
            {QStringLiteral("CBS_VALOR"), QVariant::fromValue(amount("0.22"))}};
}

// Only the CST and class are given; the group carries no base, rates or values.
Columns GenerationFixture::IBSCBSImune() {
    return {{QStringLiteral("IBSCBS_CST"), QStringLiteral("410")},
            {QStringLiteral("IBSCBS_CCLASSTRIB"), QStringLiteral("410999")}};
}

// The figures agree with one another: 100 × 1,5 = 150; the ICMS base is 150 − 10 discount + 0,5
// other = 140,5, and 12 % of it is 16,86. IPI is 5 % of 150 = 7,5, PIS is 1,65 % of 150 = 2,475 →
// 2,48, and COFINS is 7,6 % of 150 = 11,4.
Columns GenerationFixture::PlainItem() {
    return {
        // clang-format off
        {QStringLiteral("REF_PRODUTOS"), QStringLiteral("1001")},
        {QStringLiteral("PRODUTO"), QStringLiteral("Parafuso sextavado açoriano 10mm")},
        {QStringLiteral("NCM"), QStringLiteral("73181500")},
        {QStringLiteral("CFOP"), 6102},
        {QStringLiteral("CEAN"), QStringLiteral("7891234567895")},
        {QStringLiteral("CEANTRIB"), QStringLiteral("7891234567895")},
        {QStringLiteral("APR_UND"), QStringLiteral("UN")},
        {QStringLiteral("UN_TRIB"), QStringLiteral("UN")},
        {QStringLiteral("QUANTIDADE"), QVariant::fromValue(amount("100"))},
        {QStringLiteral("QTD_TRIB"), QVariant::fromValue(amount("100"))},
        {QStringLiteral("PRC_VENDA"), QVariant::fromValue(amount("1.5"))},
        {QStringLiteral("VALOR_UNTRIB"), QVariant::fromValue(amount("1.5"))},
        {QStringLiteral("SUBTOTAL"), QVariant::fromValue(amount("150"))},
        {QStringLiteral("VALOR_DESCONTO"), QVariant::fromValue(amount("10"))},
        {QStringLiteral("VALOR_OUTROS"), QVariant::fromValue(amount("0.5"))},
        {QStringLiteral("IND_TOT"), 1},
        {QStringLiteral("VTOTTRIB"), QVariant::fromValue(amount("25.3"))},
        {QStringLiteral("S_TRIB"), QStringLiteral("00")},
        {QStringLiteral("ORIGEM_MERCADORIA"), 0},
        {QStringLiteral("MODBC_ICMS"), QStringLiteral("3")},
        {QStringLiteral("BASE_ICMS"), QVariant::fromValue(amount("140.5"))},
        {QStringLiteral("ALIQUOTA_ICMS"), QVariant::fromValue(amount("12"))},
        {QStringLiteral("VALOR_ICMS"), QVariant::fromValue(amount("16.86"))},
        {QStringLiteral("CST_IPI"), QStringLiteral("50")},
        {QStringLiteral("COD_ENQ_IPI"), QStringLiteral("999")},
        {QStringLiteral("BASE_IPI"), QVariant::fromValue(amount("150"))},
        {QStringLiteral("ALIQUOTA_IPI"), QVariant::fromValue(amount("5"))},
        {QStringLiteral("VALOR_IPI"), QVariant::fromValue(amount("7.5"))},
        {QStringLiteral("CST_PIS"), QStringLiteral("01")},
        {QStringLiteral("VALOR_BC_PIS"), QVariant::fromValue(amount("150"))},
        {QStringLiteral("ALIQ_PIS"), QVariant::fromValue(amount("1.65"))},
        {QStringLiteral("VALOR_PIS"), QVariant::fromValue(amount("2.48"))},
        {QStringLiteral("CST_COFINS"), QStringLiteral("01")},
        {QStringLiteral("VALOR_BC_COFINS"), QVariant::fromValue(amount("150"))},
        {QStringLiteral("ALIQ_COFINS"), QVariant::fromValue(amount("7.6"))},
        {QStringLiteral("VALOR_COFINS"), QVariant::fromValue(amount("11.4"))},
        // clang-format on
    };
}

// Applies changes to a copy of base: a column already present gets the new value in its place, and
// a new column is appended at the end. With({{A,1},{B,2}}, {{B,3},{C,4}}) gives
// {{A,1},{B,3},{C,4}}. Only the first entry with a given name is replaced.
Columns GenerationFixture::With(Columns base, const Columns &changes) {
    for (const auto &[column, value] : changes) {
        const auto found =
            std::find_if(base.begin(), base.end(), [&column](const auto &entry) { return entry.first == column; });
        if (found != base.end()) {
            found->second = value;
        } else {
            base.append({column, value});
        }
    }
    return base;
}

// Inserts one PEDIDOS_ITENS row for the order, with COD_PEDIDOS put first in the column list, and
// returns the new COD_PEDIDOS_ITENS.
int GenerationFixture::InsertItem(int codPedidos, const Columns &values) {
    Columns row = values;
    row.prepend({QStringLiteral("COD_PEDIDOS"), codPedidos});
    return Insert(QStringLiteral("PEDIDOS_ITENS"), row, QStringLiteral("COD_PEDIDOS_ITENS"));
}

// Builds a full order for the issuer: an ordinary item, an imported item with its import
// declaration and two additions, and two instalments. It returns the order's COD_PEDIDOS.
int GenerationFixture::InsertSampleOrder(int codEmitente, int environmentSetting) {
    const int order = InsertOrder(SampleOrder(codEmitente), environmentSetting);
    Columns first = PlainItem();
    // PlainItem carries no NUM_ITEM, so the first item's number is added here.
    first.append({QStringLiteral("NUM_ITEM"), 1});
    InsertItem(order, first);

    // An imported item: ICMS with ST, IPI not taxed, PIS in the other-operations group, COFINS "1".
    const Columns imported =
        With(PlainItem(), {
                              // clang-format off
        {QStringLiteral("NUM_ITEM"), 2},
        {QStringLiteral("REF_PRODUTOS"), QStringLiteral("2002")},
        {QStringLiteral("PRODUTO"), QStringLiteral("Porca de aço importada")},
        {QStringLiteral("CEAN"), QString()},
        {QStringLiteral("CEANTRIB"), QString()},
        {QStringLiteral("QUANTIDADE"), QVariant::fromValue(amount("0.125"))},
        {QStringLiteral("QTD_TRIB"), QVariant::fromValue(amount("0.125"))},
        {QStringLiteral("PRC_VENDA"), QVariant::fromValue(amount("800"))},
        {QStringLiteral("VALOR_UNTRIB"), QVariant::fromValue(amount("800"))},
        {QStringLiteral("SUBTOTAL"), QVariant::fromValue(amount("100"))},
        {QStringLiteral("VALOR_DESCONTO"), QVariant()},
        {QStringLiteral("VALOR_OUTROS"), QVariant::fromValue(amount("0"))},
        {QStringLiteral("S_TRIB"), QStringLiteral("10")},
        {QStringLiteral("CEST"), QStringLiteral("0100100")},
        {QStringLiteral("ORIGEM_MERCADORIA"), 1},
        {QStringLiteral("BASE_ICMS"), QVariant::fromValue(amount("150"))},
        {QStringLiteral("VALOR_ICMS"), QVariant::fromValue(amount("18"))},
        {QStringLiteral("MODBCST"), 4},
        {QStringLiteral("PERC_MVAST"), QVariant::fromValue(amount("40"))},
        {QStringLiteral("PERC_REDBCST"), QVariant()},
        {QStringLiteral("VALOR_BCST"), QVariant::fromValue(amount("210"))},
        {QStringLiteral("ALIQ_ICMSST"), QVariant::fromValue(amount("18"))},
        {QStringLiteral("VALOR_ICMSST"), QVariant::fromValue(amount("19.8"))},
        {QStringLiteral("CST_IPI"), QStringLiteral("02 ")},
        {QStringLiteral("CLASSE_ENQ_IPI"), QStringLiteral("A1")},
        {QStringLiteral("CST_PIS"), QStringLiteral("99")},
        {QStringLiteral("CST_COFINS"), QStringLiteral("1")},
        {QStringLiteral("BASE_II"), QVariant::fromValue(amount("100"))},
        {QStringLiteral("VALOR_DESP_ADU"), QVariant::fromValue(amount("5"))},
        {QStringLiteral("VALOR_II"), QVariant::fromValue(amount("10"))},
        {QStringLiteral("VALOR_IOF"), QVariant::fromValue(amount("0"))},
                              // clang-format on
                          });
    // The imported item's figures agree: 0,125 × 800 = 100. The ST base is 150 × 1,40 (MVA 40 %) =
    // 210, and ST is 210 × 18 % − 18 own ICMS = 37,8 − 18 = 19,8. Its key is kept so the
    // declaration below is tied to this item.
    const int item = InsertItem(order, imported);
    // The declaration is linked both to the order and to the imported item, and its key is what
    // the two additions point to.
    const int declaration = Insert(QStringLiteral("IMPORTACAO_NFE"),
                                   {{QStringLiteral("COD_PEDIDOS"), order},
                                    {QStringLiteral("COD_PEDIDOS_ITENS"), item},
                                    {QStringLiteral("NUMERO"), QStringLiteral("1620001234")},
                                    {QStringLiteral("DATA"), QDate(2015, 11, 20)},
                                    {QStringLiteral("LOCAL_ADUANEIRO"), QStringLiteral("Porto de Santos")},
                                    {QStringLiteral("UF_ADUANEIRO"), QStringLiteral("SP")},
                                    {QStringLiteral("DATA_ADUANEIRO"), QDate(2015, 11, 25)},
                                    {QStringLiteral("COD_TRANSPORTE"), 1},
                                    {QStringLiteral("VALOR_AFRMM"), QVariant::fromValue(amount("12.5"))},
                                    {QStringLiteral("COD_TIPO_IMPORTACAO"), 1},
                                    {QStringLiteral("COD_EXPORTADOR"), QStringLiteral("EXP-01")}},
                                   QStringLiteral("COD_IMPORTACAO"));
    Insert(QStringLiteral("ADICAO_IMPORTACAO_NFE"),
           {{QStringLiteral("COD_IMPORTACAO"), declaration},
            {QStringLiteral("NUMERO"), QStringLiteral("1")},
            {QStringLiteral("COD_FABRICANTE"), QStringLiteral("FAB-77")},
            {QStringLiteral("DESCONTO"), QVariant::fromValue(amount("0"))}},
           QStringLiteral("COD_ADICAO_IMPORTACAO_NFE"));
    // The second addition differs from the first by a discount of 1,5 and a drawback number.
    Insert(QStringLiteral("ADICAO_IMPORTACAO_NFE"),
           {{QStringLiteral("COD_IMPORTACAO"), declaration},
            {QStringLiteral("NUMERO"), QStringLiteral("2")},
            {QStringLiteral("COD_FABRICANTE"), QStringLiteral("FAB-78")},
            {QStringLiteral("DESCONTO"), QVariant::fromValue(amount("1.5"))},
            {QStringLiteral("NUMERO_DRAWBACK"), QStringLiteral("20150001")}},
           QStringLiteral("COD_ADICAO_IMPORTACAO_NFE"));

    // Instalments, inserted out of date order.
    Insert(QStringLiteral("COBRANCA_NFE"),
           {{QStringLiteral("COD_PEDIDOS"), order},
            {QStringLiteral("NUM_DUPLICATA"), QStringLiteral("555")},
            {QStringLiteral("DATA_VENC"), QDate(2016, 2, 10)},
            {QStringLiteral("VALOR"), QVariant::fromValue(amount("99.5"))}},
           QStringLiteral("COD_COBRANCA_NFE"));
    // Both instalments share duplicate number 555; the January one is inserted after the February
    // one, so anything relying on insertion order would list them wrongly. Together they add up to
    // 99,5 + 100 = 199,5.
    Insert(QStringLiteral("COBRANCA_NFE"),
           {{QStringLiteral("COD_PEDIDOS"), order},
            {QStringLiteral("NUM_DUPLICATA"), QStringLiteral("555")},
            {QStringLiteral("DATA_VENC"), QDate(2016, 1, 10)},
            {QStringLiteral("VALOR"), QVariant::fromValue(amount("100"))}},
           QStringLiteral("COD_COBRANCA_NFE"));
    return order;
}

// Generates the invoice for one order with everything variable fixed: the layout and
// technical-responsible data come from the fixture, the clock reads 10/12/2015 09:30 in São Paulo,
// and the draw always returns sorteio.
ResultadoGeracao GenerationFixture::Generate(int codPedidos, int sorteio, bool exportando, const QString &pasta) {
    GeracaoNFe geracao;
    geracao.COD_PEDIDOS = codPedidos;
    geracao.Versao = versao_;
    // An empty pasta means MonthFolder(); a trailing slash is appended in both cases.
    geracao.Pasta = (pasta.isEmpty() ? MonthFolder() : pasta) + QLatin1Char('/');
    geracao.ExportandoXML = exportando;
    geracao.RespTec = respTec_;
    AmbienteGeracao ambiente;
    // FailureMismatch expects this same instant as "10/12/2015 09:30:00" at the start of every
    // error.
    ambiente.Relogio = fixedClock(QDateTime(QDate(2015, 12, 10), QTime(9, 30, 0)));
    ambiente.FusoHorario = QTimeZone("America/Sao_Paulo");
    // The argument is ignored, so every draw yields the same value and the key and document stay
    // the same from run to run.
    ambiente.Sorteio = [sorteio](int) { return sorteio; };
    ResultadoGeracao gerada = GerarXMLNFe(*dm_, geracao, ambiente);
    // Notices go through the same display path as in the window, so they reach the recorded
    // questions.
    showNotices(gerada.avisos);  // as the window shows them
    return gerada;
}

// Adds up the values of every key from Elements that matches pattern as a whole, because it is
// anchored with ^ and $. pattern is a regular expression, so brackets in keys such as "det[2]"
// must be escaped. A value that does not parse counts as zero.
Decimal GenerationFixture::Sum(const QMap<QString, QString> &elements, const QString &pattern) {
    const QRegularExpression match(QStringLiteral("^") + pattern + QStringLiteral("$"));
    Decimal sum;
    for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
        if (match.match(it.key()).hasMatch()) sum = sum + Decimal::parse(it.value()).value_or(Decimal());
    }
    return sum;
}

// Flattens an XML document into a map from path to text. The first two levels are left out of each
// path, and repeated sibling names are numbered from the second one on. For example, <A><B
// v="4"><ide><cUF>35</cUF></ide></B></A> gives "B@v" = "4", "ide" = "" and "ide/cUF" = "35".
QMap<QString, QString> GenerationFixture::Elements(const QByteArray &xml) {
    QMap<QString, QString> elements;
    QXmlStreamReader reader(xml);
    QStringList path;
    QList<QMap<QString, int>> seen = {{}};  // per open element: how often each child name occurred
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QString name = reader.name().toString();
            // seen holds one counter map per open element plus one for the document level, so
            // counts are per parent: the first det stays "det" and the second becomes "det[2]".
            const int count = ++seen.last()[name];
            path.append(count > 1 ? QStringLiteral("%1[%2]").arg(name).arg(count) : name);
            seen.append(QMap<QString, int>());
            // At depth one or two the key is just the element name; in that case only its
            // attributes are recorded.
            const QString key = path.size() > 2 ? path.mid(2).join(QLatin1Char('/')) : name;
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                elements.insert(key + QLatin1Char('@') + attribute.name().toString(), attribute.value().toString());
            }
            // Elements deeper than two get an entry even when they have no text, so an empty
            // element can be told apart from a missing one.
            if (path.size() > 2) elements.insert(key, QString());
        } else if (reader.isCharacters() && !reader.isWhitespace() && path.size() > 2) {
            // Text read in several pieces is appended to the same key; whitespace-only text is
            // skipped.
            elements[path.mid(2).join(QLatin1Char('/'))] += reader.text().toString();
        } else if (reader.isEndElement()) {
            // Closing an element drops its path step and its children's counters, so numbering
            // starts again under the next parent.
            path.removeLast();
            seen.removeLast();
        }
    }
    return elements;
}

// Picks the 4.00 schema when the document contains the literal opening `<infNFe versao="4.00"` and
// the 3.10 schema otherwise; an empty result means the document is valid.
QString GenerationFixture::SchemaErrors(const QByteArray &xml) const {
    return ValidateAgainstSchema(xml, xml.contains("<infNFe versao=\"4.00\"") ? schemaFile400_ : schemaFile_);
}

// Inserts a sample order for issuer, applies order as an update of its PEDIDOS row, and adds one
// item made from PlainItem with item as overrides. The item's key goes into *codItem if a pointer
// is given.
int GenerationFixture::InsertOneItemOrder(int issuer, const Columns &order, const Columns &item, int *codItem) {
    const int codPedidos = InsertOrder(SampleOrder(issuer));
    // Skipped when empty, because Update with no columns would leave the set clause blank.
    if (!order.isEmpty()) Update(QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDOS"), codPedidos, order);
    const int chave = InsertItem(codPedidos, With(PlainItem(), item));
    if (codItem) *codItem = chave;
    return codPedidos;
}

// Generates with Generate's default draw, export flag and folder.
ResultadoGeracao GenerationFixture::GenerateOneItemOrder(int issuer, const Columns &order, const Columns &item) {
    return Generate(InsertOneItemOrder(issuer, order, item));
}

// Checks a generation that is expected to fail and returns the first difference, or an empty
// string. The error must contain error and start with the fixed time and title. No file, number or
// key may have been assigned, and the only question shown must be the error itself.
QString GenerationFixture::FailureMismatch(const ResultadoGeracao &r, const QString &error) {
    if (!r.error.contains(error))
        return QStringLiteral("expected an error containing \"%1\", got \"%2\"").arg(error, r.error);
    if (!r.error.startsWith(QStringLiteral("10/12/2015 09:30:00 - Erro ao Gerar Nota Fiscal Eletrônica!\n")))
        return QStringLiteral("the error lacks its time and title: ") + r.error;
    if (!r.Arquivo.isEmpty()) return QStringLiteral("a file was named after a failure: ") + r.Arquivo;
    if (r.Numeracao) return QStringLiteral("the refused order took the number ") + r.Numeracao->NumNFAtual;
    if (!r.ChaveNFe.isEmpty()) return QStringLiteral("the refused order took the key ") + r.ChaveNFe;
    // Only one shown question is allowed, and its text must equal the error, so an extra notice
    // also counts as a difference.
    if (questions_.texts() != QStringList{r.error})
        return QStringLiteral("shown: ") + questions_.texts().join(QStringLiteral(" | "));
    return QString();
}

// When QVNFE_WRITE_GOLDEN is set, the generated document replaces the golden file and the check
// passes. Otherwise the bytes must match exactly.
QString GenerationFixture::GoldenMismatch(const QByteArray &xml, const QString &golden) {
    if (qEnvironmentVariableIsSet("QVNFE_WRITE_GOLDEN")) {
        WriteAll(golden, xml);
        return {};
    }
    const QByteArray expected = ReadAll(golden);
    // An empty read is reported as a missing golden file rather than as a difference.
    if (expected.isEmpty()) return QStringLiteral("no golden file ") + golden;
    if (xml == expected) return {};
    // The actual output goes to the temporary folder under the golden file's base name: "nota.xml"
    // becomes "nota.actual.xml".
    const QString actual = QDir::temp().filePath(QFileInfo(golden).completeBaseName() + QStringLiteral(".actual.xml"));
    WriteAll(actual, xml);
    return QStringLiteral("The generated document differs from %1; it was written to %2.").arg(golden, actual);
}

// Returns the generated XML only when generation reported no error and the file passes the schema;
// otherwise it returns empty bytes. *problem is always assigned, and it is empty only on success.
QByteArray GenerationFixture::ValidDocument(const ResultadoGeracao &r, QString *problem) const {
    if (!r.error.isEmpty()) {
        *problem = r.error;
        return QByteArray();
    }
    const QByteArray xml = ReadAll(r.CaminhoArquivo);
    *problem = SchemaErrors(xml);
    // The document is read and validated even when the schema check fails, but it is returned only
    // when no errors were found.
    return problem->isEmpty() ? xml : QByteArray();
}

}  // namespace testsupport
