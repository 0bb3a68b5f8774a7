#include "engine/events/event_steps.h"

#include "common/atomic_file.h"
#include "common/user_questions.h"
#include "engine/configuration.h"
#include "engine/database/emitente_records.h"
#include "engine/database/issuing_records.h"
#include "engine/database/pedido_records.h"
#include "engine/database/sql_statement.h"
#include "engine/events/authority_texts.h"
#include "engine/issuing/answer_values.h"
#include "engine/events/event_documents.h"
#include "engine/events/eventos_pendentes.h"
#include "engine/issuing/contingencia.h"
#include "engine/issuing/issuing_steps.h"
#include "engine/issuing/parada.h"
#include "engine/issuing/road_files.h"
#include "engine/issuing/road_layout.h"
#include "engine/issuing/road_order.h"
#include "engine/orders/order_rules.h"
#include "engine/text_helpers.h"
#include "messages/consSitNFe_v400.h"
#include "messages/retConsSitNFe_v400.h"
#include "messages/retEnvEvento_v100.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QXmlStreamReader>

#include <algorithm>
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
    QString legendaPendente;  // its request may be at the authority, no answer stored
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
        QStringLiteral("Evento Processado"),
        QStringLiteral("Carta de Correção pendente")};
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
        QStringLiteral("Evento Processado!"),
        QStringLiteral("Cancelamento pendente")};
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

// A batch of the event folder on disk, as it was sent.
struct LoteEnviado {
    QString mes;
    int numero = 0;
    QString nome;
    EventoEnviado enviado;

    bool doEvento(const QString &chave, const QString &tpEvento, int sequencia) const {
        return enviado.textos.value(QStringLiteral("chNFe")) == chave &&
               enviado.textos.value(QStringLiteral("tpEvento")) == tpEvento &&
               NumeroInteiro(enviado.textos.value(QStringLiteral("nSeqEvento"))) == sequencia;
    }
};

// The batch an answer file names (its idLote), and whether the authority processed that batch
// (cStat 128) or refused it whole; none when the file holds no readable answer.
struct RespostaDoLote {
    int numero = 0;
    bool processado = false;
};
std::optional<RespostaDoLote> LoteDaResposta(const QString &caminho) {
    QByteArray conteudo;
    if (!ranThrough<FileError>([&] { conteudo = lerArquivo(caminho); })) return std::nullopt;
    QXmlStreamReader leitor(answerElement(conteudo, QStringLiteral("retEnvEvento")));
    std::optional<int> numero;
    QString cStat;
    // The batch's own elements are the children of retEnvEvento; each retEvento has a cStat too.
    while (!leitor.atEnd() && (!numero || cStat.isEmpty())) {
        if (leitor.readNext() != QXmlStreamReader::StartElement) continue;
        if (leitor.name() == QLatin1String("retEvento")) break;
        if (leitor.name() == QLatin1String("idLote")) numero = NumeroInteiro(leitor.readElementText().trimmed());
        else if (leitor.name() == QLatin1String("cStat")) cStat = leitor.readElementText().trimmed();
    }
    if (!numero) return std::nullopt;
    return RespostaDoLote{*numero, cStat == QLatin1String("128")};
}

// Beside a batch file, the mark that its request was sent again: once a request may be at the
// authority, a refusal of the whole batch to a later send says nothing of the earlier one.
QString MarcaDeReenvio(const QString &caminhoLote) {
    return caminhoLote.chopped(4) + QStringLiteral(".reenviado");
}

// What was read of each file of the event folders, kept for the program's life: each event step
// looks for its pending requests over years of files. A file is read again only when
// its size or time changed.
template <typename Lido>
class LeiturasGuardadas {
public:
    explicit LeiturasGuardadas(Lido (*leitura)(const QString &)) : leitura_(leitura) {}

    Lido ler(const QString &caminho) {
        const QFileInfo info(caminho);
        const Marca marca{info.size(), info.lastModified()};
        const QMutexLocker travado(&guarda_);
        const auto guardado = lidos_.constFind(caminho);
        if (guardado != lidos_.constEnd() && guardado->first == marca) return guardado->second;
        Lido lido = leitura_(caminho);
        lidos_.insert(caminho, {marca, lido});
        return lido;
    }

private:
    using Marca = std::pair<qint64, QDateTime>;
    Lido (*leitura_)(const QString &);
    QMutex guarda_;
    QHash<QString, std::pair<Marca, Lido>> lidos_;
};

// The batches of the event folder `tipo` of every month, in the order of their numbers, that no
// answer on disk settles: requests that may be at the authority with their answer never kept. An
// answer settles its batch when the authority processed it, or refused it whole before the batch
// was ever sent again.
QList<LoteEnviado> LotesSemResposta(const QString &pastaArquivos, const TipoEvento &tipo) {
    static LeiturasGuardadas<std::optional<RespostaDoLote>> respostas(LoteDaResposta);
    static LeiturasGuardadas<std::optional<EventoEnviado>> enviados(LerEventoDoLote);
    QSet<int> processados, recusados;
    for (const ArquivoDeRetorno &arquivo :
         ArquivosDeRetorno(pastaArquivos, tipo.pasta + QLatin1Char('/') + EstagioRetorno())) {
        if (const auto resposta = respostas.ler(arquivo.caminho))
            (resposta->processado ? processados : recusados).insert(resposta->numero);
    }
    QList<LoteEnviado> lotes;
    for (const ArquivoDeRetorno &arquivo :
         ArquivosDeRetorno(pastaArquivos, tipo.pasta + QLatin1Char('/') + EstagioLote())) {
        const auto numero = NumeroDoLote(arquivo.nome, tipo.prefixoLote);
        if (!numero || processados.contains(*numero)) continue;
        if (recusados.contains(*numero) && !QFileInfo::exists(MarcaDeReenvio(arquivo.caminho))) continue;
        if (const auto enviado = enviados.ler(arquivo.caminho))
            lotes.append({arquivo.mes, *numero, arquivo.nome, *enviado});
    }
    std::sort(lotes.begin(), lotes.end(),
              [](const LoteEnviado &a, const LoteEnviado &b) { return a.numero < b.numero; });
    return lotes;
}

// The row of an event already stored.
struct LinhaEvento {
    int COD_EVENTO_NFE = 0;
    QString NUM_PROT_RET_EVENTO;
    QDateTime DATAHORA_REGEVENTO;
};

