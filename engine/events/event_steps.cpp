#include "engine/events/event_steps.h"

#include "common/atomic_file.h"
#include "engine/configuration.h"
#include "engine/database/emitente_records.h"
#include "engine/database/pedido_records.h"
#include "engine/database/sql_statement.h"
#include "engine/events/authority_texts.h"
#include "engine/events/event_documents.h"
#include "engine/issuing/issuing_steps.h"
#include "engine/issuing/parada.h"
#include "engine/issuing/road_files.h"
#include "engine/issuing/road_order.h"
#include "engine/orders/order_rules.h"
#include "engine/text_helpers.h"
#include "messages/retEnvEvento_v100.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

#include <exception>
#include <optional>

namespace {

QString EstagioAssinar() { return QStringLiteral("1. Assinar"); }
QString EstagioAssinadas() { return QStringLiteral("2. Assinadas_ATransmitir"); }
QString EstagioLote() { return QStringLiteral("3. Lote_Transmitido"); }
QString EstagioRetorno() { return QStringLiteral("4. Retorno"); }

// The conditions of use of the correction letter as the standard fixes them: the schema takes
// either text and no other.
bool CondUsoPadrao(const QString &texto) {
    static const QStringList padroes = {
        QStringLiteral(
            "A Carta de Correção é disciplinada pelo § 1º-A do art. 7º do Convênio S/N, de 15 de dezembro de 1970 e "
            "pode ser utilizada para regularização de erro ocorrido na emissão de documento fiscal, desde que o erro "
            "não esteja relacionado com: I - as variáveis que determinam o valor do imposto tais como: base de "
            "cálculo, alíquota, diferença de preço, quantidade, valor da operação ou da prestação; II - a correção "
            "de dados cadastrais que implique mudança do remetente ou do destinatário; III - a data de emissão ou "
            "de saída."),
        QStringLiteral(
            "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de "
            "1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que "
            "o erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base "
            "de calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a "
            "correcao de dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de "
            "emissao ou de saida."),
    };
    return padroes.contains(texto);
}

struct TipoEvento {
    bool carta = false;
    QString pasta;  // the event folder of the month
    QString prefixoLote;
    QString erroGerar, erroAssinar, erroLote, erroTransmitir;
    QString legendaRejeicao, legendaSucesso;
};

const TipoEvento &TipoCarta() {
    static const TipoEvento tipo{
        true,
        QStringLiteral("CartaCorrecao"),
        QStringLiteral("CCeLote_"),
        QStringLiteral("Erro ao Gerar Carta de Correção...\nVerifique e tente novamente..."),
        QStringLiteral("Erro ao Assinar Carta de Correção...\nVerifique e tente novamente..."),
        QStringLiteral("Erro ao Gerar Lote Carta de Correção...\nVerifique e tente novamente..."),
        QStringLiteral("Erro Transmitir Carta de Correção...\nVerifique e tente novamente..."),
        QStringLiteral("Rejeição:"),
        QStringLiteral("Evento Processado")};
    return tipo;
}

const TipoEvento &TipoCancelamento() {
    static const TipoEvento tipo{
        false,
        QStringLiteral("Cancelamento"),
        QStringLiteral("CancelamentoLote_"),
        QStringLiteral("Erro ao Gerar Cancelamento...\nVerifique e tente novamente..."),
        QStringLiteral("Erro ao Assinar Cancelamento...\nVerifique e tente novamente..."),
        QStringLiteral("Erro ao Gerar Lote de Cancelamento...\nVerifique e tente novamente..."),
        QStringLiteral("Erro Transmitir Cancelamento...\nVerifique e tente novamente..."),
        QStringLiteral("Evento rejeitado!"),
        QStringLiteral("Evento Processado!")};
    return tipo;
}

// The authority's answer to one batch, and the result of this very event in it.
struct RetornoEvento {
    QString cStat, xMotivo, dhRegEvento, nProt;
};
struct RetornoLote {
    QString cStat, xMotivo, idLote;
    std::optional<RetornoEvento> evento;  // the retEvento of this key, type and sequence
};

std::optional<RetornoLote> LerRetornoLote(const QString &caminho, const QString &chave, const QString &tpEvento,
                                          int sequencia) {
    QByteArray conteudo;
    if (!ranThrough<FileError>([&] { conteudo = lerArquivo(caminho); })) return std::nullopt;
    const QByteArray elemento = answerElement(conteudo, QStringLiteral("retEnvEvento"));
    if (elemento.isEmpty()) return std::nullopt;
    try {
        const auto ret = retEnvEvento_v100::LoadRetEnvEventoData(elemento);
        RetornoLote lote{ret->Get_cStat().trimmed(), ret->Get_xMotivo().trimmed(), ret->Get_idLote().trimmed(), {}};
        const auto lista = ret->Get_retEvento();
        for (int i = 0; i < lista->Count() && !lote.evento; ++i) {
            const auto inf = lista->Get_Item(i)->Get_infEvento();
            if (inf->Get_chNFe().trimmed() != chave || inf->Get_tpEvento().trimmed() != tpEvento ||
                NumeroInteiro(inf->Get_nSeqEvento().trimmed()) != sequencia)
                continue;
            lote.evento = RetornoEvento{inf->Get_cStat().trimmed(), inf->Get_xMotivo().trimmed(),
                                        inf->Get_dhRegEvento().trimmed(), inf->Get_nProt().trimmed()};
        }
        return lote;
    } catch (const std::exception &e) {
        qWarning().noquote() << "Event answer not read:" << caminho << e.what();
        return std::nullopt;
    }
}

// The evento of a batch file as it was sent, and the texts of its leaves.
struct EventoEnviado {
    QByteArray evento;
    QMap<QString, QString> textos;
};

std::optional<EventoEnviado> LerEventoDoLote(const QString &caminho) {
    QByteArray lote;
    if (!ranThrough<FileError>([&] { lote = lerArquivo(caminho); })) return std::nullopt;
    const qsizetype inicio = lote.indexOf("<evento");
    const qsizetype fim = lote.lastIndexOf("</evento>");
    if (inicio < 0 || fim < inicio) return std::nullopt;
    EventoEnviado enviado{lote.mid(inicio, fim + 9 - inicio), {}};
    QXmlStreamReader leitor(enviado.evento);
    QString nome;
    while (!leitor.atEnd()) {
        const auto token = leitor.readNext();
        if (token == QXmlStreamReader::StartElement) nome = leitor.name().toString();
        if (token == QXmlStreamReader::Characters && !nome.isEmpty() && !enviado.textos.contains(nome))
            enviado.textos.insert(nome, leitor.text().toString());
        if (token == QXmlStreamReader::EndElement) nome.clear();
    }
    return enviado;
}

// The batch number in a batch file's name ("CCeLote_<n>_NF_...").
std::optional<int> NumeroDoLote(const QString &nome, const QString &prefixo) {
    return nome.startsWith(prefixo) ? NumeroInteiro(nome.mid(prefixo.size()).section(QLatin1Char('_'), 0, 0))
                                    : std::nullopt;
}

// The signed document of the folder `assinadas` that a batch copied, by its evento; empty when none.
QString DocumentoDoLote(const QDir &assinadas, const EventoEnviado &enviado) {
    for (const QString &documento : assinadas.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
        QByteArray conteudo;
        if (!ranThrough<FileError>([&] { conteudo = lerArquivo(assinadas.filePath(documento)); })) continue;
        const qsizetype inicio = conteudo.indexOf("<evento");
        if (inicio >= 0 && conteudo.mid(inicio).trimmed() == enviado.evento) return documento;
    }
    return {};
}

// An earlier batch of this event, as it was sent.
struct LoteEnviado {
    QString mes;
    int numero = 0;
    EventoEnviado enviado;
};

struct Registro {
    QString assinatura;  // stored path of the signed document; empty when not known
    QString resposta;    // stored path of the answer
    QString descricao, versao, texto, condUso;
    RetornoEvento retorno;  // without nProt: registered, its protocol not at hand
};

class Evento {
public:
    Evento(TDM1 &dm, int codPedidos, const QString &texto, const AmbienteEvento &ambiente, const TipoEvento &tipo)
        : dm_(dm), cod_(codPedidos), digitado_(texto), ambiente_(ambiente), tipo_(tipo) {}

