#include "engine/configuration.h"

#include "common/app_folder.h"
#include "common/ini_file.h"
#include "common/secret_store.h"
#include "common/user_questions.h"
#include "engine/audit_log.h"
#include "engine/text_helpers.h"
#include "transport/transport_settings.h"

#include <QDebug>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <variant>

namespace {

const QString kIBDB = QStringLiteral("IBDB");
const QString kNFe = QStringLiteral("NFe");
const QString kEventoNFe = QStringLiteral("EventoNFe");
const QString kRespTec = QStringLiteral("RespTec");
const QString kInutilizacaoNFe = QStringLiteral("InutilizacaoNFe");
const QString kEventoCanc = QStringLiteral("EventoNFe_Canc");
const QString kEventoCCe = QStringLiteral("EventoNFe_CCe");
const QString kAtualizacao = QStringLiteral("Atualizacao");

// The conditions of use of the correction letter, in the words of the NF-e standard, split over
// five keys (trailing blanks belong to them).
const std::array<QString, 5> &CondUsoCCePadrao() {
    static const std::array<QString, 5> lines = {
        QStringLiteral("A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, "
                       "de 15 de dezembro de 1970 "),
        QStringLiteral("e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, "
                       "desde que o erro nao "),
        QStringLiteral("esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: "
                       "base de calculo,"),
        QStringLiteral("aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; "
                       "II - a correcao de dados "),
        QStringLiteral("cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao "
                       "ou de saida."),
    };
    return lines;
}

// How a value of the settings page is held in the file: text as it stands; a whole number; a yes
// or no kept as a number (0: no); a switch on only when "1", written on every save; one of the
// lines of the correction letter's conditions of use.
using TextMember = QString Configuracoes::*;
using NumberMember = int Configuracoes::*;
using YesNoMember = bool Configuracoes::*;
struct Switch {
    bool Configuracoes::*value;
};
struct CondUsoLine {
    std::size_t line;
};
using Member = std::variant<std::monostate, TextMember, NumberMember, YesNoMember, Switch, CondUsoLine>;

// A key of the file: the member of the settings page that holds it (none for the keys the page
// does not show), the value CreateIniFile writes when the file lacks it (none: never written), the
// value the page shows then when it is another, and the value a file CreateIniFile makes gets when
// it is another (a file written before keeps what its missing key always meant).
struct Setting {
    IniKey key;
    Member member;
    std::optional<QString> written;
    std::optional<QString> shown = std::nullopt;
    std::optional<QString> writtenNew = std::nullopt;