std::optional<LinhaEvento> LinhaDoEvento(TDM1 &dm, const QString &chave, const QString &tpEvento, int sequencia) {
    BufferedQuery q;
    OuPara<DatabaseError>([&] {
        q.open(dm,
               QStringLiteral("select COD_EVENTO_NFE, NUM_PROT_RET_EVENTO, DATAHORA_REGEVENTO from EVENTO_NFE "
                              "where CHAVE_NFE = :CHAVE_NFE and TP_EVENTO = :TP_EVENTO and NSEQEVENTO = :NSEQEVENTO "
                              "order by COD_EVENTO_NFE"),
               {{QStringLiteral("CHAVE_NFE"), chave},
                {QStringLiteral("TP_EVENTO"), tpEvento},
                {QStringLiteral("NSEQEVENTO"), sequencia}});
    });
    if (q.isEmpty()) return std::nullopt;
    const QSqlRecord r = q.record();
    return LinhaEvento{r.value(0).toInt(), r.value(1).toString().trimmed(), r.value(2).toDateTime()};
}

// The request of the event that may be at the authority: the latest batch of its key, type and
// sequence that no answer names, unless the event is stored already.
std::optional<LoteEnviado> LotePendente(TDM1 &dm, const QString &pastaArquivos, const TipoEvento &tipo,
                                        const QString &chave, const QString &tpEvento, int sequencia) {
    std::optional<LoteEnviado> ultimo;
    for (const LoteEnviado &lote : LotesSemResposta(pastaArquivos, tipo)) {
        if (lote.doEvento(chave, tpEvento, sequencia)) ultimo = lote;
    }
    if (ultimo && LinhaDoEvento(dm, chave, tpEvento, sequencia)) return std::nullopt;
    return ultimo;
}

QString LinhaPendente() {
    return QStringLiteral("O evento pode já estar registrado na SEFAZ: clique em \"Transmitir\" para confirmá-lo.");
}

QString MensagemTextoPendente() {
    return QStringLiteral(
        "Este evento já foi enviado à SEFAZ e o retorno não chegou: ele pode já estar registrado.\n"
        "Um novo texto não é aceito enquanto ele estiver pendente: clique em \"Transmitir\" com o texto "
        "enviado para confirmá-lo.");
}

// A request on its way: its batch, its signed document and the texts it carries.
struct Requisicao {
    QString mesLote, nomeLote;
    QString assinatura;  // stored path of the signed document; empty when not known
    QString descricao, versao, texto, condUso;
    bool reenvio = false;  // the pending request, sent again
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
    // The text of the event's pending request; none when there is none, or the order takes no event.
    std::optional<QString> textoPendente();

private:
    void carregar(bool paraEnviar = true);
    void validarTexto() const;
    bool recuperar();
    void transmitir();
    void reenviar(const LoteEnviado &lote);
    void enviar(const Requisicao &requisicao);
    QString arquivoDeChegada(const QString &pasta, const QString &nome) const;
    QString guardarResposta(const QString &mes, const QString &chegada, const QString &nome);
    void lerResposta(const Requisicao &requisicao, const QString &mes, const QString &nomeResposta);
    void registrar(const Registro &registro, const std::optional<LinhaEvento> &existente = std::nullopt);
    void registrarSemProtocolo(const Requisicao &requisicao, const QString &resposta, const RetornoEvento &retorno);
    void confirmarGuardado(const LinhaEvento &linha, const QString &resposta, const RetornoEvento &retorno);
    std::optional<Requisicao> requisicaoSemResposta(const QString &nomeLote) const;
    bool seguirAposSequenciaRegistrada();
    bool seguirPelaConsulta();
    void avancarSequencia(int ultima, const QList<EventoNFe> &registradas = {});
    Requisicao requisicaoDoLote(const LoteEnviado &lote) const;
    QString nomeDocumentoLivre(const QString &mes, const QString &nome) const;
    void alcancado(const QString &ponto) const {
        if (ambiente_.Observador) ambiente_.Observador->reached(ponto + QLatin1Char(':') + tipo_.pasta);
    }
    void rejeitar(const QString &legenda, const QStringList &linhas, const QString &erro);
    bool marcarPelaPasta(const TipoEvento &tipo, const QString &codigo, int sequencia);
    QString campoTexto() const { return tipo_.carta ? QStringLiteral("xCorrecao") : QStringLiteral("xJust"); }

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
    // The event service's layout: the configuration's, whatever layout the invoice was issued in;
    // read when the event is to be sent.
    const RegistroLeiaute *leiaute_ = nullptr;
    int modo_ = 0;
    bool detalhado_ = false;
    bool carregado_ = false;  // the order, its folder and the event's codes are known
    bool aCaminho_ = false;  // a request may have reached the authority and no answer of it was read
    QStringList linhasPendente_;  // what the authority answered to a pending request, for the panel
    bool leiaute310Recusado_ = false;  // that answer refused layout 3.10's message version
    ResultadoEvento resultado_;
};

// The order, its folder, the configuration and the event's sequence; refuses an order that takes
// no such event and, when the event is to be sent, one the rule refuses it to (its other event
// pending, the letters' quota reached).
void Evento::carregar(bool paraEnviar) {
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
    if (paraEnviar)
        leiaute_ = &RegistroDoLeiaute(OuPara<ErroConfiguracao>([&] { return LeiauteDaConfiguracao(c.VersaoXML); }));
    if (leiaute_ != nullptr && leiaute_->emissaoPorServico) {
        // The contingency services register no letter: it waits for the state's service, which
        // also takes the letters of the invoices they authorised. A cancellation goes where its
        // invoice was authorised, also once the contingency is over.
        if (tipo_.carta && paraEnviar) {
            const QString semCarta = MotivoCartaEmContingencia(ContingenciaConfigurada());
            if (!semCarta.isEmpty()) {
                // As when no connection is found: the typed letter stays to be sent afterwards.
                resultado_.desfecho = ResultadoEvento::Desfecho::SemConexao;
                throw Parada{semCarta};
            }
        }
        modo_ = tipo_.carta ? kModoNormal : ModoDaEmissao(pedido_.TIPO_EMIS_NFE);
    }
    versao_ = c.VersaoXMLEvento.trimmed().isEmpty() ? QStringLiteral("1.00") : c.VersaoXMLEvento.trimmed();
    texto_ = TextoLimpo(digitado_);
    // Each event's pending request holds back the other event: once the invoice is cancelled a
    // letter can no longer be confirmed, and the authority would hold one the program has no row of.
    const int proximaCarta = pedido_.NSEQEVENTO.value_or(0) + 1;
    situacao.cancelamentoPendente = marcarPelaPasta(TipoCancelamento(), c.CodigoEventoCanc.trimmed(), 1);
    situacao.cartaPendente = marcarPelaPasta(TipoCarta(), c.CodigoEventoCCe.trimmed(), proximaCarta);
    if (tipo_.carta) {
        codigo_ = c.CodigoEventoCCe.trimmed();
        descricao_ = c.DescricaoEventoCCe.trimmed();
        carregado_ = true;
        const QString semCarta = MotivoRecusa(situacao, AcaoPedido::CartaCorrecao);
        if (!semCarta.isEmpty() && paraEnviar) throw Parada{semCarta};
        sequencia_ = proximaCarta;
        for (const QString &linha : c.CondUsoCCe) linhasCondUso_ << linha.trimmed();
        condUso_ = linhasCondUso_.join(QLatin1Char(' '));
    } else {
        codigo_ = c.CodigoEventoCanc.trimmed();
        descricao_ = c.DescricaoEventoCanc.trimmed();
        carregado_ = true;
        sequencia_ = 1;
        const QString semCancelamento = MotivoRecusa(situacao, AcaoPedido::Cancelamento);
        if (!semCancelamento.isEmpty() && paraEnviar) throw Parada{semCancelamento};
    }
}