    ResultadoEvento executar();

private:
    void preparar();
    bool recuperar();
    void transmitir();
    void registrar(const Registro &registro);
    void registrarSemProtocolo(const QString &mes, const QString &documento, const QString &nomeLote,
                               const QString &nomeResposta, const RetornoEvento &retorno);
    std::optional<LoteEnviado> loteSemResposta(const QString &mes, const QString &nomeLote) const;
    void alcancado(const QString &ponto) const {
        if (ambiente_.Observador) ambiente_.Observador->reached(ponto + QLatin1Char(':') + tipo_.pasta);
    }
    void rejeitar(const QString &legenda, const QStringList &linhas, const QString &erro);

    QString pasta(const QString &mes, const QString &estagio) const {
        return caminhoArmazenado(pastaArquivos_, mes + QLatin1Char('/') + tipo_.pasta + QLatin1Char('/') + estagio);
    }
    QString criar(const QString &mes, const QString &estagio) const {
        const QString p = pasta(mes, estagio);
        if (!QDir().mkpath(p)) throw Parada{QStringLiteral("Pasta não criada: ") + p};
        return p;
    }
    QString relativo(const QString &mes, const QString &estagio, const QString &nome) const {
        return mes + QLatin1Char('\\') + tipo_.pasta + QLatin1Char('\\') + estagio + QLatin1Char('\\') + nome;
    }

