// The configuration file "QvNFeConfig.ini" in the application folder: its keys and defaults, the
// settings page's load and save rules, and the database password, which lives in the keyring.
//
// Every reader gets the path from CreateIniFile(), opens its own IniFile for one operation and
// takes a key's default from the table of keys (readSetting); the defaults below are the table's,
// named where code outside it needs them too.
#pragma once

#include "common/layout_version.h"
#include "common/qvnfe_error.h"
#include "common/user_questions.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// Section [IBDB]
inline constexpr int kConexaoRemotaPadrao = 0;  // local: the embedded engine on a database file
// Section [NFe]
inline constexpr int kModoTransmissaoPadrao = 0;  // normal transmission
inline constexpr int kAmbieteDestinoPadrao = 1;   // homologação
inline constexpr int kProximaNFPadrao = 100;
QString RetonoXMLPadrao();     // <application folder>/NFE/5. Retorno/
QString PastaNFePadrao();      // <application folder>/NFE/
QString QvFcIbDBPathPadrao();  // <application folder>/Banco/QvAutoIB.GDB
QString databasePasswordDefault();

// The keyring entry of the database password ([IBDB] Password of the Windows program).
QString databasePasswordKey();

// Start-up's look at the configuration file before anything writes it: a file that is there but
// cannot be read (bytes in no encoding that can be told, no permission) holds settings nobody
// knows, the database's place among them. The audit log says so, the file is left as it is, and
// the result is the box that tells the user the file's name and the reason: the program must not
// go on. A missing file is fine (the first start): nothing is returned.
std::optional<Notice> CheckConfigurationFile();

// A key of the configuration file. Every key the program keeps there is in one table
// (configuration.cpp) with its default: what CreateIniFile writes when the file lacks it, and what
// a reader takes then.
struct IniKey {
    QString section;
    QString key;

    bool operator==(const IniKey &) const = default;
};

// The database connection's keys: local or remote (0 local), the user, the server ("host" or
// "host/port"; remote only) and the database file.
inline const IniKey kIBDBConexaoRemota{QStringLiteral("IBDB"), QStringLiteral("ConexaoRemota")};
inline const IniKey kIBDBUserName{QStringLiteral("IBDB"), QStringLiteral("UserName")};
inline const IniKey kIBDBServerName{QStringLiteral("IBDB"), QStringLiteral("QvFcIbServerName")};
inline const IniKey kIBDBPath{QStringLiteral("IBDB"), QStringLiteral("QvFcIbDBPath")};
// The invoices' keys that features read outside the settings page's load.
inline const IniKey kNFeProxNFHom{QStringLiteral("NFe"), QStringLiteral("Prox_NF_Hom")};
inline const IniKey kNFeAmbieteDestino{QStringLiteral("NFe"), QStringLiteral("AmbieteDestino")};
// The layout the invoices are issued in: "4.00" or "3.10" (LeiauteDaConfiguracao).
inline const IniKey kNFeVersaoXML{QStringLiteral("NFe"), QStringLiteral("VersaoXML")};
inline const IniKey kNFeCPFCNPJAutorizacao{QStringLiteral("NFe"), QStringLiteral("CPFCNPJ_Autorizacao")};
inline const IniKey kNFeComplementares{QStringLiteral("NFe"), QStringLiteral("Complementares")};
inline const IniKey kNFeFisco{QStringLiteral("NFe"), QStringLiteral("Fisco")};
// The contingency (engine/issuing/contingencia.h): the mode, when it began and why; the last two
// written only by entering it.
inline const IniKey kNFeModoTransmissao{QStringLiteral("NFe"), QStringLiteral("ModoTransmissao")};
inline const IniKey kNFeInicioContingencia{QStringLiteral("NFe"), QStringLiteral("InicioContingencia")};
inline const IniKey kNFeJustificativaContingencia{QStringLiteral("NFe"), QStringLiteral("JustificativaContingencia")};

// The keys of the features that keep their settings in the file: the mail account's (engine/mail)
// and the update server's (engine/update; "host" or "host:port"; empty: no update is looked for).
// Their passwords live in the keyring.
inline const IniKey kEmailServidor{QStringLiteral("Email"), QStringLiteral("Servidor")};
inline const IniKey kEmailPorta{QStringLiteral("Email"), QStringLiteral("Porta")};
inline const IniKey kEmailUsuario{QStringLiteral("Email"), QStringLiteral("Usuario")};
inline const IniKey kEmailRemetente{QStringLiteral("Email"), QStringLiteral("Remetente")};
inline const IniKey kEmailSuporte{QStringLiteral("Email"), QStringLiteral("EmailSuporte")};
inline const IniKey kAtualizacaoServidor{QStringLiteral("Atualizacao"), QStringLiteral("Servidor")};
inline const IniKey kAtualizacaoUsuario{QStringLiteral("Atualizacao"), QStringLiteral("Usuario")};
inline const IniKey kAtualizacaoPasta{QStringLiteral("Atualizacao"), QStringLiteral("Pasta")};

class IniFile;
// The value of `key` in `ini`, or the key's default when the file lacks it (a number that is not
// one gives the default too).
QString readSetting(const IniFile &ini, const IniKey &key);
int readSettingInteger(const IniFile &ini, const IniKey &key);
// The value of `key` in `ini`; nothing when the file lacks it, for a reader to whom a missing key
// means none rather than the default.
std::optional<QString> storedSetting(const IniFile &ini, const IniKey &key);