// Whether the order's event `tipo` of `sequencia` is pending by the files of its folder; its mark
// in the database is brought to that, so that the order list shows what the folder says.
bool Evento::marcarPelaPasta(const TipoEvento &tipo, const QString &codigo, int sequencia) {
    const bool pendente = LotePendente(dm_, pastaArquivos_, tipo, pedido_.CHAVE_NFE, codigo, sequencia).has_value();
    const std::optional<int> marca = pendente ? std::optional<int>(sequencia) : std::nullopt;
    OuPara<DatabaseError>([&] {
        if (EventoPendenteMarcado(dm_, cod_, codigo) != marca) MarcarEventoPendente(dm_, cod_, codigo, marca);
    });
    return pendente;
}

// The typed text and what a new request needs besides it.
void Evento::validarTexto() const {
    if (tipo_.carta) {
        if (texto_.size() < 15 || texto_.size() > 1000)
            throw Parada{QStringLiteral("A correção deve conter no mínimo 15 e no máximo 1000 caracteres.")};
        if (!CondUsoPadrao(condUso_))
            throw Parada{
                QStringLiteral("As condições de uso da Carta de Correção da configuração não conferem com o texto "
                               "fixado pela SEFAZ.\nVerifique a configuração e tente novamente...")};
        return;
    }
    if (texto_.size() < 15 || texto_.size() > 255)
        throw Parada{QStringLiteral("A justificativa deve conter no mínimo 15 e no máximo 255 caracteres.")};
    if (pedido_.NUM_PROT.isEmpty())
        throw Parada{QStringLiteral("Esta nota não tem protocolo de autorização guardado.")};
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
            !EventoRegistrado(lote->evento->cStat, tipo_.carta) || lote->evento->nProt.isEmpty())
            continue;
        // The event is its key, type and sequence: an authority may give two events one protocol.
        if (LinhaDoEvento(dm_, pedido_.CHAVE_NFE, codigo_, sequencia_)) continue;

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
            const Requisicao r = requisicaoDoLote({mes, *numero, nomesLote[0], *enviado});
            registro = {r.assinatura, registro.resposta, r.descricao, r.versao, r.texto, r.condUso, registro.retorno};
        }
        registrar(registro);
        return true;
    }
    return false;
}

// The request a batch of this event carried: its texts and the signed document it copied.
Requisicao Evento::requisicaoDoLote(const LoteEnviado &lote) const {
    const QMap<QString, QString> &textos = lote.enviado.textos;
    const QString assinado = DocumentoDoLote(QDir(pasta(lote.mes, EstagioAssinadas())), lote.enviado);
    return {lote.mes,
            lote.nome,
            assinado.isEmpty() ? QString() : relativo(lote.mes, EstagioAssinadas(), assinado),
            textos.value(QStringLiteral("descEvento"), descricao_),
            textos.value(QStringLiteral("verEvento"), versao_),
            textos.value(campoTexto()),
            textos.value(QStringLiteral("xCondUso")),
            true};
}

// `nome`, or the first of "_2", "_3"... that neither the signing folder nor the signed copies of
// `mes` hold: a signed request is never overwritten.
QString Evento::nomeDocumentoLivre(const QString &mes, const QString &nome) const {
    const QString base = nome.chopped(4);
    for (int n = 1; n < 10000; ++n) {
        const QString candidato = n == 1 ? nome : base + QStringLiteral("_%1.xml").arg(n);
        if (!QFileInfo::exists(Unir(pasta(mes, EstagioAssinar()), candidato)) &&
            !QFileInfo::exists(Unir(pasta(mes, EstagioAssinadas()), candidato)))
            return candidato;
    }
    throw Parada{QStringLiteral("Nenhum nome livre para %1.").arg(nome)};
}

void Evento::transmitir() {
    validarTexto();
    const QDateTime agora = ambiente_.Relogio();
    const QDate dia = agora.date();
    const QString mes = monthText(dia);
    const QString pastaAssinar = criar(mes, EstagioAssinar());
    const QString pastaAssinadas = criar(mes, EstagioAssinadas());
    criar(mes, EstagioRetorno());
    const QString numNF = pedido_.NUM_NF;
    const QString nome =
        nomeDocumentoLivre(mes, tipo_.carta ? NomeCartaCorrecao(numNF, dia, sequencia_) : NomeCancelamento(numNF, dia));

    const QString documento = ParaComo(tipo_.erroGerar, true, [&] {
        return tipo_.carta ? GerarCartaCorrecao(pedido_, codigo_, versao_, descricao_, texto_, linhasCondUso_.value(0),
                                                linhasCondUso_.value(1), linhasCondUso_.value(2),
                                                linhasCondUso_.value(3), linhasCondUso_.value(4), pastaAssinar, numNF,
                                                agora, ambiente_.FusoHorario, nome)
                           : GerarCancelamento(pedido_, codigo_, versao_, descricao_, pedido_.NUM_PROT, texto_,
                                               pastaAssinar, numNF, agora, ambiente_.FusoHorario, nome);
    });

    ParaComo(tipo_.erroAssinar, true, [&] { AssinarDocumento(pastaAssinar, documento); });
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
    const QString nomeLote = ParaComo(tipo_.erroLote, true, [&] {
        return tipo_.carta
                   ? GerarLoteCartaCorrecao(numeroLote, versao_, pastaAssinadas, pastaLote, documento, numNF, dia)
                   : GerarLoteCancelamento(numeroLote, versao_, pastaAssinadas, pastaLote, documento, numNF, dia);
    });
    enviar({mes, nomeLote, relativo(mes, EstagioAssinadas(), documento), descricao_, versao_, texto_, condUso_, false});
}