    TDM1 &dm_;
    int cod_;
    QString digitado_;
    AmbienteEvento ambiente_;
    const TipoEvento &tipo_;
    Pedido pedido_;
    QString pastaArquivos_;
    QString codigo_, descricao_, versao_, texto_, condUso_;
    QStringList linhasCondUso_;
    int sequencia_ = 1;
    int modo_ = 0;
    bool detalhado_ = false;
    ResultadoEvento resultado_;
};

void Evento::preparar() {
    pedido_ = OuPara<DatabaseError>([&] { return lerPedidoEmissao(dm_, cod_); });
    SituacaoPedido situacao = situacaoDoPedido(pedido_);
    // An invoice without its key was never authorised, whatever its row says.
    if (pedido_.CHAVE_NFE.isEmpty()) situacao.STATUS = 0;
    // Only an authorised invoice takes events; a cancelled one takes none.
    const QString recusa = MotivoRecusa(situacao, AcaoPedido::Cancelamento);
    if (!recusa.isEmpty()) throw Parada{recusa};
    Pedido cabecalho;
    try {
        CarregarPedido(dm_, cod_, cabecalho, pastaArquivos_);
    } catch (const DatabaseError &e) {
        throw Parada{e.message()};
    }
    if (pastaArquivos_.trimmed().isEmpty())
        throw Parada{
            QStringLiteral("O emitente desta nota não tem pasta de arquivos definida.\n"
                           "Informe a pasta no cadastro do emitente e tente novamente...")};

    const Configuracoes c = CarregarConfiguracao(PasswordScope::RemoteOnly);
    modo_ = c.ModoTransmissao;
    detalhado_ = c.RetornoDetalhado;
    versao_ = c.VersaoXMLEvento.trimmed().isEmpty() ? QStringLiteral("1.00") : c.VersaoXMLEvento.trimmed();
    texto_ = TextoLimpo(digitado_);
    if (tipo_.carta) {
        codigo_ = c.CodigoEventoCCe.trimmed();
        descricao_ = c.DescricaoEventoCCe.trimmed();
        const QString semCarta = MotivoRecusa(situacao, AcaoPedido::CartaCorrecao);
        if (!semCarta.isEmpty()) throw Parada{semCarta};
        sequencia_ = pedido_.NSEQEVENTO.value_or(0) + 1;
        if (texto_.size() < 15 || texto_.size() > 1000)
            throw Parada{QStringLiteral("A correção deve conter no mínimo 15 e no máximo 1000 caracteres.")};
        for (const QString &linha : c.CondUsoCCe) linhasCondUso_ << linha.trimmed();
        condUso_ = linhasCondUso_.join(QLatin1Char(' '));
        if (!CondUsoPadrao(condUso_))
            throw Parada{
                QStringLiteral("As condições de uso da Carta de Correção da configuração não conferem com o texto "
                               "fixado pela SEFAZ.\nVerifique a configuração e tente novamente...")};
    } else {
        codigo_ = c.CodigoEventoCanc.trimmed();
        descricao_ = c.DescricaoEventoCanc.trimmed();
        sequencia_ = 1;
        if (texto_.size() < 15 || texto_.size() > 255)
            throw Parada{QStringLiteral("A justificativa deve conter no mínimo 15 e no máximo 255 caracteres.")};
        if (pedido_.NUM_PROT.isEmpty())
            throw Parada{QStringLiteral("Esta nota não tem protocolo de autorização guardado.")};
    }
}

// A registering answer that reached the disk while its row did not (the program stopped between
// them): the authority holds the event, a new request would only get the duplicate.
bool Evento::recuperar() {
    for (const ArquivoDeRetorno &arquivo :
         ArquivosDeRetorno(pastaArquivos_, tipo_.pasta + QLatin1Char('/') + EstagioRetorno())) {
        const QString &mes = arquivo.mes;
        const QString &nome = arquivo.nome;
        const auto lote = LerRetornoLote(arquivo.caminho, pedido_.CHAVE_NFE, codigo_, sequencia_);
        if (!lote || lote->cStat != QStringLiteral("128") || !lote->evento ||
            lote->evento->cStat != QStringLiteral("135") || lote->evento->nProt.isEmpty())
            continue;
        BufferedQuery q;
        OuPara<DatabaseError>([&] {
            q.open(dm_,
                   QStringLiteral("select COD_EVENTO_NFE from EVENTO_NFE "
                                  "where NUM_PROT_RET_EVENTO = :NUM_PROT_RET_EVENTO"),
                   {{QStringLiteral("NUM_PROT_RET_EVENTO"), lote->evento->nProt}});
        });
        if (!q.isEmpty()) continue;

        // What was sent: the batch of the answer's idLote, and the signed document it copied.
        Registro registro{{}, relativo(mes, EstagioRetorno(), nome), descricao_, versao_, {}, {}, *lote->evento};
        const auto numero = NumeroInteiro(lote->idLote);
        const QDir lotes(pasta(mes, EstagioLote()));
        const QStringList nomesLote =
            numero ? lotes.entryList({tipo_.prefixoLote + QString::number(*numero) + QStringLiteral("_NF_*.xml")},
                                     QDir::Files, QDir::Name)
                   : QStringList();
        const auto enviado = nomesLote.isEmpty() ? std::nullopt : LerEventoDoLote(lotes.filePath(nomesLote[0]));
        if (enviado) {
            registro.descricao = enviado->textos.value(QStringLiteral("descEvento"), descricao_);
            registro.versao = enviado->textos.value(QStringLiteral("verEvento"), versao_);
            registro.texto = enviado->textos.value(tipo_.carta ? QStringLiteral("xCorrecao") : QStringLiteral("xJust"));
            registro.condUso = enviado->textos.value(QStringLiteral("xCondUso"));
            const QString documento = DocumentoDoLote(QDir(pasta(mes, EstagioAssinadas())), *enviado);
            if (!documento.isEmpty()) registro.assinatura = relativo(mes, EstagioAssinadas(), documento);
        }
        registrar(registro);
        return true;
    }
    return false;
}

void Evento::transmitir() {
    const QDateTime agora = ambiente_.Relogio();
    const QDate dia = agora.date();
    const QString mes = monthText(dia);
    const QString pastaAssinar = criar(mes, EstagioAssinar());
    const QString numNF = pedido_.NUM_NF;

    const QString documento =
        tipo_.carta ? GerarCartaCorrecao(pedido_, codigo_, versao_, descricao_, texto_, linhasCondUso_.value(0),
                                         linhasCondUso_.value(1), linhasCondUso_.value(2), linhasCondUso_.value(3),
                                         linhasCondUso_.value(4), pastaAssinar, numNF, agora, ambiente_.FusoHorario)
                    : GerarCancelamento(pedido_, codigo_, versao_, descricao_, pedido_.NUM_PROT, texto_, pastaAssinar,
                                        numNF, agora, ambiente_.FusoHorario);
    if (documento.isEmpty()) throw Parada{tipo_.erroGerar};

    const QString pastaAssinadas = criar(mes, EstagioAssinadas());
    if (AssinarDocumento(pastaAssinar, documento).isEmpty()) throw Parada{tipo_.erroAssinar};
    OuPara<FileError>(
        [&] { writeFileAtomically(Unir(pastaAssinadas, documento), lerArquivo(Unir(pastaAssinar, documento))); });

    // The counter moves in one statement that hands back the number, committed at once: a number
    // is never shared by two workstations and stays used whatever follows.
    const records::ColumnTable<Emitente> &emitentes = EmitenteColumns();
    const QString contadorLote = emitentes.name(&Emitente::COD_ENVLOTE_EVENTO);
    const StatementResult contador = OuPara<DatabaseError>([&] {
        return executeSql(dm_,
                          QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) + 1 WHERE %3 = :COD_EMITENTE RETURNING %2")
                              .arg(emitentes.table(), contadorLote, emitentes.keyColumn()),
                          {{QStringLiteral("COD_EMITENTE"), pedido_.COD_EMITENTE.value_or(0)}});
    });
    // Firebird answers an update that found no row with a row of NULLs.
    if (contador.returned.isEmpty() || contador.returned.value(0).isNull())
        throw Parada{
            QStringLiteral("Emitente %1 não encontrado: sem número de lote.").arg(pedido_.COD_EMITENTE.value_or(0))};
    const int numeroLote = contador.returned.value(0).toInt();