    QString fallback() const { return shown.value_or(written.value_or(QString())); }
};

IniKey KeyIn(const QString &section, const char *key) { return {section, QString::fromLatin1(key)}; }

// Every key of the file, in the order CreateIniFile writes them when missing. Made on each call:
// some defaults name the application folder.
QList<Setting> Settings() {
    const std::array<QString, 5> &condUso = CondUsoCCePadrao();
    const QString cond = QStringLiteral("CondUsoCCe_%1");
    // clang-format off
    return QList<Setting>{
        {kIBDBUserName, &Configuracoes::UserName, QStringLiteral("SYSDBA")},
        {kIBDBConexaoRemota, &Configuracoes::ConexaoRemota, QString::number(kConexaoRemotaPadrao)},
        {kIBDBServerName, &Configuracoes::QvFcIbServerName, AppFolder::path()},
        {kIBDBPath, &Configuracoes::QvFcIbDBPath, QvFcIbDBPathPadrao()},
        {kNFeProxNFHom, &Configuracoes::Prox_NF_Hom, QStringLiteral("1")},
        {KeyIn(kNFe, "SerieNF"), {}, QStringLiteral("001")},
        {KeyIn(kNFe, "ModeloNF"), {}, QStringLiteral("55")},
        {KeyIn(kNFe, "UFDestino"), &Configuracoes::UFDestino, QStringLiteral("BA")},
        {kNFeModoTransmissao, &Configuracoes::ModoTransmissao, QString::number(kModoTransmissaoPadrao)},
        {kNFeInicioContingencia, {}, std::nullopt},
        {kNFeJustificativaContingencia, {}, std::nullopt},
        {kNFeAmbieteDestino, &Configuracoes::AmbieteDestino, QString::number(kAmbieteDestinoPadrao)},
        // A new configuration issues the layout every authority takes; one written before keeps its
        // own, 3.10 where it named none.
        {kNFeVersaoXML, &Configuracoes::VersaoXML, QStringLiteral("3.10"), std::nullopt, QStringLiteral("4.00")},
        // Empty: no reader of the documents is authorised until the user names one.
        {kNFeCPFCNPJAutorizacao, &Configuracoes::CPFCNPJ_Autorizacao, QString()},
        {KeyIn(kNFe, "RetornoDetalhado"), &Configuracoes::RetornoDetalhado, QStringLiteral("0")},
        {KeyIn(kNFe, "PastaNFe"), &Configuracoes::PastaNFe, PastaNFePadrao()},
        {kNFeComplementares, &Configuracoes::Complementares, QString()},
        {kNFeFisco, &Configuracoes::Fisco, QString()},
        {KeyIn(kNFe, "PISCOFINSSemICMS"), Switch{&Configuracoes::PISCOFINSSemICMS}, QStringLiteral("1")},
        {KeyIn(kEventoNFe, "VersaoXMLEvento"), &Configuracoes::VersaoXMLEvento, QStringLiteral("1.00")},
        {KeyIn(kEventoNFe, "VersaoXMLInut"), &Configuracoes::VersaoXMLInut, std::nullopt, QStringLiteral("3.10"),
         QStringLiteral("4.00")},
        {KeyIn(kInutilizacaoNFe, "xServico"), &Configuracoes::xServico, QStringLiteral("INUTILIZAR")},
        {KeyIn(kEventoCanc, "CodigoEvento"), &Configuracoes::CodigoEventoCanc, QStringLiteral("110111"),
         QStringLiteral("110111 ")},
        {KeyIn(kEventoCanc, "DescricaoEvento"), &Configuracoes::DescricaoEventoCanc, QStringLiteral("Cancelamento")},
        {KeyIn(kEventoCCe, "CodigoEvento"), &Configuracoes::CodigoEventoCCe, QStringLiteral("110110 ")},
        {KeyIn(kEventoCCe, "DescricaoEvento"), &Configuracoes::DescricaoEventoCCe, QStringLiteral("Carta de Correcao")},
        {{kEventoCCe, cond.arg(1)}, CondUsoLine{0}, condUso[0]},
        {{kEventoCCe, cond.arg(2)}, CondUsoLine{1}, condUso[1]},
        {{kEventoCCe, cond.arg(3)}, CondUsoLine{2}, condUso[2]},
        {{kEventoCCe, cond.arg(4)}, CondUsoLine{3}, condUso[3]},
        {{kEventoCCe, cond.arg(5)}, CondUsoLine{4}, condUso[4]},
        {KeyIn(kAtualizacao, "AtualizacaoAuto"), Switch{&Configuracoes::AtualizacaoAuto}, QStringLiteral("1")},
        // Empty: no technical responsible is written until the user names one.
        {KeyIn(kRespTec, "CNPJ"), &Configuracoes::RespTecCNPJ, QString()},
        {KeyIn(kRespTec, "Contato"), &Configuracoes::RespTecContato, QString()},
        {KeyIn(kRespTec, "Email"), &Configuracoes::RespTecEmail, QString()},
        {KeyIn(kRespTec, "Fone"), &Configuracoes::RespTecFone, QString()},
        {{transmissionSection(), extraCaFileKey()}, {}, QString()},
        {{transmissionSection(), connectTimeoutKey()}, {}, QString::number(kTempoLimiteConexaoPadrao)},
        {{transmissionSection(), totalTimeoutKey()}, {}, QString::number(kTempoLimiteTotalPadrao)},
        {kAtualizacaoServidor, {}, QString()},
        {kAtualizacaoUsuario, {}, QString()},
        {kAtualizacaoPasta, {}, QStringLiteral("public_html/downloads/atualizacao_Qv-NFe")},
        {kEmailServidor, {}, QString()},
        {kEmailPorta, {}, QStringLiteral("587")},
        {kEmailUsuario, {}, QString()},
        {kEmailRemetente, {}, QString()},
        {kEmailSuporte, {}, QString()},
    };
    // clang-format on
}

std::optional<Setting> SettingOf(const IniKey &key) {
    for (const Setting &setting : Settings()) {
        if (setting.key == key) return setting;
    }
    return std::nullopt;
}

QString DefaultOf(const IniKey &key) {
    const std::optional<Setting> setting = SettingOf(key);
    return setting ? setting->fallback() : QString();
}

// The page's value of `setting` as the file holds it.
void Load(const IniFile &ini, const Setting &setting, Configuracoes &c) {
    const QString &section = setting.key.section;
    const QString &key = setting.key.key;
    const QString fallback = setting.fallback();
    std::visit(
        [&](const auto &member) {
            using M = std::decay_t<decltype(member)>;
            if constexpr (std::is_same_v<M, TextMember>) c.*member = ini.readString(section, key, fallback);
            if constexpr (std::is_same_v<M, NumberMember>) c.*member = ini.readInteger(section, key, fallback.toInt());
            if constexpr (std::is_same_v<M, YesNoMember>)
                c.*member = ini.readInteger(section, key, fallback.toInt()) != 0;
            if constexpr (std::is_same_v<M, Switch>)
                c.*member.value = ini.readString(section, key, fallback) == QLatin1String("1");
            if constexpr (std::is_same_v<M, CondUsoLine>)
                c.CondUsoCCe[member.line] = ini.readString(section, key, fallback);
        },
        setting.member);
}

// Writes the page's value of `setting` when it differs from the stored one. A missing key is
// compared with the default the page showed for it, so that a change to it is not lost.
void Save(IniFile &ini, const Setting &setting, const Configuracoes &c) {
    const QString &section = setting.key.section;
    const QString &key = setting.key.key;
    const QString fallback = setting.fallback();
    const auto saveText = [&](const QString &value) {
        const QString stored = IniFile::storedForm(value);
        if (ini.readString(section, key, fallback) != stored) ini.writeString(section, key, stored);
    };
    std::visit(
        [&](const auto &member) {
            using M = std::decay_t<decltype(member)>;
            if constexpr (std::is_same_v<M, TextMember>) saveText(c.*member);
            if constexpr (std::is_same_v<M, NumberMember>) {
                if (ini.readInteger(section, key, fallback.toInt()) != c.*member)
                    ini.writeInteger(section, key, c.*member);
            }
            if constexpr (std::is_same_v<M, YesNoMember>) {
                if (ini.readBool(section, key, fallback.toInt() != 0) != c.*member)
                    ini.writeBool(section, key, c.*member);
            }
            if constexpr (std::is_same_v<M, Switch>)
                ini.writeString(section, key, c.*member.value ? QStringLiteral("1") : QStringLiteral("0"));
            if constexpr (std::is_same_v<M, CondUsoLine>) saveText(c.CondUsoCCe[member.line]);
        },
        setting.member);
}

bool IsMember(const Setting &setting, QString Configuracoes::*member) {
    const auto *text = std::get_if<TextMember>(&setting.member);
    return text && *text == member;
}

// The folder part of a database path: everything before its last separator, Windows or ours.
QString FolderOf(const QString &path) {
    const qsizetype last = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return last < 0 ? QString() : path.left(last);
}

void ReportCreateFailure(const QString &reason) {
    qWarning().noquote() << "Configuration file not written:" << reason;
    UserQuestions::current().inform(
        QStringLiteral("Erro no processo de criação de arquivo INI de Configurações Default."),
        UserQuestions::Icon::Error);
    GravarLog(QStringLiteral("Erro :: Problemas ao Iniciar processo de criação de arquivo INI default - "
                             ".Procedure CreateIniFile"),
              true);
    GravarLog(QStringLiteral("Msg  :: Erro ao iniciar processo de criação de arquivo INI com configurações Default."),
              false);
}

// The password as last stored: what the keyring holds, the default when it holds none, empty when
// no keyring answers and none is known for this run.
QString StoredPassword(const SecretStore &store) {
    const SecretStore::Lookup stored = store.read(databasePasswordKey());
    switch (stored.status) {
        case SecretStore::Status::Found:
            return stored.value;
        case SecretStore::Status::NotStored:
            return databasePasswordDefault();
        case SecretStore::Status::NoKeyring:
            break;
    }
    return QString();
}

}  // namespace

