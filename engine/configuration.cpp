#include "engine/configuration.h"

#include "common/app_folder.h"
#include "common/ini_file.h"
#include "common/secret_store.h"
#include "common/user_questions.h"
#include "engine/audit_log.h"
#include "engine/feature_settings.h"
#include "transport/transport_settings.h"

#include <QDebug>
#include <QFileInfo>
#include <QList>

#include <algorithm>

namespace {

const QString kIBDB = QStringLiteral("IBDB");
const QString kNFe = QStringLiteral("NFe");
const QString kEventoNFe = QStringLiteral("EventoNFe");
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

// The configuration's own keys, in the order CreateIniFile writes them when missing; the
// features' keys (featureDefaultKeys) follow.
QList<DefaultKey> DefaultKeys() {
    const std::array<QString, 5> &condUso = CondUsoCCePadrao();
    // clang-format off
    return {
        {kIBDB, QStringLiteral("UserName"), QStringLiteral("SYSDBA")},
        {kIBDB, QStringLiteral("ConexaoRemota"), QString::number(kConexaoRemotaPadrao)},
        {kIBDB, QStringLiteral("QvFcIbServerName"), AppFolder::path()},
        {kIBDB, databasePathKey(), QvFcIbDBPathPadrao()},
        {kNFe, QStringLiteral("Prox_NF_Hom"), QStringLiteral("1")},
        {kNFe, QStringLiteral("SerieNF"), QStringLiteral("001")},
        {kNFe, QStringLiteral("ModeloNF"), QStringLiteral("55")},
        {kNFe, QStringLiteral("UFDestino"), QStringLiteral("BA")},
        {kNFe, QStringLiteral("ModoTransmissao"), QString::number(kModoTransmissaoPadrao)},
        {kNFe, QStringLiteral("AmbieteDestino"), QString::number(kAmbieteDestinoPadrao)},
        {kNFe, QStringLiteral("VersaoXML"), QStringLiteral("3.10")},
        // Empty: no reader of the documents is authorised until the user names one.
        {kNFe, QStringLiteral("CPFCNPJ_Autorizacao"), QString()},
        {kNFe, QStringLiteral("RetornoDetalhado"), QStringLiteral("0")},
        {kNFe, QStringLiteral("PastaNFe"), PastaNFePadrao()},
        {kNFe, QStringLiteral("Complementares"), QString()},
        {kNFe, QStringLiteral("Fisco"), QString()},
        {kEventoNFe, QStringLiteral("VersaoXMLEvento"), QStringLiteral("1.00")},
        {kInutilizacaoNFe, QStringLiteral("xServico"), QStringLiteral("INUTILIZAR")},
        {kEventoCanc, QStringLiteral("CodigoEvento"), QStringLiteral("110111")},
        {kEventoCanc, QStringLiteral("DescricaoEvento"), QStringLiteral("Cancelamento")},
        {kEventoCCe, QStringLiteral("CodigoEvento"), QStringLiteral("110110 ")},
        {kEventoCCe, QStringLiteral("DescricaoEvento"), QStringLiteral("Carta de Correcao")},
        {kEventoCCe, QStringLiteral("CondUsoCCe_1"), condUso[0]},
        {kEventoCCe, QStringLiteral("CondUsoCCe_2"), condUso[1]},
        {kEventoCCe, QStringLiteral("CondUsoCCe_3"), condUso[2]},
        {kEventoCCe, QStringLiteral("CondUsoCCe_4"), condUso[3]},
        {kEventoCCe, QStringLiteral("CondUsoCCe_5"), condUso[4]},
        {kAtualizacao, QStringLiteral("AtualizacaoAuto"), QStringLiteral("1")},
        {transmissionSection(), extraCaFileKey(), QString()},
        {transmissionSection(), connectTimeoutKey(), QString::number(kTempoLimiteConexaoPadrao)},
        {transmissionSection(), totalTimeoutKey(), QString::number(kTempoLimiteTotalPadrao)},
    };
    // clang-format on
}

// The value the settings page shows for a key the file lacks.
QString PageDefault(const QString &section, const QString &key) {
    if (section == kEventoNFe && key == QLatin1String("VersaoXMLInut")) return QStringLiteral("3.10");
    if (section == kEventoCanc && key == QLatin1String("CodigoEvento")) return QStringLiteral("110111 ");
    for (const DefaultKey &entry : DefaultKeys()) {
        if (entry.section == section && entry.key == key) return entry.value;
    }
    return QString();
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
QString databasePathKey() { return QStringLiteral("QvFcIbDBPath"); }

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
    for (const DefaultKey &entry : DefaultKeys() + featureDefaultKeys()) {
        // A file that names no database keeps naming none: the default path written into it would
        // have the next start make an empty database where the clerk's data was expected.
        if (!newFile && entry.section == kIBDB && entry.key == databasePathKey()) continue;
        if (!ini.valueExists(entry.section, entry.key)) ini.writeString(entry.section, entry.key, entry.value);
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
    if (ini.readInteger(kIBDB, QStringLiteral("ConexaoRemota"), kConexaoRemotaPadrao) == 0) {
        moreFiles.append(ini.readString(kIBDB, databasePathKey(), QvFcIbDBPathPadrao()));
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

Configuracoes CarregarConfiguracao(PasswordScope senha) {
    const IniFile ini(CreateIniFile());
    const auto text = [&ini](const QString &section, const QString &key) {
        return ini.readString(section, key, PageDefault(section, key));
    };
    const auto integer = [&ini](const QString &section, const QString &key) {
        return ini.readInteger(section, key, PageDefault(section, key).toInt());
    };
    Configuracoes c;
    c.UserName = text(kIBDB, QStringLiteral("UserName"));
    c.ConexaoRemota = integer(kIBDB, QStringLiteral("ConexaoRemota"));
    if (senha == PasswordScope::Always || c.ConexaoRemota == 1) c.Password = StoredPassword(SecretStore());
    c.QvFcIbServerName = text(kIBDB, QStringLiteral("QvFcIbServerName"));
    c.QvFcIbDBPath = text(kIBDB, databasePathKey());
    c.Prox_NF_Hom = text(kNFe, QStringLiteral("Prox_NF_Hom"));
    c.UFDestino = text(kNFe, QStringLiteral("UFDestino"));
    c.ModoTransmissao = integer(kNFe, QStringLiteral("ModoTransmissao"));
    c.AmbieteDestino = integer(kNFe, QStringLiteral("AmbieteDestino"));
    c.VersaoXML = text(kNFe, QStringLiteral("VersaoXML"));
    c.RetornoDetalhado = integer(kNFe, QStringLiteral("RetornoDetalhado")) != 0;
    c.CPFCNPJ_Autorizacao = text(kNFe, QStringLiteral("CPFCNPJ_Autorizacao"));
    c.PastaNFe = text(kNFe, QStringLiteral("PastaNFe"));
    c.Complementares = text(kNFe, QStringLiteral("Complementares"));
    c.Fisco = text(kNFe, QStringLiteral("Fisco"));
    c.VersaoXMLEvento = text(kEventoNFe, QStringLiteral("VersaoXMLEvento"));
    c.xServico = text(kInutilizacaoNFe, QStringLiteral("xServico"));
    c.VersaoXMLInut = text(kEventoNFe, QStringLiteral("VersaoXMLInut"));
    c.CodigoEventoCanc = text(kEventoCanc, QStringLiteral("CodigoEvento"));
    c.DescricaoEventoCanc = text(kEventoCanc, QStringLiteral("DescricaoEvento"));
    c.CodigoEventoCCe = text(kEventoCCe, QStringLiteral("CodigoEvento"));
    c.DescricaoEventoCCe = text(kEventoCCe, QStringLiteral("DescricaoEvento"));
    for (std::size_t i = 0; i < c.CondUsoCCe.size(); ++i) {
        c.CondUsoCCe[i] = text(kEventoCCe, QStringLiteral("CondUsoCCe_%1").arg(i + 1));
    }
    c.AtualizacaoAuto = text(kAtualizacao, QStringLiteral("AtualizacaoAuto")) == QLatin1String("1");
    return c;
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

    // A value is written only when it differs from the stored one. A missing key is compared with
    // the default the page showed for it, so that a change to it is not lost.
    const auto saveText = [&ini](const QString &section, const QString &key, const QString &value) {
        const QString stored = IniFile::storedForm(value);
        if (ini.readString(section, key, PageDefault(section, key)) != stored) ini.writeString(section, key, stored);
    };
    const auto saveInteger = [&ini](const QString &section, const QString &key, int value) {
        if (ini.readInteger(section, key, PageDefault(section, key).toInt()) != value) {
            ini.writeInteger(section, key, value);
        }
    };

    saveInteger(kIBDB, QStringLiteral("ConexaoRemota"), valores.ConexaoRemota);
    // A local connection has no server: the name is cleared.
    if (valores.ConexaoRemota == 1) {
        saveText(kIBDB, QStringLiteral("QvFcIbServerName"), valores.QvFcIbServerName);
    } else {
        ini.writeString(kIBDB, QStringLiteral("QvFcIbServerName"), QStringLiteral(" "));
    }
    if (ini.readString(kIBDB, databasePathKey(), QStringLiteral("teste")) != valores.QvFcIbDBPath) {
        ini.writeString(kIBDB, QStringLiteral("QvFcIbDBDir"), FolderOf(valores.QvFcIbDBPath));
        ini.writeString(kIBDB, databasePathKey(), valores.QvFcIbDBPath);
    }
    saveText(kIBDB, QStringLiteral("UserName"), valores.UserName);
    if (senha == PasswordScope::Always || valores.ConexaoRemota == 1) {
        SecretStore store;
        if (StoredPassword(store) != valores.Password) store.write(databasePasswordKey(), valores.Password);
    }
    saveText(kNFe, QStringLiteral("Prox_NF_Hom"), valores.Prox_NF_Hom);
    saveText(kNFe, QStringLiteral("UFDestino"), valores.UFDestino);
    saveInteger(kNFe, QStringLiteral("ModoTransmissao"), valores.ModoTransmissao);
    saveInteger(kNFe, QStringLiteral("AmbieteDestino"), valores.AmbieteDestino);
    saveText(kNFe, QStringLiteral("VersaoXML"), valores.VersaoXML);
    if (ini.readBool(kNFe, QStringLiteral("RetornoDetalhado"), false) != valores.RetornoDetalhado) {
        ini.writeBool(kNFe, QStringLiteral("RetornoDetalhado"), valores.RetornoDetalhado);
    }
    saveText(kNFe, QStringLiteral("CPFCNPJ_Autorizacao"), valores.CPFCNPJ_Autorizacao);
    saveText(kNFe, QStringLiteral("PastaNFe"), valores.PastaNFe);
    saveText(kNFe, QStringLiteral("Complementares"), valores.Complementares);
    saveText(kNFe, QStringLiteral("Fisco"), valores.Fisco);
    saveText(kEventoNFe, QStringLiteral("VersaoXMLEvento"), valores.VersaoXMLEvento);
    saveText(kInutilizacaoNFe, QStringLiteral("xServico"), valores.xServico);
    saveText(kEventoNFe, QStringLiteral("VersaoXMLInut"), valores.VersaoXMLInut);
    saveText(kEventoCanc, QStringLiteral("CodigoEvento"), valores.CodigoEventoCanc);
    saveText(kEventoCanc, QStringLiteral("DescricaoEvento"), valores.DescricaoEventoCanc);
    saveText(kEventoCCe, QStringLiteral("CodigoEvento"), valores.CodigoEventoCCe);
    saveText(kEventoCCe, QStringLiteral("DescricaoEvento"), valores.DescricaoEventoCCe);
    for (std::size_t i = 0; i < valores.CondUsoCCe.size(); ++i) {
        saveText(kEventoCCe, QStringLiteral("CondUsoCCe_%1").arg(i + 1), valores.CondUsoCCe[i]);
    }
    ini.writeString(kAtualizacao, QStringLiteral("AtualizacaoAuto"),
                    valores.AtualizacaoAuto ? QStringLiteral("1") : QStringLiteral("0"));

    if (ini.isModified() && !ini.save()) {
        qWarning().noquote() << "Settings not saved:" << ini.errorString();
        return SaveOutcome::Failed;
    }
    return SaveOutcome::Saved;
}

Notice FalhaAoSalvarConfiguracao() {
    return {QStringLiteral("Erro ao gravar as configurações no arquivo: \n") + AppFolder::configFilePath(),
            UserQuestions::Icon::Error};
}
