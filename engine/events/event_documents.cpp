#include "engine/events/event_documents.h"

#include "common/atomic_file.h"
#include "engine/events/authority_texts.h"
#include "engine/generation/linha_geracao.h"
#include "engine/issuing/issuing_steps.h"
#include "engine/issuing/parada.h"
#include "engine/issuing/road_files.h"
#include "engine/text_helpers.h"
#include "messages/CCe_v100.h"
#include "messages/eventoCancNFe_v100.h"
#include "nfe_model/nfe_namespaces.h"
#include "transport/service_calls.h"

#include <QDebug>
#include <QFileInfo>

#include <exception>

namespace {

// The values of infEvento that both events share, set in schema order.
template <typename InfEvento>
void PreencherInfEvento(InfEvento &inf, const Pedido &pedido, const QString &codigoEvento, const QString &versao,
                        int sequencia, const QDateTime &agora, const QTimeZone &fuso) {
    inf.Set_Id(IdEvento(codigoEvento, pedido.CHAVE_NFE.trimmed(), sequencia));
    inf.Set_cOrgao(pedido.COD_UF_EMITENTE ? QString::number(*pedido.COD_UF_EMITENTE) : QString());
    inf.Set_tpAmb(pedido.TP_AMB ? QString::number(*pedido.TP_AMB) : QString());
    inf.Set_CNPJ(DocumentoLimpo(pedido.CNPJ_EMITENTE));
    inf.Set_chNFe(pedido.CHAVE_NFE.trimmed());
    inf.Set_dhEvento(TextoDataHora(agora, fuso));
    inf.Set_tpEvento(codigoEvento);
    inf.Set_nSeqEvento(QString::number(sequencia));
    inf.Set_verEvento(versao);
}

QString Salvar(const QByteArray &documento, const QString &pasta, const QString &nome, const QString &falha) {
    const QString erro = reasonOf<FileError>([&] { writeFileAtomically(Unir(pasta, nome), documento); });
    if (!erro.isEmpty()) {
        qWarning().noquote() << "Event document not written:" << erro;
        PararComMensagem(dateTimeText(QDateTime::currentDateTime()) + falha);
    }
    return nome;
}

QString GerarLote(int numeroLote, const QString &versao, const QString &pastaAssinada, const QString &pastaLote,
                  const QString &nomeEvento, const QString &nomeLote) {
    const QString erro = reasonOf<QvNFeError>([&] {
        writeFileAtomically(
            Unir(pastaLote, nomeLote),
            MontarLoteEvento(lerArquivo(Unir(pastaAssinada, QFileInfo(nomeEvento).fileName())), numeroLote, versao));
    });
    if (!erro.isEmpty()) {
        qWarning().noquote() << "Event batch not written:" << erro;
        PararComMensagem(QStringLiteral("Erro na geração do lote da evento!"));
    }
    return nomeLote;
}

}  // namespace

QString IdEvento(const QString &codigoEvento, const QString &chave, int sequencia) {
    return QStringLiteral("ID") + codigoEvento + chave + CompletarZerosEsquerda(QString::number(sequencia), 2);
}

QString NomeCartaCorrecao(const QString &numNF, const QDate &dia, int sequencia) {
    return QStringLiteral("CCe_NF_") + numNF + QLatin1Char('_') + Dia(dia) + QLatin1Char('_') +
           QString::number(sequencia) + QStringLiteral(".xml");
}

QString NomeCancelamento(const QString &numNF, const QDate &dia) {
    return QStringLiteral("Cancelamento_NF_") + numNF + QLatin1Char('_') + Dia(dia) + QStringLiteral("_1.xml");
}

QString NomeLoteCartaCorrecao(int numeroLote, const QString &numNF, const QDate &dia) {
    return QStringLiteral("CCeLote_%1_NF_").arg(numeroLote) + numNF + QLatin1Char('_') + Dia(dia) +
           QStringLiteral(".xml");
}

QString NomeLoteCancelamento(int numeroLote, const QString &numNF, const QDate &dia) {
    return QStringLiteral("CancelamentoLote_%1_NF_").arg(numeroLote) + numNF + QLatin1Char('_') + Dia(dia) +
           QStringLiteral(".xml");
}

QString NomeRetornoEvento(const QString &numNF, const QDate &dia) {
    return QStringLiteral("CCe_NF_") + numNF + QLatin1Char('_') + Dia(dia) + QStringLiteral("_.xml");
}