// The pending request goes again as it was sent; a text other than its own is refused.
void Evento::reenviar(const LoteEnviado &lote) {
    const Requisicao requisicao = requisicaoDoLote(lote);
    if (texto_ != requisicao.texto) {
        resultado_.desfecho = ResultadoEvento::Desfecho::Pendente;
        throw Parada{MensagemTextoPendente()};
    }
    enviar(requisicao);
}

// A file of its own in `pasta`, named after `nome`, where one request's answer arrives.
QString Evento::arquivoDeChegada(const QString &pasta, const QString &nome) const {
    QTemporaryFile arquivo(Unir(pasta, nome.chopped(4) + QStringLiteral("_XXXXXX.xml")));
    arquivo.setAutoRemove(false);
    if (!arquivo.open()) throw Parada{QStringLiteral("Arquivo não criado em %1: %2").arg(pasta, arquivo.errorString())};
    return arquivo.fileName();
}

// Gives the answer that arrived in `chegada` its free name in the answer folder of `mes`, and
// returns that name; an empty file (no answer came) is removed and the name is empty.
QString Evento::guardarResposta(const QString &mes, const QString &chegada, const QString &nome) {
    const QFileInfo info(chegada);
    if (!info.exists()) return {};
    if (info.size() == 0) {
        QFile::remove(chegada);
        return {};
    }
    // The free name is taken and the file renamed with nothing run in between.
    const QString livre = OuPara<FileError, DatabaseError>([&] {
        return nomeLivre(dm_, cod_, pastaArquivos_, mes, tipo_.pasta + QLatin1Char('/') + EstagioRetorno(), nome, true);
    });
    OuPara<FileError>([&] { renomearSobre(chegada, Unir(pasta(mes, EstagioRetorno()), livre)); });
    return livre;
}

void Evento::enviar(const Requisicao &requisicao) {
    const QDate dia = ambiente_.Relogio().date();
    const QString mes = monthText(dia);
    const QString pastaRetorno = criar(mes, EstagioRetorno());
    // The answer arrives in a file no other request uses and takes its name in the folder only once
    // it is whole: an answer stored meanwhile (another run while this request was out) is never
    // replaced by this one.
    const QString nome = NomeRetornoEvento(pedido_.NUM_NF, dia);
    const QString chegada = arquivoDeChegada(pastaRetorno, nome);
    const QString pastaLote = pasta(requisicao.mesLote, EstagioLote());
    aCaminho_ = true;
    if (requisicao.reenvio) {
        const QString marca = MarcaDeReenvio(Unir(pastaLote, requisicao.nomeLote));
        QByteArray envios;
        if (QFileInfo::exists(marca)) envios = OuPara<FileError>([&] { return lerArquivo(marca); });
        envios += ambiente_.Relogio().toString(Qt::ISODate).toUtf8() + '\n';
        OuPara<FileError>([&] { writeFileAtomically(marca, envios); });
    }
    // Marked before it leaves: a program stopped while the request is out leaves the mark.
    OuPara<DatabaseError>([&] { MarcarEventoPendente(dm_, cod_, codigo_, sequencia_); });
    bool naoEnviado = false;
    try {
        TransmitirEvento(requisicao.nomeLote, pastaLote, pastaRetorno, requisicao.versao,
                         pedido_.COD_UF_EMITENTE.value_or(0), pedido_.TP_AMB.value_or(0), modo_, detalhado_,
                         pedido_.NUM_NF, dia, QFileInfo(chegada).fileName(), &naoEnviado, leiaute_->leiaute);
    } catch (const Parada &naoTransmitido) {
        // What the transport wrote of the failure stays, under a name of the folder.
        try {
            guardarResposta(mes, chegada, nome);
        } catch (const Parada &e) {
            qWarning().noquote() << "Failed exchange's file not kept:" << e.message();
        }
        // A new request that never left is no request: its batch goes, and the text may change.
        if (naoEnviado && !requisicao.reenvio && QFile::remove(Unir(pastaLote, requisicao.nomeLote))) {
            aCaminho_ = false;
            resultado_.desfecho = ResultadoEvento::Desfecho::SemConexao;
        }
        QList<Notice> avisos = naoTransmitido.avisos();
        // Told on the transmission's own box, before the event's.
        if (!leiaute_->aceitoPelasAutoridades && naoTransmitido.semServidor()) AcrescentarLeiaute310Recusado(avisos);
        throw Parada{tipo_.erroTransmitir, avisos << Notice{tipo_.erroTransmitir}};
    }
    const QString nomeResposta = guardarResposta(mes, chegada, nome);
    if (nomeResposta.isEmpty()) throw Parada{QStringLiteral("O retorno do evento não foi gravado.")};
    alcancado(QStringLiteral("arquivo"));
    lerResposta(requisicao, mes, nomeResposta);
}

