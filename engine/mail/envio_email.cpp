#include "engine/mail/envio_email.h"

#include "common/app_folder.h"
#include "common/ini_file.h"
#include "common/secret_store.h"
#include "common/user_questions.h"
#include "engine/configuration.h"
#include "engine/database/pedido_records.h"
#include "engine/issuing/proc_nfe.h"
#include "engine/issuing/road_files.h"
#include "engine/mail/email_settings.h"
#include "engine/mail/smtp_client.h"
#include "transport/transport_error.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <optional>

namespace {

enum class Envio { NFe, RelatorioErro, RelatorioErroTransmissao };

struct Configuracao {
    MailAccount conta;  // without the password
    QString suporte;
};

ResultadoEmail Recusar(const QString &motivo, QList<Notice> antes = {}) {
    antes.append({QStringLiteral("O e-mail não foi enviado.\n") + motivo, UserQuestions::Icon::Warning});
    return {false, motivo, antes};
}

std::optional<Configuracao> LerConfiguracao(QString &motivo) {
    const IniFile ini(AppFolder::configFilePath());
    const auto texto = [&ini](const IniKey &key) { return readSetting(ini, key).trimmed(); };
    Configuracao c;
    c.conta.server = texto(kEmailServidor);
    c.conta.port = readSettingInteger(ini, kEmailPorta);
    c.conta.user = texto(kEmailUsuario);
    c.conta.sender = texto(kEmailRemetente);
    c.suporte = texto(kEmailSuporte);
    const QString secao = QStringLiteral(" (seção [Email] do arquivo de configuração)");
    if (c.conta.server.isEmpty() || QUrl::toAce(c.conta.server).isEmpty() ||
        c.conta.server.contains(QRegularExpression(QStringLiteral("[/@:\\s]")))) {
        motivo = QStringLiteral("O servidor de e-mail não está configurado ou não é válido") + secao + u'.';
    } else if (c.conta.port < 1 || c.conta.port > 65535) {
        motivo = QStringLiteral("A porta do servidor de e-mail não é válida") + secao + u'.';
    } else if (c.conta.user.isEmpty()) {
        motivo = QStringLiteral("O usuário da conta de e-mail não está configurado") + secao + u'.';
    } else if (!isPlainAddress(c.conta.sender)) {
        motivo = QStringLiteral("O endereço do remetente não está configurado ou não é válido") + secao + u'.';
    } else {
        return c;
    }
    return std::nullopt;
}

// The account's password: the keyring's, else asked of the user and kept (in the keyring, or for
// this run where none answers).
std::optional<QString> SenhaDaConta(const QString &usuario) {
    SecretStore store;
    const SecretStore::Lookup guardada = store.read(emailPasswordKey());
    if (guardada.status == SecretStore::Status::Found) return guardada.value;
    const std::optional<QString> senha =
        UserQuestions::current().askPassword(QStringLiteral("Informe a senha do e-mail %1:").arg(usuario));
    if (senha) store.write(emailPasswordKey(), *senha);
    return senha;
}

// Reads the file of a column whole; the reason when the column is empty or the file cannot be read.
bool Anexar(const QString &pastaArquivos, const QString &relativo, const QString &descricao,
            QList<MailAttachment> &anexos, QString &motivo) {
    if (relativo.trimmed().isEmpty()) {
        motivo = QStringLiteral("O pedido não tem %1.").arg(descricao);
        return false;
    }
    const QString caminho = caminhoArmazenado(pastaArquivos, relativo.trimmed());
    QFile arquivo(caminho);
    if (!QFileInfo(caminho).isFile() || !arquivo.open(QIODevice::ReadOnly)) {
        motivo = QStringLiteral("O arquivo %1 (%2) não foi encontrado ou não pôde ser lido.").arg(descricao, caminho);
        return false;
    }
    anexos.append({QFileInfo(caminho).fileName(), arquivo.readAll()});
    if (arquivo.error() != QFileDevice::NoError) {
        motivo = QStringLiteral("O arquivo %1 (%2) não pôde ser lido.").arg(descricao, caminho);
        return false;
    }
    return true;
}

QStringList Rodape(const Pedido &p, const QString &versao) {
    return {QStringLiteral("Emitente:") + p.NOME_EMITENTE.trimmed(),
            QStringLiteral("CNPJ:") + p.CNPJ_EMITENTE.trimmed(),
            QStringLiteral("Telefone:") + p.FONE_EMITENTE.trimmed(),
            QStringLiteral("E-Mail:") + p.EMAIL_EMITENTE.trimmed(), QStringLiteral("Versão do aplicativo:") + versao};
}

ResultadoEmail Enviar(Envio envio, TDM1 &dm, int codPedidos, const AmbienteEmail &ambiente) {
    QString motivo;
    const std::optional<Configuracao> configuracao = LerConfiguracao(motivo);
    if (!configuracao) return Recusar(motivo);

    // The export is written anew, so the one attached is the current one; without it nothing goes.
    QString exportacao;
    if (envio == Envio::NFe) {
        const ResultadoProcNFe proc = GerarProcNFe(dm, codPedidos);
        if (proc.arquivo.isEmpty()) {
            return Recusar(QStringLiteral("O arquivo XML da nota (nfeProc) não pôde ser gerado: ") + proc.error,
                           {proc.aviso()});
        }
        exportacao = proc.arquivo;
    }

    // The row as stored now: files written since the window loaded it are there.
    Pedido pedido;
    QString pastaArquivos;
    try {
        CarregarPedido(dm, codPedidos, pedido, pastaArquivos);
    } catch (const DatabaseError &e) {
        return Recusar(QStringLiteral("O pedido não pôde ser lido: ") + e.message());
    }
    if (pastaArquivos.trimmed().isEmpty()) {
        return Recusar(QStringLiteral("A pasta de arquivos do emitente %1 não foi encontrada.")
                           .arg(pedido.CNPJ_EMITENTE.trimmed()));
    }

    MailMessage mensagem;
    mensagem.senderName = pedido.NOME_EMITENTE.trimmed();
    if (envio == Envio::NFe) {
        const QString erroEndereco =
            reasonOf<MailError>([&] { mensagem.recipients = parseAddressList(pedido.EMAIL_DESTINATARIO); });
        if (!erroEndereco.isEmpty()) return Recusar(QStringLiteral("Destinatário: ") + erroEndereco);
        mensagem.subject = QStringLiteral("Emissão NFe");
        mensagem.bodyLines = QStringList{
            QStringLiteral("Sr.(a) Contribuinte,"),
            QString(),
            QStringLiteral("Em anexo segue o arquivo XML da Nota Fiscal Eletronica, recomenda-se o armazenamento."),
            QStringLiteral(
                "Acompanhando a NF-e, tambem em anexo esta o arquivo PDF do DANFE gerado no momento da emissao."),
            QString(),
            QStringLiteral("Este e-mail foi enviado automaticamente pelo sistema. Favor nao responder."),
            QString()};
        if (!Anexar(pastaArquivos, pedido.PDF_PATH, QStringLiteral("PDF do DANFE (imprima o DANFE antes do envio)"),
                    mensagem.attachments, motivo))
            return Recusar(motivo);
        QFile proc(exportacao);
        if (!proc.open(QIODevice::ReadOnly)) {
            return Recusar(QStringLiteral("O arquivo XML da nota (%1) não pôde ser lido.").arg(exportacao));
        }
        mensagem.attachments.append({QFileInfo(exportacao).fileName(), proc.readAll()});
    } else {
        const QString erroEndereco =
            reasonOf<MailError>([&] { mensagem.recipients = parseAddressList(configuracao->suporte); });
        if (!erroEndereco.isEmpty()) {
            return Recusar(QStringLiteral("E-mail de suporte ([Email] EmailSuporte): ") + erroEndereco);
        }
        mensagem.subject = QStringLiteral("Relatorio de erro NFe:") + pedido.NOME_EMITENTE.trimmed();
        mensagem.bodyLines =
            QStringList{QStringLiteral("Segue o relatorio de erro."), QString(),
                        QStringLiteral("Data:") + ambiente.Relogio().toString(QStringLiteral("ddMMyyyy"))};
        const bool transmissao = envio == Envio::RelatorioErroTransmissao;
        if (!Anexar(pastaArquivos, pedido.XML, QStringLiteral("XML gerado"), mensagem.attachments, motivo) ||
            !Anexar(pastaArquivos, pedido.XML_ASSINATURA, QStringLiteral("XML assinado"), mensagem.attachments,
                    motivo) ||
            !Anexar(pastaArquivos, transmissao ? pedido.XML_TRANSMISSAO : pedido.PATH,
                    transmissao ? QStringLiteral("retorno da transmissão") : QStringLiteral("retorno da consulta"),
                    mensagem.attachments, motivo))
            return Recusar(motivo);
    }
    mensagem.bodyLines += Rodape(pedido, ambiente.VersaoAplicativo);

    MailAccount conta = configuracao->conta;
    const std::optional<QString> senha = SenhaDaConta(conta.user);
    if (!senha) return Recusar(QStringLiteral("A senha da conta de e-mail não foi informada."));
    conta.password = *senha;

    const auto semConexao = [](const QString &razao) {
        return ResultadoEmail{false, razao, {{QStringLiteral("Sem Conexão.\n") + razao, UserQuestions::Icon::Error}}};
    };
    try {
        sendMail(conta, mensagem, ambiente.Relogio);
    } catch (const MailError &e) {
        // A refused password is forgotten, so the next sending asks for it again.
        if (e.loginDenied()) SecretStore().remove(emailPasswordKey());
        return semConexao(e.message());
    } catch (const TransportError &e) {
        return semConexao(e.message());
    }
    return {true,
            {},
            {{envio == Envio::NFe ? QStringLiteral("Email Enviado Com Sucesso.")
                                  : QStringLiteral("Email enviado com sucesso!")}}};
}

}  // namespace

ResultadoEmail EnviarEmailNFe(TDM1 &dm, int codPedidos, const AmbienteEmail &ambiente) {
    return Enviar(Envio::NFe, dm, codPedidos, ambiente);
}

ResultadoEmail EnviarRelatorioErro(TDM1 &dm, int codPedidos, const AmbienteEmail &ambiente) {
    return Enviar(Envio::RelatorioErro, dm, codPedidos, ambiente);
}

ResultadoEmail EnviarRelatorioErroTransmissao(TDM1 &dm, int codPedidos, const AmbienteEmail &ambiente) {
    return Enviar(Envio::RelatorioErroTransmissao, dm, codPedidos, ambiente);
}