    const QString pastaLote = criar(mes, EstagioLote());
    const QString nomeLote =
        tipo_.carta ? GerarLoteCartaCorrecao(numeroLote, versao_, pastaAssinadas, pastaLote, documento, numNF, dia)
                    : GerarLoteCancelamento(numeroLote, versao_, pastaAssinadas, pastaLote, documento, numNF, dia);
    if (nomeLote.isEmpty()) throw Parada{tipo_.erroLote};

    const QString pastaRetorno = criar(mes, EstagioRetorno());
    const QString nomeResposta = OuPara<FileError, DatabaseError>([&] {
        return nomeLivre(dm_, cod_, pastaArquivos_, mes, tipo_.pasta + QLatin1Char('/') + EstagioRetorno(),
                         NomeRetornoEvento(numNF, dia), true);
    });
    if (TransmitirEvento(nomeLote, pastaLote, pastaRetorno, versao_, pedido_.COD_UF_EMITENTE.value_or(0),
                         pedido_.TP_AMB.value_or(0), modo_, detalhado_, numNF, dia, nomeResposta)
            .isEmpty())
        throw Parada{tipo_.erroTransmitir};
    alcancado(QStringLiteral("arquivo"));

    const auto lote = LerRetornoLote(Unir(pastaRetorno, nomeResposta), pedido_.CHAVE_NFE, codigo_, sequencia_);
    if (!lote) throw Parada{QStringLiteral("O retorno do evento não traz retEnvEvento: ") + nomeResposta};
    if (lote->cStat != QStringLiteral("128")) {
        const QString linha = lote->cStat + QStringLiteral(": ") + lote->xMotivo;
        rejeitar(tipo_.legendaRejeicao, {linha}, linha);
        return;
    }
    const QString comRejeicao = QStringLiteral("Evento Processado com Rejeição!");
    if (!lote->evento) {
        const QString linha = QStringLiteral("O retorno não traz o resultado deste evento.");
        rejeitar(comRejeicao, {linha}, linha);
        return;
    }
    const RetornoEvento &ret = *lote->evento;
    const QStringList linhas = {QStringLiteral("--  ") + ret.dhRegEvento + QStringLiteral("  --"),
                                QStringLiteral("Status: ") + ret.cStat, QStringLiteral("Motivo: ") + ret.xMotivo};
    if (RegistradoSemProtocolo(ret.cStat, tipo_.carta)) {
        registrarSemProtocolo(mes, documento, nomeLote, nomeResposta, ret);
        return;
    }
    if (ret.cStat != QStringLiteral("135") || ret.nProt.isEmpty()) {
        rejeitar(comRejeicao, linhas, ret.cStat + QStringLiteral(": ") + ret.xMotivo);
        return;
    }
    registrar({relativo(mes, EstagioAssinadas(), documento), relativo(mes, EstagioRetorno(), nomeResposta), descricao_,
               versao_, texto_, condUso_, ret});
}