void Evento::lerResposta(const Requisicao &requisicao, const QString &mes, const QString &nomeResposta) {
    const auto lote =
        LerRetornoLote(Unir(pasta(mes, EstagioRetorno()), nomeResposta), pedido_.CHAVE_NFE, codigo_, sequencia_);
    if (!lote) throw Parada{QStringLiteral("O retorno do evento não traz retEnvEvento: ") + nomeResposta};
    if (lote->cStat != QStringLiteral("128")) {
        const QString linha = lote->cStat + QStringLiteral(": ") + lote->xMotivo;
        // The batch refused whole this time (656, consumo indevido, for one): an earlier send of
        // the same request may still be registered, and it stays pending.
        if (requisicao.reenvio) {
            linhasPendente_ = {linha};
            leiaute310Recusado_ = !leiaute_->aceitoPelasAutoridades && VersaoRecusada(lote->cStat);
            throw Parada{linha};
        }
        aCaminho_ = false;
        rejeitar(tipo_.legendaRejeicao, {linha}, linha);
        if (!leiaute_->aceitoPelasAutoridades && VersaoRecusada(lote->cStat))
            AcrescentarLeiaute310Recusado(resultado_.avisos, linha);
        return;
    }
    aCaminho_ = false;
    const QString comRejeicao = QStringLiteral("Evento Processado com Rejeição!");
    if (!lote->evento) {
        const QString linha = QStringLiteral("O retorno não traz o resultado deste evento.");
        rejeitar(comRejeicao, {linha}, linha);
        return;
    }
    const RetornoEvento &ret = *lote->evento;
    const QString resposta = relativo(mes, EstagioRetorno(), nomeResposta);
    if (RegistradoSemProtocolo(ret.cStat, tipo_.carta)) {
        if (const auto linha = LinhaDoEvento(dm_, pedido_.CHAVE_NFE, codigo_, sequencia_)) {
            confirmarGuardado(*linha, resposta, ret);
            return;
        }
        // The request the authority holds: this one sent again, or an earlier one of this program
        // left without an answer; a cancellation the authority has is one whatever request made it.
        std::optional<Requisicao> registrada =
            requisicao.reenvio ? std::optional<Requisicao>(requisicao) : requisicaoSemResposta(requisicao.nomeLote);
        if (!registrada && !tipo_.carta && ret.cStat == QLatin1String("218")) registrada = requisicao;
        if (registrada) {
            registrarSemProtocolo(*registrada, resposta, ret);
            return;
        }
        // A letter of this sequence that no request on this disk made (a restored database or
        // folder): unless the sequence moves on, every further letter gets the same duplicate.
        if (tipo_.carta && ret.cStat == QLatin1String("573") && seguirAposSequenciaRegistrada()) return;
    }
    // A protocol that is not a number is not stored: the event is sent again by the next click, and
    // the authority that holds it answers it as a duplicate.
    const QString foraDoTipo = ForaDoTipo(ValorDaResposta::nProt, ret.nProt);
    if (!EventoRegistrado(ret.cStat, tipo_.carta) || ret.nProt.isEmpty() || !foraDoTipo.isEmpty()) {
        QStringList linhas{QStringLiteral("--  ") + ret.dhRegEvento + QStringLiteral("  --"),
                           QStringLiteral("Status: ") + ret.cStat, QStringLiteral("Motivo: ") + ret.xMotivo};
        QString texto = ret.cStat + QStringLiteral(": ") + ret.xMotivo;
        if (!foraDoTipo.isEmpty()) {
            linhas << foraDoTipo;
            texto += u'\n' + foraDoTipo;
        }
        rejeitar(comRejeicao, linhas, texto);
        return;
    }
    registrar({requisicao.assinatura, resposta, requisicao.descricao, requisicao.versao, requisicao.texto,
               requisicao.condUso, ret});
}

// The authority holds a letter of this sequence that this computer has no request of. In layout
// 4.00 the key's query lists the letters the authority registered, which are stored, and the letter
// goes on after the last of them. Layout 3.10 cannot ask: the clerk is offered the next sequence,
// which the registered letter's existence makes the order's last one. Sends the letter with it, or
// answers false when the clerk declines, the query does not list the letter or the quota would be
// passed.
bool Evento::seguirAposSequenciaRegistrada() {
    if (leiaute_->consultaPorChave) return seguirPelaConsulta();
    SituacaoPedido seguinte = situacaoDoPedido(pedido_);
    seguinte.NSEQEVENTO = sequencia_;
    if (!acoesDoPedido(seguinte).carta) return false;
    const QString pergunta =
        QStringLiteral(
            "A SEFAZ já tem registrada uma Carta de Correção de sequência %1 desta nota, que não está neste "
            "computador (banco de dados ou pasta restaurados).\n"
            "Enviar esta correção como a Carta de Correção de sequência %2?")
            .arg(sequencia_)
            .arg(sequencia_ + 1);
    if (!UserQuestions::current().askYesNo(pergunta, false, QStringLiteral("Carta de Correção"))) return false;
    avancarSequencia(sequencia_);
    return true;
}