QString RetonoXMLPadrao() { return AppFolder::path() + QStringLiteral("/NFE/5. Retorno/"); }
QString PastaNFePadrao() { return AppFolder::path() + QStringLiteral("/NFE/"); }
QString QvFcIbDBPathPadrao() { return AppFolder::path() + QStringLiteral("/Banco/QvAutoIB.GDB"); }
QString databasePasswordDefault() { return QStringLiteral("qorvanite"); }
QString databasePasswordKey() { return QStringLiteral("IBDB/Password"); }

std::optional<Notice> CheckConfigurationFile() {
    const IniFile ini(AppFolder::configFilePath());
    if (ini.isReadable()) return std::nullopt;
    qWarning().noquote() << "Configuration file not read:" << ini.fileName() << ini.errorString();
    const QString message = QStringLiteral("O arquivo de configuração não pode ser lido:\r") + ini.fileName() +
                            QStringLiteral("\rMotivo: ") + ini.errorString() +
                            QStringLiteral("\r\rO programa será fechado.");
    GravarLog(QStringLiteral("Erro :: Arquivo de configuração ilegível - ") + ini.fileName(), true);
    GravarLog(QStringLiteral("Msg  :: O arquivo de configuração não pode ser lido: ") + ini.errorString(), false);
    return Notice{message, UserQuestions::Icon::Error};
}