// The authority holds this event already (its duplicate, or a cancellation of an invoice it has
// cancelled), registered by a request of this program whose answer never reached this disk: that
// earlier request, the latest batch of the event without an answer, is what it registered.
void Evento::registrarSemProtocolo(const QString &mes, const QString &documento, const QString &nomeLote,
                                   const QString &nomeResposta, const RetornoEvento &retorno) {
    Registro r{relativo(mes, EstagioAssinadas(), documento),
               relativo(mes, EstagioRetorno(), nomeResposta),
               descricao_,
               versao_,
               texto_,
               condUso_,
               {retorno.cStat, retorno.xMotivo, QString(), QString()}};
    if (const auto anterior = loteSemResposta(mes, nomeLote)) {
        const QMap<QString, QString> &textos = anterior->enviado.textos;
        r.descricao = textos.value(QStringLiteral("descEvento"), descricao_);
        r.versao = textos.value(QStringLiteral("verEvento"), versao_);
        r.texto = textos.value(tipo_.carta ? QStringLiteral("xCorrecao") : QStringLiteral("xJust"));
        r.condUso = textos.value(QStringLiteral("xCondUso"));
        const QString assinado = DocumentoDoLote(QDir(pasta(anterior->mes, EstagioAssinadas())), anterior->enviado);
        r.assinatura = assinado.isEmpty() ? QString() : relativo(anterior->mes, EstagioAssinadas(), assinado);
    }
    registrar(r);
    resultado_.painel = {true,
                         tipo_.legendaSucesso,
                         {QStringLiteral("--  ") + retorno.dhRegEvento + QStringLiteral("  --"),
                          QStringLiteral("Status: ") + retorno.cStat, QStringLiteral("Motivo: ") + retorno.xMotivo,
                          TextoRegistradoSemProtocolo(retorno.cStat)},
                         PainelRetorno::Cor::Verde};
}