// The letters the key's query (consSitNFe, layout 4.00) lists as registered: each stored unless its
// row exists, then the typed letter after the last one.
bool Evento::seguirPelaConsulta() {
    const QDate dia = ambiente_.Relogio().date();
    const QString mes = monthText(dia);
    auto consulta = consSitNFe_v400::NewConsSitNFe();
    consulta->Set_versao(VersaoDoLeiaute(Leiaute::V400));
    consulta->Set_tpAmb(QString::number(pedido_.TP_AMB.value_or(0)));
    consulta->Set_xServ(QStringLiteral("CONSULTAR"));
    consulta->Set_chNFe(pedido_.CHAVE_NFE);
    QByteArray texto = consulta->OwnerDocument()->SaveToXML();
    texto = texto.mid(texto.indexOf("<consSitNFe"));
    // The query beside the batches (no batch's name), its answer beside theirs (no retEnvEvento):
    // neither is taken for an event's request or answer.
    const QString pastaConsulta = criar(mes, EstagioLote());
    const QString pastaRetorno = criar(mes, EstagioRetorno());
    const QString nomeConsulta = OuPara<FileError, DatabaseError>([&] {
        return nomeLivre(dm_, cod_, pastaArquivos_, mes, tipo_.pasta + QLatin1Char('/') + EstagioLote(),
                         QStringLiteral("ConsSitNFe_") + pedido_.CHAVE_NFE + u'_' + Dia(dia) + QStringLiteral(".xml"),
                         true);
    });
    OuPara<FileError>([&] { writeFileAtomically(Unir(pastaConsulta, nomeConsulta), texto); });
    const QString nomeResposta = OuPara<FileError, DatabaseError>([&] {
        return nomeLivre(dm_, cod_, pastaArquivos_, mes, tipo_.pasta + QLatin1Char('/') + EstagioRetorno(),
                         QStringLiteral("RetornoConsSitNFe_NF_") + pedido_.NUM_NF + u'_' + Dia(dia) +
                             QStringLiteral(".xml"),
                         true);
    });
    ParaComo(QStringLiteral("A SEFAZ já tem uma Carta de Correção desta sequência e a consulta da chave, que diria "
                            "as cartas registradas, não foi feita."),
             false, [&] {
                 ConsultarSituacao(nomeConsulta, pastaConsulta, pastaRetorno, nomeResposta,
                                   pedido_.COD_UF_EMITENTE.value_or(0), pedido_.TP_AMB.value_or(0), modo_, detalhado_);
             });
    const QByteArray elemento = answerElement(
        OuPara<FileError>([&] { return lerArquivo(Unir(pastaRetorno, nomeResposta)); }), QStringLiteral("retConsSitNFe"));
    if (elemento.isEmpty()) throw Parada{QStringLiteral("O retorno da consulta não traz retConsSitNFe: ") + nomeResposta};

    // The registered letters of the key, by sequence.
    QMap<int, EventoNFe> cartas;
    try {
        const auto ret = retConsSitNFe_v400::LoadRetConsSitNFeData(elemento);
        const auto lista = ret->Get_procEventoNFe();
        for (int i = 0; i < lista->Count(); ++i) {
            const auto proc = lista->Get_Item(i);
            const auto enviado = proc->Get_evento()->Get_infEvento();
            const auto registro = proc->Get_retEvento()->Get_infEvento();
            const auto sequencia = NumeroInteiro(enviado->Get_nSeqEvento().trimmed());
            const QString cStat = registro->Get_cStat().trimmed();
            if (enviado->Get_chNFe().trimmed() != pedido_.CHAVE_NFE || enviado->Get_tpEvento().trimmed() != codigo_ ||
                !sequencia || !EventoRegistrado(cStat, true))
                continue;
            const auto det = enviado->Get_detEvento();
            EventoNFe carta;
            carta.COD_PEDIDOS = cod_;
            // As the rows of the letters this program sent name their event.
            carta.ID = QStringLiteral("ID") + pedido_.CHAVE_NFE + codigo_ +
                       CompletarZerosEsquerda(QString::number(*sequencia), 2);
            carta.CORGAO_UF = NumeroInteiro(enviado->Get_cOrgao().trimmed());
            carta.TP_AMB = NumeroInteiro(enviado->Get_tpAmb().trimmed());
            carta.CPF_CNPJ = pedido_.CNPJ_EMITENTE;
            carta.CHAVE_NFE = pedido_.CHAVE_NFE;
            carta.DATAHORA_EVENTO = MomentoDoTexto(enviado->Get_dhEvento().trimmed(), ambiente_.FusoHorario);
            carta.TP_EVENTO = codigo_;
            carta.NSEQEVENTO = *sequencia;
            carta.VERSAO_EVENTO = enviado->Get_verEvento().trimmed();
            carta.DESC_EVENTO = det->Get_descEvento().trimmed();
            carta.XCORRECAO = det->Get_xCorrecao().trimmed();
            carta.XCOND_USO = det->Get_xCondUso().trimmed();
            carta.XML_RETORNO = relativo(mes, EstagioRetorno(), nomeResposta);
            carta.NUM_PROT_RET_EVENTO = registro->Get_nProt().trimmed();
            carta.DATAHORA_REGEVENTO = MomentoDoTexto(registro->Get_dhRegEvento().trimmed(), ambiente_.FusoHorario);
            cartas.insert(*sequencia, carta);
        }
    } catch (const std::exception &e) {
        throw Parada{QStringLiteral("O retorno da consulta não foi lido: ") + nomeResposta + u'\n' +
                     QString::fromUtf8(e.what())};
    }
    // The authority's duplicate of this very sequence, not listed: nothing says where letters end.
    if (cartas.isEmpty() || cartas.lastKey() < sequencia_) return false;
    const int ultima = cartas.lastKey();
    QList<EventoNFe> novas;
    for (const EventoNFe &carta : std::as_const(cartas)) {
        if (!LinhaDoEvento(dm_, pedido_.CHAVE_NFE, codigo_, carta.NSEQEVENTO.value_or(0))) novas << carta;
    }
    avancarSequencia(ultima, novas);
    return true;
}

// The order's letters reach `ultima` at the authority: the order says so, with the rows of
// `registradas` (letters the authority listed), and the typed letter goes as the next one unless
// that would pass the quota.
void Evento::avancarSequencia(int ultima, const QList<EventoNFe> &registradas) {
    {
        TransactionScope t = OuPara<DatabaseError>([&] { return TransactionScope(dm_); });
        for (const EventoNFe &carta : registradas)
            OuPara<DatabaseError>([&] { InserirRegistro(dm_, EventoNFeColumns(), carta); });
        OuPara<DatabaseError>([&] { atualizarPedido(t, dm_, cod_, {{&Pedido::NSEQEVENTO, ultima}}); });
        OuPara<DatabaseError>([&] { t.commit(); });
    }
    pedido_.NSEQEVENTO = ultima;
    SituacaoPedido seguinte = situacaoDoPedido(pedido_);
    const QString recusa = MotivoRecusa(seguinte, AcaoPedido::CartaCorrecao);
    if (!recusa.isEmpty()) throw Parada{recusa};
    sequencia_ = ultima + 1;
    transmitir();
    if (!registradas.isEmpty() && resultado_.painel.visivel) {
        QStringList sequencias;
        for (const EventoNFe &carta : registradas) sequencias << QString::number(carta.NSEQEVENTO.value_or(0));
        resultado_.painel.linhas << QStringLiteral("Cartas de Correção já registradas na SEFAZ, guardadas da "
                                                   "consulta da chave: sequência %1.")
                                        .arg(sequencias.join(QStringLiteral(", ")));
    }
}

// An earlier request of this program for the event, other than the batch `nomeLote`, that no
// answer settled (none named its batch, or only the authority's duplicate did): the latest.
std::optional<Requisicao> Evento::requisicaoSemResposta(const QString &nomeLote) const {
    QMap<int, bool> resolvidos;  // batch number -> an answer gave this event's own result
    for (const ArquivoDeRetorno &arquivo :
         ArquivosDeRetorno(pastaArquivos_, tipo_.pasta + QLatin1Char('/') + EstagioRetorno())) {
        const auto lote = LerRetornoLote(arquivo.caminho, pedido_.CHAVE_NFE, codigo_, sequencia_);
        const auto numero = lote ? NumeroInteiro(lote->idLote) : std::nullopt;
        if (!numero) continue;
        resolvidos[*numero] |= lote->evento && !RegistradoSemProtocolo(lote->evento->cStat, tipo_.carta);
    }
    std::optional<LoteEnviado> ultimo;
    for (const ArquivoDeRetorno &arquivo :
         ArquivosDeRetorno(pastaArquivos_, tipo_.pasta + QLatin1Char('/') + EstagioLote())) {
        const auto numero = NumeroDoLote(arquivo.nome, tipo_.prefixoLote);
        if (arquivo.nome == nomeLote || !numero || resolvidos.value(*numero) || (ultimo && ultimo->numero > *numero))
            continue;
        const auto enviado = LerEventoDoLote(arquivo.caminho);
        if (!enviado) continue;
        const LoteEnviado lote{arquivo.mes, *numero, arquivo.nome, *enviado};
        if (lote.doEvento(pedido_.CHAVE_NFE, codigo_, sequencia_)) ultimo = lote;
    }
    if (!ultimo) return std::nullopt;
    return requisicaoDoLote(*ultimo);
}