QString CreateIniFile() {
    const QString path = AppFolder::configFilePath();
    const bool newFile = !QFileInfo::exists(path);
    IniFile ini(path);
    if (!ini.isReadable()) {
        ReportCreateFailure(ini.errorString());
        return path;
    }
    for (const Setting &setting : Settings()) {
        const std::optional<QString> &written = newFile && setting.writtenNew ? setting.writtenNew : setting.written;
        if (!written) continue;
        const IniKey &entry = setting.key;
        // A file that names no database keeps naming none: the default path written into it would
        // have the next start make an empty database where the clerk's data was expected.
        if (!newFile && entry == kIBDBPath) continue;
        if (!ini.valueExists(entry.section, entry.key)) ini.writeString(entry.section, entry.key, *written);
    }
    // A password left by the Windows program, or typed in by hand, leaves the file once the keyring
    // holds it: every line of it, in every [IBDB] section, so no copy stays in the clear; the last
    // one written is the one kept. Without a keyring the lines stay (they are the only copy) and
    // serve this run from memory.
    const QStringList passwords = ini.readStrings(kIBDB, QStringLiteral("Password"));
    if (!passwords.isEmpty()) {
        SecretStore store;
        if (store.write(databasePasswordKey(), passwords.constLast())) ini.deleteKey(kIBDB, QStringLiteral("Password"));
    }
    if (ini.isModified() && !ini.save()) ReportCreateFailure(ini.errorString());
    return path;
}

QStringList ProtectAppFolder() {
    QStringList moreFiles;
    const IniFile ini(AppFolder::configFilePath());
    if (readSettingInteger(ini, kIBDBConexaoRemota) == 0) {
        moreFiles.append(readSetting(ini, kIBDBPath));
    }
    const QStringList problems = AppFolder::restrictAccess(moreFiles);
    if (const std::optional<QString> target = AppFolder::linkTarget()) {
        GravarLog(QStringLiteral("Msg  :: A pasta do aplicativo ") + AppFolder::path() +
                      QStringLiteral(" é um link para ") + *target + QStringLiteral(", fechada a outros usuários."),
                  true);
    }
    for (const QString &problem : problems) {
        GravarLog(QStringLiteral("Erro :: Arquivo aberto a outros usuários - ") + problem, true);
    }
    return problems;
}

std::optional<QString> databasePassword() {
    CreateIniFile();
    return SecretStore().password(databasePasswordKey(), QStringLiteral("Informe a senha do banco de dados:"),
                                  databasePasswordDefault());
}

QString StoredDatabasePassword() { return StoredPassword(SecretStore()); }

QString readSetting(const IniFile &ini, const IniKey &key) {
    return ini.readString(key.section, key.key, DefaultOf(key));
}

int readSettingInteger(const IniFile &ini, const IniKey &key) {
    return ini.readInteger(key.section, key.key, DefaultOf(key).toInt());
}

std::optional<QString> storedSetting(const IniFile &ini, const IniKey &key) {
    if (!ini.valueExists(key.section, key.key)) return std::nullopt;
    return ini.readString(key.section, key.key, QString());
}