// The path of the configuration file, after writing each missing key with its default (existing
// keys are never changed) and moving a "Password" line of [IBDB]
// into the keyring. The database path is written only into a file this call makes: a file that
// names no database is reported at start, never sent to a new one. The path is returned also when
// the file cannot be written; the user is told and the audit log says so.
QString CreateIniFile();

// Start-up: the application folder made owner-only and the data files in it, with a local database
// file kept elsewhere ([IBDB] QvFcIbDBPath), closed to other users (AppFolder::restrictAccess).
// Whatever stays open to others goes to the audit log, one line each; returns those lines. An
// application folder that is a link: the folder it names is closed, and the audit log says so.
QStringList ProtectAppFolder();

// The database password: from the keyring, or its default when the keyring holds none; where no
// keyring answers, asked of the user once per run. Nothing when the user declines.
std::optional<QString> databasePassword();

// The values of the settings page, one member per key.
struct Configuracoes {
    QString UserName;
    QString Password;
    int ConexaoRemota = kConexaoRemotaPadrao;  // 0 "Local", 1 "Remoto"
    QString QvFcIbServerName;
    QString QvFcIbDBPath;
    QString Prox_NF_Hom;
    QString UFDestino;
    int ModoTransmissao = kModoTransmissaoPadrao;
    int AmbieteDestino = kAmbieteDestinoPadrao;  // 0 production, 1 homologação
    QString VersaoXML;
    bool RetornoDetalhado = false;
    QString CPFCNPJ_Autorizacao;
    QString PastaNFe;
    QString Complementares;
    QString Fisco;
    QString VersaoXMLEvento;
    QString xServico;
    QString VersaoXMLInut;
    QString CodigoEventoCanc;           // [EventoNFe_Canc] CodigoEvento
    QString DescricaoEventoCanc;        // [EventoNFe_Canc] DescricaoEvento
    QString CodigoEventoCCe;            // [EventoNFe_CCe] CodigoEvento
    QString DescricaoEventoCCe;         // [EventoNFe_CCe] DescricaoEvento
    std::array<QString, 5> CondUsoCCe;  // CondUsoCCe_1 .. CondUsoCCe_5
    bool AtualizacaoAuto = true;
    // The issuer's convention for the PIS and COFINS base: without the ICMS the invoice shows (the
    // STF's reading, RE 574.706), or with it.
    bool PISCOFINSSemICMS = true;
    // The company that keeps the issuing program ([RespTec]), written as infRespTec in every
    // document of layout 4.00 once its CNPJ is filled; several states refuse a document without it.
    QString RespTecCNPJ;
    QString RespTecContato;
    QString RespTecEmail;
    QString RespTecFone;

    bool operator==(const Configuracoes &) const = default;
};

// Whether the settings page reads and writes the password in the keyring: always, or only for a
// remote connection (a local start touches no keyring; the embedded engine needs no password).
enum class PasswordScope { Always, RemoteOnly };

// The stored password as the settings page shows it: the keyring's, the default when it holds
// none, empty when no keyring answers and none is known for this run. Never asks.
QString StoredDatabasePassword();

// The stored values as the settings page shows them. The password is empty when no keyring
// answers and none is known for this run, and with RemoteOnly for a local connection.
Configuracoes CarregarConfiguracao(PasswordScope senha = PasswordScope::Always);

// One stored value of the settings page, as CarregarConfiguracao gives it, without the rest.
QString CarregarConfiguracao(QString Configuracoes::*valor);
// One stored switch of the settings page likewise.
bool CarregarConfiguracao(bool Configuracoes::*chave);

enum class SaveOutcome { Saved, Declined, Cancelled, Failed };

// Asks "Deseja Salvar as Configurações?" with Yes (the default), No and Cancel; on Yes writes the
// values that differ from the stored ones (with the rules of the server name, the database folder
// and the automatic update) and the password into the keyring. A file that cannot be written gives
// Failed, told by FalhaAoSalvarConfiguracao().
// With RemoteOnly the keyring is written only when `valores` is a remote connection.
SaveOutcome SalvarConfiguracao(const Configuracoes &valores, PasswordScope senha = PasswordScope::Always);
// The box that tells the user that the configuration file could not be written.
Notice FalhaAoSalvarConfiguracao();

// A configured value the program cannot work with, in the user's words: which key, what it holds
// and what it may hold.
class ErroConfiguracao : public QvNFeError {
public:
    using QvNFeError::QvNFeError;
};

// The layout that [NFe] VersaoXML names ("4.00" or "3.10", blanks around it ignored). Any other
// value, an empty one included, throws ErroConfiguracao naming the key, the value and the two
// versions: nothing is issued in a layout nobody chose.
Leiaute LeiauteDaConfiguracao(const QString &versaoXML);
// The same for the value the configuration file holds now.
Leiaute LeiauteConfigurado();
// The layout the item editor and the totals show an order in: the configured one; where the value
// is none the program reads, the newest it knows (the road, the events and the settings page refuse
// that value and say why, before anything is sent).
Leiaute LeiauteParaMostrar();
// What the settings page tells beside [NFe] VersaoXML: for 3.10, that the authorities no longer
// take it and where to choose 4.00; for a value that is no version, LeiauteDaConfiguracao's
// refusal; nothing for 4.00.
QString AvisoVersaoXML(const QString &versaoXML);