// The authority holds this event already (its duplicate, or a cancellation of an invoice it has
// cancelled), registered by `requisicao`, whose own answer never reached this disk.
void Evento::registrarSemProtocolo(const Requisicao &requisicao, const QString &resposta,
                                   const RetornoEvento &retorno) {
    registrar({requisicao.assinatura,
               resposta,
               requisicao.descricao,
               requisicao.versao,
               requisicao.texto,
               requisicao.condUso,
               {retorno.cStat, retorno.xMotivo, QString(), QString()}});
    resultado_.painel = {true,
                         tipo_.legendaSucesso,
                         {QStringLiteral("--  ") + retorno.dhRegEvento + QStringLiteral("  --"),
                          QStringLiteral("Status: ") + retorno.cStat, QStringLiteral("Motivo: ") + retorno.xMotivo,
                          TextoRegistradoSemProtocolo(retorno.cStat)},
                         PainelRetorno::Cor::Verde};
}

// The authority's duplicate of an event whose row is stored already (an older or restored row):
// nothing is added; the order is brought to where the row says it stands.
void Evento::confirmarGuardado(const LinhaEvento &linha, const QString &resposta, const RetornoEvento &retorno) {
    const QString registrado = linha.DATAHORA_REGEVENTO.isValid()
                                   ? linha.DATAHORA_REGEVENTO.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
                                   : QString();
    registrar({{}, resposta, descricao_, versao_, texto_, condUso_, {retorno.cStat, retorno.xMotivo, registrado, {}}},
              linha);
    resultado_.painel = {
        true,
        tipo_.legendaSucesso,
        {QStringLiteral("--  ") + retorno.dhRegEvento + QStringLiteral("  --"),
         QStringLiteral("Status: ") + retorno.cStat, QStringLiteral("Motivo: ") + retorno.xMotivo,
         linha.NUM_PROT_RET_EVENTO.isEmpty() ? TextoRegistradoSemProtocolo(retorno.cStat)
                                             : QStringLiteral("Nº Protocolo: ") + linha.NUM_PROT_RET_EVENTO},
        PainelRetorno::Cor::Verde};
}

void Evento::rejeitar(const QString &legenda, const QStringList &linhas, const QString &erro) {
    resultado_.ok = false;
    resultado_.desfecho = ResultadoEvento::Desfecho::Rejeitado;
    resultado_.painel = {true, legenda, linhas, PainelRetorno::Cor::Vermelho};
    resultado_.error = erro;
}

// Stores the event's row (unless `existente` is stored already) and the order's change in one
// transaction.
void Evento::registrar(const Registro &r, const std::optional<LinhaEvento> &existente) {
    const QDateTime registrado = MomentoDoTexto(r.retorno.dhRegEvento, ambiente_.FusoHorario);
    const auto textoOuNulo = [](bool usa, const QString &texto) { return usa ? texto : QString(); };
    TransactionScope t = OuPara<DatabaseError>([&] { return TransactionScope(dm_); });
    int codEvento = existente ? existente->COD_EVENTO_NFE : 0;
    if (!existente) {
        EventoNFe evento;
        evento.COD_PEDIDOS = cod_;
        evento.ID =
            QStringLiteral("ID") + pedido_.CHAVE_NFE + codigo_ + CompletarZerosEsquerda(QString::number(sequencia_), 2);
        evento.CORGAO_UF = pedido_.COD_UF_EMITENTE.value_or(0);
        evento.TP_AMB = pedido_.TP_AMB.value_or(0);
        evento.CPF_CNPJ = pedido_.CNPJ_EMITENTE;
        evento.CHAVE_NFE = pedido_.CHAVE_NFE;
        evento.DATAHORA_EVENTO = ambiente_.Relogio();
        evento.TP_EVENTO = codigo_;
        evento.NSEQEVENTO = sequencia_;
        evento.VERSAO_EVENTO = r.versao;
        evento.DESC_EVENTO = r.descricao;
        evento.XCORRECAO = textoOuNulo(tipo_.carta && !r.texto.isEmpty(), r.texto);
        evento.XCOND_USO = textoOuNulo(tipo_.carta && !r.condUso.isEmpty(), r.condUso);
        evento.XJUSTIFICATIVA = textoOuNulo(!tipo_.carta && !r.texto.isEmpty(), r.texto);
        evento.NUM_PROT_NF = textoOuNulo(!tipo_.carta, pedido_.NUM_PROT);
        evento.XML_ASSINATURA = textoOuNulo(!r.assinatura.isEmpty(), r.assinatura);
        evento.XML_RETORNO = r.resposta;
        evento.NUM_PROT_RET_EVENTO = textoOuNulo(!r.retorno.nProt.isEmpty(), r.retorno.nProt);
        evento.DATAHORA_REGEVENTO = registrado;
        codEvento = OuPara<DatabaseError>([&] { return InserirRegistro(dm_, EventoNFeColumns(), evento); });
    }
    const records::MemberValues<Pedido> pedido =
        tipo_.carta ? records::MemberValues<Pedido>{{&Pedido::NSEQEVENTO, sequencia_}}
                    : records::MemberValues<Pedido>{
                          {&Pedido::SITUACAO_NF, QStringLiteral("S")},
                          {&Pedido::DATAHORA_CANCELAMENTO, registrado.isValid() ? QVariant(registrado) : QVariant()}};
    OuPara<DatabaseError>([&] { atualizarPedido(t, dm_, cod_, pedido); });
    OuPara<DatabaseError>([&] { MarcarEventoPendente(dm_, cod_, codigo_, std::nullopt, SqlCommit::Later); });
    alcancado(QStringLiteral("commit"));
    OuPara<DatabaseError>([&] { t.commit(); });
    resultado_.ok = true;
    resultado_.desfecho = ResultadoEvento::Desfecho::Registrado;
    resultado_.COD_EVENTO_NFE = codEvento;
    resultado_.painel = {true,
                         tipo_.legendaSucesso,
                         {QStringLiteral("--  ") + r.retorno.dhRegEvento + QStringLiteral("  --"),
                          QStringLiteral("Nº Protocolo: ") + r.retorno.nProt},
                         PainelRetorno::Cor::Verde};
    // Registered otherwise than plainly (136 not linked, 155 out of time): the authority's words too.
    if (r.retorno.cStat != QLatin1String("135") && EventoRegistrado(r.retorno.cStat, tipo_.carta))
        resultado_.painel.linhas.insert(1, r.retorno.cStat + QStringLiteral(": ") + r.retorno.xMotivo);
}