Configuracoes CarregarConfiguracao(PasswordScope senha) {
    const IniFile ini(CreateIniFile());
    Configuracoes c;
    for (const Setting &setting : Settings()) Load(ini, setting, c);
    if (senha == PasswordScope::Always || c.ConexaoRemota == 1) c.Password = StoredPassword(SecretStore());
    return c;
}

QString CarregarConfiguracao(QString Configuracoes::*valor) {
    const IniFile ini(CreateIniFile());
    Configuracoes c;
    for (const Setting &setting : Settings()) {
        if (IsMember(setting, valor)) Load(ini, setting, c);
    }
    return c.*valor;
}

bool CarregarConfiguracao(bool Configuracoes::*chave) {
    const IniFile ini(CreateIniFile());
    Configuracoes c;
    for (const Setting &setting : Settings()) {
        const auto *ligada = std::get_if<Switch>(&setting.member);
        if (ligada && ligada->value == chave) Load(ini, setting, c);
    }
    return c.*chave;
}

SaveOutcome SalvarConfiguracao(const Configuracoes &valores, PasswordScope senha) {
    switch (UserQuestions::current().askYesNoCancel(QStringLiteral("Deseja Salvar as Configurações?"))) {
        case UserQuestions::Reply::Yes:
            break;
        case UserQuestions::Reply::No:
            return SaveOutcome::Declined;
        case UserQuestions::Reply::Cancel:
            return SaveOutcome::Cancelled;
    }
    IniFile ini(CreateIniFile());

    for (const Setting &setting : Settings()) {
        if (IsMember(setting, &Configuracoes::QvFcIbDBPath)) continue;  // with its folder, below
        // A local connection has no server: the name is cleared.
        if (IsMember(setting, &Configuracoes::QvFcIbServerName) && valores.ConexaoRemota != 1) {
            ini.writeString(setting.key.section, setting.key.key, QStringLiteral(" "));
        } else {
            Save(ini, setting, valores);
        }
    }
    if (ini.readString(kIBDBPath.section, kIBDBPath.key, QStringLiteral("teste")) != valores.QvFcIbDBPath) {
        ini.writeString(kIBDB, QStringLiteral("QvFcIbDBDir"), FolderOf(valores.QvFcIbDBPath));
        ini.writeString(kIBDBPath.section, kIBDBPath.key, valores.QvFcIbDBPath);
    }
    if (senha == PasswordScope::Always || valores.ConexaoRemota == 1) {
        SecretStore store;
        if (StoredPassword(store) != valores.Password) store.write(databasePasswordKey(), valores.Password);
    }

    if (ini.isModified() && !ini.save()) {
        qWarning().noquote() << "Settings not saved:" << ini.errorString();
        return SaveOutcome::Failed;
    }
    return SaveOutcome::Saved;
}

Leiaute LeiauteDaConfiguracao(const QString &versaoXML) {
    if (const std::optional<Leiaute> leiaute = LeiauteDaVersao(versaoXML)) return *leiaute;
    throw ErroConfiguracao(
        QStringLiteral("A configuração [NFe] VersaoXML tem \"%1\", que não é uma versão do leiaute da NF-e: escolha "
                       "4.00 ou 3.10 em Configurações → Nota Fiscal → Versão XML.")
            .arg(escapeControlCharacters(versaoXML)));
}

QString AvisoVersaoXML(const QString &versaoXML) {
    const std::optional<Leiaute> leiaute = LeiauteDaVersao(versaoXML);
    if (!leiaute) return reasonOf<ErroConfiguracao>([&] { LeiauteDaConfiguracao(versaoXML); });
    if (!RegistroDoLeiaute(*leiaute).aceitoPelasAutoridades)
        return QStringLiteral("A SEFAZ não aceita mais o leiaute 3.10: escolha 4.00 em Configurações → Nota Fiscal → "
                              "Versão XML.");
    return QString();
}

Leiaute LeiauteConfigurado() { return LeiauteDaConfiguracao(CarregarConfiguracao(&Configuracoes::VersaoXML)); }

Leiaute LeiauteParaMostrar() {
    return LeiauteDaVersao(CarregarConfiguracao(&Configuracoes::VersaoXML)).value_or(RegistrosLeiaute().last().leiaute);
}

Notice FalhaAoSalvarConfiguracao() {
    return {QStringLiteral("Erro ao gravar as configurações no arquivo: \n") + AppFolder::configFilePath(),
            UserQuestions::Icon::Error};
}