QString GerarCartaCorrecao(const Pedido &pedido, const QString &codigoEvento, const QString &versao,
                           const QString &descricao, const QString &correcao, const QString &condUso1,
                           const QString &condUso2, const QString &condUso3, const QString &condUso4,
                           const QString &condUso5, const QString &pasta, const QString &numNF, const QDateTime &agora,
                           const QTimeZone &fuso, const QString &nome) {
    const int sequencia = pedido.NSEQEVENTO.value_or(0) + 1;
    auto evento = CCe_v100::NewEventoCCe();
    evento->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    evento->Set_versao(versao);
    auto inf = evento->Get_infEvento();
    PreencherInfEvento(*inf, pedido, codigoEvento, versao, sequencia, agora, fuso);
    auto det = inf->Get_detEvento();
    det->Set_versao(versao);
    det->Set_descEvento(descricao);
    det->Set_xCorrecao(correcao);
    det->Set_xCondUso(QStringList{condUso1, condUso2, condUso3, condUso4, condUso5}.join(QLatin1Char(' ')));
    return Salvar(evento->OwnerDocument()->SaveToXML(), pasta,
                  nome.isEmpty() ? NomeCartaCorrecao(numNF, agora.date(), sequencia) : nome,
                  QStringLiteral(" - Erro ao Salvar Carta de Correção!"));
}

QString GerarCancelamento(const Pedido &pedido, const QString &codigoEvento, const QString &versao,
                          const QString &descricao, const QString &protocolo, const QString &justificativa,
                          const QString &pasta, const QString &numNF, const QDateTime &agora, const QTimeZone &fuso,
                          const QString &nome) {
    auto evento = eventoCancNFe_v100::NewEventoCancNFe();
    evento->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    evento->Set_versao(versao);
    auto inf = evento->Get_infEvento();
    PreencherInfEvento(*inf, pedido, codigoEvento, versao, 1, agora, fuso);
    auto det = inf->Get_detEvento();
    det->Set_versao(versao);
    det->Set_descEvento(descricao);
    det->Set_nProt(protocolo);
    det->Set_xJust(justificativa);
    return Salvar(evento->OwnerDocument()->SaveToXML(), pasta,
                  nome.isEmpty() ? NomeCancelamento(numNF, agora.date()) : nome,
                  QStringLiteral(" - Erro ao Salvar Cancelamento!"));
}

QByteArray MontarLoteEvento(const QByteArray &eventoAssinado, int numeroLote, const QString &versao) {
    const auto falha = [](const QString &motivo) -> QByteArray { throw Parada{motivo}; };
    if (numeroLote <= 0 || IdLote(numeroLote).size() > 15) return falha(QStringLiteral("Número de lote inválido."));
    const qsizetype inicio = eventoAssinado.indexOf("<evento");
    if (inicio < 0) return falha(QStringLiteral("O arquivo assinado não contém um evento."));
    QByteArray evento = eventoAssinado.mid(inicio);
    while (!evento.isEmpty() && (evento.endsWith('\n') || evento.endsWith('\r') || evento.endsWith(' ')))
        evento.chop(1);
    if (!evento.endsWith("</evento>") || !evento.contains("<Signature"))
        return falha(QStringLiteral("O evento do arquivo não está assinado."));
    return "<envEvento versao=\"" + versao.toUtf8() + "\" xmlns=\"" + QByteArray(NFE_NAMESPACE) + "\"><idLote>" +
           IdLote(numeroLote).toUtf8() + "</idLote>" + evento + "</envEvento>";
}

QString GerarLoteCartaCorrecao(int numeroLote, const QString &versao, const QString &pastaAssinada,
                               const QString &pastaLote, const QString &nomeEvento, const QString &numNF,
                               const QDate &dia) {
    return GerarLote(numeroLote, versao, pastaAssinada, pastaLote, nomeEvento,
                     NomeLoteCartaCorrecao(numeroLote, numNF, dia));
}

QString GerarLoteCancelamento(int numeroLote, const QString &versao, const QString &pastaAssinada,
                              const QString &pastaLote, const QString &nomeEvento, const QString &numNF,
                              const QDate &dia) {
    return GerarLote(numeroLote, versao, pastaAssinada, pastaLote, nomeEvento,
                     NomeLoteCancelamento(numeroLote, numNF, dia));
}

QString TransmitirEvento(const QString &nomeLote, const QString &pastaLote, const QString &pastaResposta,
                         const QString &versao, int cUF, int tpAmb, int modoTransmissao, bool retornoDetalhado,
                         const QString &numNF, const QDate &dia, const QString &nomeResposta, bool *naoEnviado,
                         Leiaute leiaute) {
    const QString nome = nomeResposta.isEmpty() ? NomeRetornoEvento(numNF, dia) : nomeResposta;
    return EnviarArquivo(
        Unir(pastaLote, nomeLote), nome,
        [&](const QString &entrada, FalhaWs *falha) {
            return WsRecepcaoEventoArquivo(entrada, Unir(pastaResposta, nome), cUF, tpAmb, versao, modoTransmissao,
                                           retornoDetalhado, false, falha, leiaute);
        },
        naoEnviado);
}