ResultadoEvento Evento::executar() {
    try {
        carregar();
        if (!recuperar()) {
            if (const auto lote = LotePendente(dm_, pastaArquivos_, tipo_, pedido_.CHAVE_NFE, codigo_, sequencia_))
                reenviar(*lote);
            else
                transmitir();
        }
    } catch (const Parada &p) {
        QString motivo = p.message();
        // A stop is told last by its reason, which a request on its way extends.
        resultado_.avisos = p.avisos();
        if (aCaminho_) {
            motivo += QLatin1Char('\n') + LinhaPendente();
            resultado_.desfecho = ResultadoEvento::Desfecho::Pendente;
            resultado_.avisos.last() = {motivo};
            if (leiaute310Recusado_) AcrescentarLeiaute310Recusado(resultado_.avisos);
        }
        resultado_.ok = false;
        resultado_.error = motivo;
        if (resultado_.desfecho == ResultadoEvento::Desfecho::Pendente)
            resultado_.painel = {true, tipo_.legendaPendente, linhasPendente_ << LinhaPendente(),
                                 PainelRetorno::Cor::Vermelho};
    }
    // An answer that settled the request, or a request that never left and was dropped, takes the
    // mark away; one that may be at the authority keeps it.
    if (carregado_) {
        try {
            marcarPelaPasta(tipo_, codigo_, sequencia_);
        } catch (const Parada &p) {
            qWarning().noquote() << "Pending event's mark not brought up to date:" << p.message();
        }
    }
    return resultado_;
}

std::optional<QString> Evento::textoPendente() {
    try {
        carregar(false);
        if (const auto lote = LotePendente(dm_, pastaArquivos_, tipo_, pedido_.CHAVE_NFE, codigo_, sequencia_))
            return lote->enviado.textos.value(campoTexto());
    } catch (const Parada &p) {
        qWarning().noquote() << "Pending event not looked for:" << p.message();
    }
    return std::nullopt;
}

}  // namespace

ResultadoEvento CartaCorrecao(TDM1 &dm, int codPedidos, const QString &correcao, const AmbienteEvento &ambiente) {
    return Evento(dm, codPedidos, correcao, ambiente, TipoCarta()).executar();
}

ResultadoEvento Cancelamento(TDM1 &dm, int codPedidos, const QString &justificativa, const AmbienteEvento &ambiente) {
    return Evento(dm, codPedidos, justificativa, ambiente, TipoCancelamento()).executar();
}

std::optional<QString> CartaCorrecaoPendente(TDM1 &dm, int codPedidos) {
    return Evento(dm, codPedidos, {}, {}, TipoCarta()).textoPendente();
}

std::optional<QString> CancelamentoPendente(TDM1 &dm, int codPedidos) {
    return Evento(dm, codPedidos, {}, {}, TipoCancelamento()).textoPendente();
}

namespace {

// The marks of the events of `tipo` (event code `codigo`) that the unanswered batches of the
// folder `pastaArquivos` leave pending: of the authorised, not cancelled orders that a batch names
// by key and sequence, whose event is not stored; a letter's only while it is the order's next
// sequence. Part of the caller's transaction.
void MarcarPendentesDaPasta(TDM1 &dm, const QString &pastaArquivos, const TipoEvento &tipo, const QString &codigo) {
    QSet<std::pair<QString, int>> eventos;  // key, sequence
    for (const LoteEnviado &lote : LotesSemResposta(pastaArquivos, tipo)) {
        if (lote.enviado.textos.value(QStringLiteral("tpEvento")) != codigo) continue;
        const auto sequencia = NumeroInteiro(lote.enviado.textos.value(QStringLiteral("nSeqEvento")));
        if (sequencia) eventos.insert({lote.enviado.textos.value(QStringLiteral("chNFe")), *sequencia});
    }
    for (const auto &[chave, sequencia] : eventos) {
        BufferedQuery q;
        q.open(dm,
               QStringLiteral("select p.COD_PEDIDOS from PEDIDOS p where p.CHAVE_NFE = :CHAVE_NFE and p.STATUS = 1 "
                              "and coalesce(p.SITUACAO_NF, 'N') <> 'S'%1 and not exists (select 1 from EVENTO_NFE e "
                              "where e.CHAVE_NFE = p.CHAVE_NFE and e.NSEQEVENTO = :NSEQEVENTO and e.TP_EVENTO = "
                              ":TP_EVENTO)")
                   .arg(tipo.carta ? QStringLiteral(" and coalesce(p.NSEQEVENTO, 0) + 1 = :NSEQEVENTO") : QString()),
               {{QStringLiteral("CHAVE_NFE"), chave},
                {QStringLiteral("TP_EVENTO"), codigo},
                {QStringLiteral("NSEQEVENTO"), sequencia}});
        for (q.first(); !q.eof(); q.next())
            MarcarEventoPendente(dm, q.record().value(0).toInt(), codigo, sequencia, SqlCommit::Later);
    }
}

}  // namespace

void GuardarEventosPendentesDasPastas(TDM1 &dm) {
    const QStringList pastas = PastasDeEventosNaoLidas(dm);
    if (pastas.isEmpty()) return;
    const Configuracoes c = CarregarConfiguracao(PasswordScope::RemoteOnly);
    for (const QString &pasta : pastas) {
        TransactionScope t(dm);
        MarcarPendentesDaPasta(dm, pasta.trimmed(), TipoCancelamento(), c.CodigoEventoCanc.trimmed());
        MarcarPendentesDaPasta(dm, pasta.trimmed(), TipoCarta(), c.CodigoEventoCCe.trimmed());
        RegistrarPastaDeEventosLida(dm, pasta, SqlCommit::Later);
        t.commit();
    }
}

QSet<int> PedidosComCancelamentoPendente(TDM1 &dm) {
    return PedidosComEventoMarcado(dm, CarregarConfiguracao(PasswordScope::RemoteOnly).CodigoEventoCanc.trimmed(),
                                   false);
}

QSet<int> PedidosComCartaPendente(TDM1 &dm) {
    return PedidosComEventoMarcado(dm, CarregarConfiguracao(PasswordScope::RemoteOnly).CodigoEventoCCe.trimmed(),
                                   true);
}

QString LegendaCancelamentoPendente() { return TipoCancelamento().legendaPendente; }