std::optional<LoteEnviado> Evento::loteSemResposta(const QString &mes, const QString &nomeLote) const {
    QSet<int> respondidos;
    for (const ArquivoDeRetorno &arquivo :
         ArquivosDeRetorno(pastaArquivos_, tipo_.pasta + QLatin1Char('/') + EstagioRetorno())) {
        const auto lote = LerRetornoLote(arquivo.caminho, pedido_.CHAVE_NFE, codigo_, sequencia_);
        if (const auto numero = lote ? NumeroInteiro(lote->idLote) : std::nullopt) respondidos.insert(*numero);
    }
    std::optional<LoteEnviado> ultimo;
    for (const ArquivoDeRetorno &arquivo :
         ArquivosDeRetorno(pastaArquivos_, tipo_.pasta + QLatin1Char('/') + EstagioLote())) {
        const auto numero = NumeroDoLote(arquivo.nome, tipo_.prefixoLote);
        if ((arquivo.mes == mes && arquivo.nome == nomeLote) || !numero || respondidos.contains(*numero) ||
            (ultimo && ultimo->numero > *numero))
            continue;
        const auto enviado = LerEventoDoLote(arquivo.caminho);
        if (!enviado || enviado->textos.value(QStringLiteral("chNFe")) != pedido_.CHAVE_NFE ||
            enviado->textos.value(QStringLiteral("tpEvento")) != codigo_ ||
            NumeroInteiro(enviado->textos.value(QStringLiteral("nSeqEvento"))) != sequencia_)
            continue;
        ultimo = LoteEnviado{arquivo.mes, *numero, *enviado};
    }
    return ultimo;
}

void Evento::rejeitar(const QString &legenda, const QStringList &linhas, const QString &erro) {
    resultado_.ok = false;
    resultado_.painel = {true, legenda, linhas, PainelRetorno::Cor::Vermelho};
    resultado_.error = erro;
}

void Evento::registrar(const Registro &r) {
    const QDateTime registrado = MomentoDoTexto(r.retorno.dhRegEvento, ambiente_.FusoHorario);
    const auto textoOuNulo = [](bool usa, const QString &texto) { return usa ? QVariant(texto) : QVariant(); };
    TransactionScope t = OuPara<DatabaseError>([&] { return TransactionScope(dm_); });
    const StatementResult inserido = OuPara<DatabaseError>([&] {
        return executeSql(
            dm_,
            QStringLiteral("INSERT INTO EVENTO_NFE (COD_PEDIDOS, ID, CORGAO_UF, TP_AMB, CPF_CNPJ, CHAVE_NFE, "
                           "DATAHORA_EVENTO, TP_EVENTO, NSEQEVENTO, VERSAO_EVENTO, DESC_EVENTO, XCORRECAO, XCOND_USO, "
                           "XJUSTIFICATIVA, NUM_PROT_NF, XML_ASSINATURA, XML_RETORNO, NUM_PROT_RET_EVENTO, "
                           "DATAHORA_REGEVENTO) VALUES (:COD_PEDIDOS, :ID, :CORGAO_UF, :TP_AMB, :CPF_CNPJ, "
                           ":CHAVE_NFE, :DATAHORA_EVENTO, :TP_EVENTO, :NSEQEVENTO, :VERSAO_EVENTO, :DESC_EVENTO, "
                           ":XCORRECAO, :XCOND_USO, :XJUSTIFICATIVA, :NUM_PROT_NF, :XML_ASSINATURA, :XML_RETORNO, "
                           ":NUM_PROT_RET_EVENTO, :DATAHORA_REGEVENTO) RETURNING COD_EVENTO_NFE"),
            {{QStringLiteral("COD_PEDIDOS"), cod_},
             {QStringLiteral("ID"), QStringLiteral("ID") + pedido_.CHAVE_NFE + codigo_ +
                                        CompletarZerosEsquerda(QString::number(sequencia_), 2)},
             {QStringLiteral("CORGAO_UF"), pedido_.COD_UF_EMITENTE.value_or(0)},
             {QStringLiteral("TP_AMB"), pedido_.TP_AMB.value_or(0)},
             {QStringLiteral("CPF_CNPJ"), pedido_.CNPJ_EMITENTE},
             {QStringLiteral("CHAVE_NFE"), pedido_.CHAVE_NFE},
             {QStringLiteral("DATAHORA_EVENTO"), ambiente_.Relogio()},
             {QStringLiteral("TP_EVENTO"), codigo_},
             {QStringLiteral("NSEQEVENTO"), sequencia_},
             {QStringLiteral("VERSAO_EVENTO"), r.versao},
             {QStringLiteral("DESC_EVENTO"), r.descricao},
             {QStringLiteral("XCORRECAO"), textoOuNulo(tipo_.carta && !r.texto.isEmpty(), r.texto)},
             {QStringLiteral("XCOND_USO"), textoOuNulo(tipo_.carta && !r.condUso.isEmpty(), r.condUso)},
             {QStringLiteral("XJUSTIFICATIVA"), textoOuNulo(!tipo_.carta && !r.texto.isEmpty(), r.texto)},
             {QStringLiteral("NUM_PROT_NF"), textoOuNulo(!tipo_.carta, pedido_.NUM_PROT)},
             {QStringLiteral("XML_ASSINATURA"), textoOuNulo(!r.assinatura.isEmpty(), r.assinatura)},
             {QStringLiteral("XML_RETORNO"), r.resposta},
             {QStringLiteral("NUM_PROT_RET_EVENTO"), textoOuNulo(!r.retorno.nProt.isEmpty(), r.retorno.nProt)},
             {QStringLiteral("DATAHORA_REGEVENTO"), registrado.isValid() ? QVariant(registrado) : QVariant()}},
            SqlCommit::Later);
    });
    const records::MemberValues<Pedido> pedido =
        tipo_.carta ? records::MemberValues<Pedido>{{&Pedido::NSEQEVENTO, sequencia_}}
                    : records::MemberValues<Pedido>{
                          {&Pedido::SITUACAO_NF, QStringLiteral("S")},
                          {&Pedido::DATAHORA_CANCELAMENTO, registrado.isValid() ? QVariant(registrado) : QVariant()}};
    OuPara<DatabaseError>([&] { atualizarPedido(t, dm_, cod_, pedido); });
    alcancado(QStringLiteral("commit"));
    OuPara<DatabaseError>([&] { t.commit(); });
    resultado_.ok = true;
    resultado_.COD_EVENTO_NFE = inserido.returned.value(0).toInt();
    resultado_.painel = {true,
                         tipo_.legendaSucesso,
                         {QStringLiteral("--  ") + r.retorno.dhRegEvento + QStringLiteral("  --"),
                          QStringLiteral("Nº Protocolo: ") + r.retorno.nProt},
                         PainelRetorno::Cor::Verde};
}

ResultadoEvento Evento::executar() {
    try {
        preparar();
        if (!recuperar()) transmitir();
    } catch (const Parada &p) {
        Caixa(p.message());
        resultado_.ok = false;
        resultado_.error = p.message();
    }
    return resultado_;
}

}  // namespace

ResultadoEvento CartaCorrecao(TDM1 &dm, int codPedidos, const QString &correcao, const AmbienteEvento &ambiente) {
    return Evento(dm, codPedidos, correcao, ambiente, TipoCarta()).executar();
}

ResultadoEvento Cancelamento(TDM1 &dm, int codPedidos, const QString &justificativa, const AmbienteEvento &ambiente) {
    return Evento(dm, codPedidos, justificativa, ambiente, TipoCancelamento()).executar();
}
