#include "engine/issuing/issuing_road.h"

#include "common/atomic_file.h"
#include "common/network_wait.h"
#include "common/user_questions.h"
#include "engine/configuration.h"
#include "engine/database/pedido_records.h"
#include "engine/generation/gerar_xml_nfe.h"
#include "engine/issuing/answer_values.h"
#include "engine/issuing/contingencia.h"
#include "engine/issuing/issuing_steps.h"
#include "engine/issuing/parada.h"
#include "engine/issuing/proc_nfe.h"
#include "engine/issuing/road_files.h"
#include "engine/issuing/road_layout.h"
#include "engine/issuing/road_order.h"
#include "engine/text_helpers.h"
#include "messages/nfe_messages.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace {

using ColunasPedido = records::MemberValues<Pedido>;

QDateTime DataHoraDoTexto(const QString &dh) {
    const QDateTime momento = QDateTime::fromString(dh.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return momento;
}

QVariant Momento(const QString &dh) {
    const QDateTime momento = DataHoraDoTexto(dh);
    return momento.isValid() ? QVariant(momento) : QVariant();
}

QVariant TextoOuNulo(const QString &texto) { return texto.isEmpty() ? QVariant() : QVariant(texto); }

// The batch number that a batch file carries: the first idLote element that holds digits alone.
std::optional<QString> NumeroDoLote(const QByteArray &lote) {
    constexpr QByteArrayView kAbre = "<idLote>", kFecha = "</idLote>";
    for (qsizetype inicio = lote.indexOf(kAbre); inicio >= 0; inicio = lote.indexOf(kAbre, inicio + 1)) {
        const qsizetype dentro = inicio + kAbre.size();
        const qsizetype fim = lote.indexOf(kFecha, dentro);
        if (fim < 0) break;
        const QByteArray numero = lote.sliced(dentro, fim - dentro).trimmed();
        if (!numero.isEmpty() && std::all_of(numero.begin(), numero.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return QString::number(numero.toLongLong());
    }
    return std::nullopt;
}

// The batch answer's tMed as the road waits it: at most the longest wait; an unreadable one is taken
// as that longest wait.
int TMedDaEspera(const QString &tMed) {
    bool numero = false;
    const int segundos = tMed.trimmed().toInt(&numero);
    return numero ? qBound(0, segundos, kEsperaMaximaTMedSegundos) : kEsperaMaximaTMedSegundos;
}

struct Protocolo {
    bool presente = false;
    QString cStat, xMotivo, nProt, dhRecbto, tpAmb, digVal;
};

// The protocol of `chave` in an answer's infProt; none when the answer has no protocol of that key.
template <class InfProt>
Protocolo ProtocoloDe(InfProt &inf, const QString &chave) {
    if (chave.isEmpty() || inf.Get_chNFe().trimmed() != chave) return {};
    return {true,
            inf.Get_cStat().trimmed(),
            inf.Get_xMotivo(),
            inf.Get_nProt().trimmed(),
            inf.Get_dhRecbto(),
            inf.Get_tpAmb().trimmed(),
            inf.Get_digVal().trimmed()};
}

// A protocol that settles the invoice: authorised (100, 150) or denied (110, 301, 302, 303).
bool Definitivo(const Protocolo &prot) { return usoAutorizado(prot.cStat) || usoDenegado(prot.cStat); }

// What a protocol of the order's key carries that cannot be the order's own, in the authority's words
// and the order's; empty when nothing. An authority's answer that contradicts itself is not stored:
// the key's query asks it again.
QString MotivoDeDuvida(const Protocolo &prot, int tpAmb, const QString &digest) {
    if (prot.cStat.isEmpty()) return QStringLiteral("O protocolo da SEFAZ não traz o código de situação (cStat).");
    if (const QString fora = ForaDoTipo(ValorDaResposta::cStat, prot.cStat); !fora.isEmpty()) return fora;
    if (prot.tpAmb != QString::number(tpAmb))
        return QStringLiteral("O protocolo da SEFAZ é do ambiente %1 (tpAmb) e a nota é do ambiente %2.")
            .arg(prot.tpAmb.isEmpty() ? QStringLiteral("(nenhum)") : prot.tpAmb)
            .arg(tpAmb);
    // A rejection may come without a protocol number, never with one that is not a number.
    if (const QString fora = ForaDoTipo(ValorDaResposta::nProt, prot.nProt); !fora.isEmpty()) return fora;
    if (!Definitivo(prot)) return {};
    if (prot.nProt.isEmpty()) return QStringLiteral("O protocolo da SEFAZ não traz o número de protocolo (nProt).");
    if (prot.digVal != digest)
        return QStringLiteral("O protocolo da SEFAZ traz o digVal \"%1\", que não é o da NF-e assinada (\"%2\"): "
                              "é de outro documento com a mesma chave.")
            .arg(prot.digVal, digest);
    return {};
}

// An answer's status as the LOGNFE row keeps it: the code when it is one; the answer's file keeps
// whatever else the authority sent.
QString CodigoParaRegistro(const QString &cStat) {
    const QString codigo = cStat.trimmed();
    return ForaDoTipo(ValorDaResposta::cStat, codigo).isEmpty() ? codigo : QString();
}

// An answer that carries (or should carry) this order's protocol, as the road keeps it: the answer
// element, whose protNFe the nfeProc takes; its file, as the row stores it and by its name; the
// LOGNFE function that records it and that row's input; and the answer's own status and time.
struct RespostaDaAutoridade {
    QByteArray elemento;
    QString relativo;
    QString nome;
    QString fnc;
    QString entradaLog;
    QString cStat, xMotivo, dhRecbto;
};

// Why the road asks the authority for the invoice by its key.
enum class MotivoConsulta {
    LotePerdido,   // a batch that may be at the authority, its answer never kept: before sending it again
    SemProtocolo,  // an answer that names the key as received (204) or omits its protocol
};

class Emissao {
public:
    Emissao(TDM1 &dm, int codPedidos, const AmbienteEmissao &ambiente)
        : dm_(dm), cod_(codPedidos), ambiente_(ambiente) {}

    ResultadoTransmissao executar();

private:
    void recarregar() {
        pedido_ = OuPara<DatabaseError>([&] { return lerPedidoDaEmissao(dm_, cod_); });
    }
    // The columns of the order that a step has just written, as the database now holds them.
    void reler(const QList<ColunaPedido> &colunas) {
        if (!colunas.isEmpty()) OuPara<DatabaseError>([&] { relerDoPedido(dm_, cod_, colunas, pedido_); });
    }
    // Once per click: the steps share what the configuration said when the click began. The road
    // needs no database password, so the keyring is read only where the settings name a remote one.
    // The road's layout is the order's own (LeiauteDoPedido); a configured layout the program
    // cannot read stops the click before any number or address is used.
    void lerConfiguracao() {
        const Configuracoes c = CarregarConfiguracao(PasswordScope::RemoteOnly);
        modo_ = c.ModoTransmissao;
        contingencia_ = ContingenciaConfigurada();
        detalhado_ = c.RetornoDetalhado;
        const Leiaute configurado = OuPara<ErroConfiguracao>([&] { return LeiauteDaConfiguracao(c.VersaoXML); });
        regerar_ = GerarNoLeiauteConfigurado(pedido_, configurado, respostaDoLote());
        leiaute_ = &RegistroDoLeiaute(regerar_ ? configurado : LeiauteDoPedido(pedido_, configurado));
        versao_ = VersaoDoLeiaute(leiaute_->leiaute);
        respTec_ = {c.RespTecCNPJ, c.RespTecContato, c.RespTecEmail, c.RespTecFone};
        aconselhar400_ = !leiaute_->aceitoPelasAutoridades && !RegistroDoLeiaute(configurado).aceitoPelasAutoridades;
        // In 4.00 an order generated goes, with its key query, to the service its emission type
        // names, whatever the contingency is now.
        if (leiaute_->emissaoPorServico && pedido_.SITNFE.value_or(0) > 0) modo_ = ModoDaEmissao(pedido_.TIPO_EMIS_NFE);
    }
    void emitirNaContingencia();
    // Layout 4.00: whether an order generated for another service than the contingency now names
    // (entered or left since) is generated again under its number, its key and emission type
    // changed: only while no batch of it ever reached an authority (none on its way, no answer).
    bool emitirDeNovo(int passo) const {
        if (!leiaute_->emissaoPorServico || passo < 1 || passo > 3) return false;
        if (!pedido_.NUM_LOTE_NFE.isEmpty() || !pedido_.XML_TRANSMISSAO.trimmed().isEmpty()) return false;
        const int tipo = pedido_.TIPO_EMIS_NFE.value_or(1);
        if (tipo != 1 && tipo != 5 && tipo != 6) return false;
        return tipo != TipoEmissaoDoModo(contingencia_.ativa() ? contingencia_.modo : kModoNormal);
    }
    // The kept answer of a batch to be sent again (sitNFe 3), as far as it can be read; empty
    // otherwise.
    QByteArray respostaDoLote() const {
        if (pedido_.SITNFE.value_or(0) != 3 || pedido_.XML_TRANSMISSAO.trimmed().isEmpty()) return {};
        QFile arquivo(caminho(pedido_.XML_TRANSMISSAO));
        return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
    }
    QDateTime agora() const { return ambiente_.Relogio(); }
    QString mes() const { return monthText(agora().date()); }
    QString pastaDoMes(const QString &estagio) const {
        const QString pasta = caminhoArmazenado(pastaArquivos_, mes() + QLatin1Char('/') + estagio);
        if (!QDir().mkpath(pasta)) throw Parada{QStringLiteral("Pasta não criada: ") + pasta};
        return pasta;
    }
    QString caminho(const QString &relativo) const { return caminhoArmazenado(pastaArquivos_, relativo); }
    void ponto(const QString &nome) const {
        if (ambiente_.Observador) ambiente_.Observador->reached(nome);
    }
    QString livre(const QString &estagio, const QString &nome, bool resposta) {
        return OuPara<FileError, DatabaseError>(
            [&] { return nomeLivre(dm_, cod_, pastaArquivos_, mes(), estagio, nome, resposta); });
    }
    // The input of a step as LOGNFE names it: the name handed over, or the stored path.
    QString entrada(const QString &relativo) const {
        return encadeado_ ? QFileInfo(caminho(relativo)).fileName() : relativo;
    }
    // The stored file of an earlier step, which this step needs.
    QString entradaExigida(QString Pedido::*coluna) const {
        const QString &relativo = pedido_.*coluna;
        if (relativo.trimmed().isEmpty()) {
            throw Parada{QStringLiteral("A nota não tem o arquivo %1.").arg(PedidoColumns().name(coluna))};
        }
        return caminho(relativo);
    }
    // A step's unit of work on the shared transaction; one that cannot begin stops the step.
    TransactionScope escopo() {
        return OuPara<DatabaseError>([&] { return TransactionScope(dm_); });
    }
    void registrar(TransactionScope &t, const ColunasPedido &colunas, const QString &fnc, const QString &stsTransmissao,
                   const QString &stsRetorno, const QString &xmlEntrada, const QString &xmlSaida) {
        if (!colunas.isEmpty()) OuPara<DatabaseError>([&] { atualizarPedido(t, dm_, cod_, colunas); });
        if (!fnc.isEmpty()) {
            const LinhaLog linha{cod_,       versao_,    fnc,      pedido_.NUM_NF, stsTransmissao,
                                 stsRetorno, xmlEntrada, xmlSaida, agora()};
            OuPara<DatabaseError>([&] { Log(t, dm_, linha); });
        }
        ponto(QStringLiteral("commit:") + (fnc.isEmpty() ? QStringLiteral("lote_a_caminho") : fnc));
        OuPara<DatabaseError>([&] { t.commit(); });
        QList<ColunaPedido> escritas;
        for (const auto &coluna : colunas) escritas << coluna.first;
        reler(escritas);
    }
    void painel(DesfechoEmissao desfecho, PainelRetorno::Cor cor, const QString &legenda, const QStringList &linhas) {
        resultado_.desfecho = desfecho;
        resultado_.painel = {true, legenda, linhas, cor};
    }
    int tMedDoLote();
    bool consultaBloqueada();
    void concluir(const Protocolo &prot, const RespostaDaAutoridade &resposta);
    bool consultarSituacao(MotivoConsulta motivo);
    QString duvidaDe(const Protocolo &prot);
    void perguntarPelaChave(const RespostaDaAutoridade &resposta, const QString &duvida);
    QString numeroDoLoteGravado();
    // The authority answered that it does not take this version: while the configuration says 3.10,
    // the clerk is told what to do.
    void versaoRecusada(const QString &cStat, const QString &linha) {
        if (aconselhar400_ && VersaoRecusada(cStat)) AcrescentarLeiaute310Recusado(resultado_.avisos, linha);
    }

    void GerarNota();
    void Assinar();
    void GerarLote();
    void Transmitir();
    void ConsReciNFe();
    void Retorno();
    void gravarConsulta(const QString &nRec, const QString &statusRetorno, const QString &xmlEntrada);

    TDM1 &dm_;
    int cod_;
    AmbienteEmissao ambiente_;
    Pedido pedido_;
    QString pastaArquivos_;
    QString versao_;
    ResponsavelTecnico respTec_;
    const RegistroLeiaute *leiaute_ = nullptr;
    // The document refused for its layout's version goes out again in the configured layout.
    bool regerar_ = false;
    // The road goes in 3.10 because the configuration says so: a refusal of 3.10 tells the clerk to
    // choose 4.00 there.
    bool aconselhar400_ = false;
    int modo_ = 0;
    Contingencia contingencia_;
    bool detalhado_ = false;
    bool encadeado_ = false;      // a step of this click handed its file to the next one
    bool reenviado_ = false;      // the stored batch was resent after its receipt was not found
    bool reciboNomeado_ = false;  // the receipt named by a duplicate was queried
    ResultadoTransmissao resultado_;
    // The document this click generated, until it is signed: the signing takes it as it stands
    // instead of reading its file back.
    std::shared_ptr<IXMLDocument> gerada_;
    // The generated document's bytes, whose memory the signed document is written into: two
    // documents of a megabyte each touch the memory of one.
    QByteArray memoriaGerada_;
    // The signed document's bytes that this click wrote, until the batch is made of them, and the
    // number of the batch it wrote, until it is transmitted.
    QByteArray assinada_;
    QString loteEscrito_;
    int tMed_ = -1;  // the batch answer's tMed, once read in this click
    // Why this click asked the key again after an answer it could not take as the order's own; once
    // a click, so that an authority that keeps contradicting itself is not asked in a loop.
    QString duvida_;
    bool reconsultado_ = false;
    QString digest_;  // the signed document's DigestValue, once read in this click
};

// Layout 4.00: an order issued now takes the emission type of the contingency the configuration is
// in (SVC-AN, SVC-RS), or the normal one once it has been left; the other contingencies stay as the
// clerk chose them, to be refused. Its batch and key query go to that service.
void Emissao::emitirNaContingencia() {
    if (modo_ == kModoScan) return;  // refused below
    const int tipo = pedido_.TIPO_EMIS_NFE.value_or(1);
    if (tipo != 0 && tipo != 1 && tipo != 5 && tipo != 6) return;
    if (contingencia_.ativa()) {
        QString falta = MotivoJustificativaRecusada(contingencia_.justificativa);
        if (falta.isEmpty() && !contingencia_.inicio.isValid())
            falta = QStringLiteral("O início da contingência não está na configuração.");
        if (!falta.isEmpty()) {
            throw Parada{QStringLiteral("A nota não pode ser emitida na contingência %1: %2\nEntre de novo em "
                                        "contingência em Configurações → Nota Fiscal, com a justificativa.")
                             .arg(NomeDoModo(contingencia_.modo), falta)};
        }
    }
    const int emitida = TipoEmissaoDoModo(contingencia_.ativa() ? contingencia_.modo : kModoNormal);
    if (emitida != tipo) {
        TransactionScope t = escopo();
        OuPara<DatabaseError>([&] {
            atualizarPedido(t, dm_, cod_, {{&Pedido::TIPO_EMIS_NFE, emitida}});
            t.commit();
        });
        reler({&Pedido::TIPO_EMIS_NFE});
    }
    modo_ = ModoDaEmissao(pedido_.TIPO_EMIS_NFE);
}

// The DigestValue of the signed document that the order's row names: what the protocol's digVal must
// repeat.
QString DigestDoDocumento(const QByteArray &nfe) {
    static const QRegularExpression digest(QStringLiteral("<(?:\\w+:)?DigestValue>\\s*([^<\\s]*)\\s*<"));
    return digest.match(QString::fromUtf8(nfe)).captured(1);
}

QString Emissao::duvidaDe(const Protocolo &prot) {
    if (digest_.isEmpty() && Definitivo(prot))
        digest_ = DigestDoDocumento(OuPara<FileError>([&] { return lerArquivo(entradaExigida(&Pedido::XML)); }));
    return MotivoDeDuvida(prot, pedido_.TP_AMB.value_or(0), digest_);
}

QString Emissao::numeroDoLoteGravado() {
    const std::optional<QString> numero =
        NumeroDoLote(OuPara<FileError>([&] { return lerArquivo(entradaExigida(&Pedido::XML_LOTE)); }));
    if (!numero) throw Parada{QStringLiteral("O arquivo do lote não traz o número do lote: ") + pedido_.XML_LOTE};
    return *numero;
}

// An answer that cannot be the order's own (no protocol of its key, or one that contradicts the
// order): nothing of it is stored as the order's. The batch is taken as on its way again, as after
// an answer never kept, and the authority is asked by the key at once; a key it does not know gets
// the same batch again. Asked once a click: a second doubt stops the click, the batch still on its
// way, for the next "Transmitir" to ask again.
void Emissao::perguntarPelaChave(const RespostaDaAutoridade &resposta, const QString &duvida) {
    const QString numeroLote = numeroDoLoteGravado();
    TransactionScope t = escopo();
    registrar(t, {{&Pedido::SITNFE, 3}, {&Pedido::NUM_LOTE_NFE, numeroLote}}, resposta.fnc, QString(),
              CodigoParaRegistro(resposta.cStat), resposta.entradaLog, resposta.nome);
    if (reconsultado_) {
        throw Parada{duvida + QStringLiteral("\nNada foi gravado como protocolo da nota. Clique em \"Transmitir\" "
                                            "de novo: a SEFAZ será consultada pela chave antes de qualquer reenvio.")};
    }
    reconsultado_ = true;
    duvida_ = duvida;
    encadeado_ = true;
    Transmitir();
}

void Emissao::GerarNota() {
    if (leiaute_->emissaoPorServico) {
        emitirNaContingencia();
        const QString recusa = MotivoEmissaoRecusada400(pedido_.TIPO_EMIS_NFE, modo_);
        if (!recusa.isEmpty()) throw Parada{recusa};
    }
    // The generation writes under its own name; the document is moved to a free name once whole,
    // so it never replaces another order's file of the same number and day.
    const QString rascunho = caminho(mes() + QStringLiteral("/.gerando-%1").arg(cod_));
    QDir(rascunho).removeRecursively();
    GeracaoNFe geracao{cod_, versao_, rascunho, false, {}, {}, respTec_};
    if (leiaute_->emissaoPorServico && ModoDaEmissao(pedido_.TIPO_EMIS_NFE) != kModoNormal) {
        geracao.InicioContingencia = contingencia_.inicio;
        geracao.JustificativaContingencia = contingencia_.justificativa;
    }
    AmbienteGeracao ambienteGeracao;
    ambienteGeracao.Relogio = ambiente_.Relogio;
    ambienteGeracao.FusoHorario = ambiente_.FusoHorario;
    ambienteGeracao.Sorteio = ambiente_.Sorteio;
    ResultadoGeracao gerada = GerarXMLNFe(dm_, geracao, ambienteGeracao);
    if (gerada.Arquivo.isEmpty()) {
        QDir(rascunho).removeRecursively();
        throw Parada{gerada.error, gerada.avisos};
    }
    // The generation gave the order its number and key.
    reler({&Pedido::NUM_NF, &Pedido::CHAVE_NFE});
    const QString pasta = pastaDoMes(PastaAssinar());
    const QString nome = livre(PastaAssinar(), gerada.Arquivo, false);
    OuPara<FileError>([&] { renomearSobre(gerada.CaminhoArquivo, pasta + QLatin1Char('/') + nome); });
    QDir(rascunho).removeRecursively();
    gerada_ = std::move(gerada.Documento);
    memoriaGerada_ = std::move(gerada.Gravado);
    ponto(QStringLiteral("arquivo:geraNota"));
    const QString relativo = relativoDoPasso(mes(), PastaAssinar(), nome);
    TransactionScope t = escopo();
    registrar(t, {{&Pedido::XML, relativo}, {&Pedido::SITNFE, 1}}, QStringLiteral("geraNota"), QStringLiteral("0"),
              QStringLiteral("0"), QString(), nome);
    encadeado_ = true;
    Assinar();
}

void Emissao::Assinar() {
    const QString origem = entradaExigida(&Pedido::XML);
    const QFileInfo info(origem);
    std::shared_ptr<IXMLDocument> gerada = std::move(gerada_);
    QByteArray assinada = std::exchange(memoriaGerada_, {});
    ParaComo(QStringLiteral("A nota não foi assinada."), false,
             [&] { AssinarDocumento(info.path(), info.fileName(), pedido_.NUM_NF, gerada.get(), &assinada); });
    gerada.reset();  // the steps after this one take the signed bytes
    const QString pasta = pastaDoMes(PastaAssinadas());
    const QString nome = livre(PastaAssinadas(), info.fileName(), false);
    // The signed copy is what the batch takes: a copy that fails stops here.
    OuPara<FileError>(
        [&] {
            if (assinada.isEmpty()) assinada = lerArquivo(origem);
            writeFileAtomically(pasta + QLatin1Char('/') + nome, assinada);
        },
        QStringLiteral("Erro ao copiar a nota assinada: "));
    ponto(QStringLiteral("arquivo:fncAssinarXMLPath"));
    TransactionScope t = escopo();
    registrar(t, {{&Pedido::XML_ASSINATURA, relativoDoPasso(mes(), PastaAssinadas(), nome)}, {&Pedido::SITNFE, 2}},
              QStringLiteral("fncAssinarXMLPath"), QStringLiteral("0"), QStringLiteral("0"), entrada(pedido_.XML),
              nome);
    encadeado_ = true;
    assinada_ = std::move(assinada);
    GerarLote();
}

void Emissao::GerarLote() {
    const QString origem = entradaExigida(&Pedido::XML_ASSINATURA);
    const QString pasta = pastaDoMes(PastaLote());
    TransactionScope t = escopo();
    const int numeroLote = OuPara<DatabaseError>([&] { return reservarLote(t, dm_, pedido_.COD_EMITENTE.value_or(0)); });
    const QString nome = livre(PastaLote(), NomeLoteNFe(pedido_.NUM_NF, numeroLote, agora().date()), false);
    const QFileInfo info(origem);
    // The signed bytes of this click's own signing are what the file holds; a resumed road reads
    // and checks the file.
    const QByteArray assinada = std::exchange(assinada_, {});
    // Told once the scope has rolled back and let go of the issuer's batch counter: another
    // workstation asking for a batch number does not wait for this user's click.
    OuPara<Parada, FileError>(
        [&] {
            GerarLoteNFe(pedido_.NUM_NF, numeroLote, info.path(), pasta, info.fileName(), versao_, agora().date(), nome,
                         assinada.isEmpty() ? nullptr : &assinada);
        },
        QStringLiteral("Erro na geração do lote da NFE!\n"));
    ponto(QStringLiteral("arquivo:geraLote"));
    registrar(t, {{&Pedido::XML_LOTE, relativoDoPasso(mes(), PastaLote(), nome)}, {&Pedido::SITNFE, 3}},
              QStringLiteral("geraLote"), QString(), QStringLiteral("0"), entrada(pedido_.XML_ASSINATURA), nome);
    encadeado_ = true;
    loteEscrito_ = QString::number(numeroLote);
    Transmitir();
}

void Emissao::Transmitir() {
    const QString origem = entradaExigida(&Pedido::XML_LOTE);
    // The number of the batch that this click wrote; a resumed road reads it from the batch file.
    QString numeroLote = std::exchange(loteEscrito_, {});
    if (numeroLote.isEmpty()) {
        const std::optional<QString> achado = NumeroDoLote(OuPara<FileError>([&] { return lerArquivo(origem); }));
        if (!achado) throw Parada{QStringLiteral("O arquivo do lote não traz o número do lote: ") + origem};
        numeroLote = *achado;
    }
    // The batch is on its way before a byte is posted: until its answer is kept, the order may be
    // at the authority and must not be edited or rebuilt.
    const bool marcadoAgora = pedido_.NUM_LOTE_NFE != numeroLote;
    // Marked by an earlier click whose answer was never kept: in 4.00 the key tells what became of
    // the batch before a byte is sent again; only an invoice the authority does not know goes again.
    if (!marcadoAgora && leiaute_->consultaPorChave && !consultarSituacao(MotivoConsulta::LotePerdido)) return;
    if (marcadoAgora) {
        TransactionScope marca = escopo();
        registrar(marca, {{&Pedido::NUM_LOTE_NFE, numeroLote}, {&Pedido::STATUS, 0}}, QString(), QString(), QString(),
                  QString(), QString());
    }
    const QString pasta = pastaDoMes(PastaTransmitidas());
    const QString nome = livre(PastaTransmitidas(),
                               QStringLiteral("RetornoNFe_") + pedido_.NUM_NF + u'_' +
                                   agora().date().toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".xml"),
                               true);
    const QFileInfo info(origem);
    bool naoEnviado = false;
    try {
        TransmitirLote(info.fileName(), info.path(), pasta, pedido_.NUM_NF, versao_,
                       pedido_.COD_UF_EMITENTE.value_or(0), pedido_.TP_AMB.value_or(0), modo_, detalhado_, false,
                       agora().date(), nome, &naoEnviado);
    } catch (const Parada &naoTransmitido) {
        // Provably not sent by this click (refused, not resolved, the handshake refused before the
        // request): the batch is not at the authority, unless an earlier click's send, which this
        // one repeated, may have got there.
        if (naoEnviado && marcadoAgora) {
            try {
                TransactionScope falha = escopo();
                atualizarPedido(falha, dm_, cod_, {{&Pedido::NUM_LOTE_NFE, QVariant()}});
                falha.commit();
            } catch (const DatabaseError &e) {
                // The mark stays: the order waits as for a batch that may have been sent.
                qWarning().noquote() << "Batch mark not removed:" << e.message();
            }
        }
        QList<Notice> avisos = naoTransmitido.avisos();
        // The batch may be at the authority: told on the transmission's own box, after its reason.
        if ((!naoEnviado || !marcadoAgora) && !avisos.isEmpty())
            avisos.last().text += QStringLiteral("\n\n") + kRespostaDoLotePerdida;
        throw Parada{QStringLiteral("O lote não foi transmitido."), avisos, naoTransmitido.semServidor()};
    }
    ponto(QStringLiteral("arquivo:fncNFeAutorizacaoPath"));
    TransactionScope t = escopo();
    registrar(t,
              {{&Pedido::XML_TRANSMISSAO, relativoDoPasso(mes(), PastaTransmitidas(), nome)},
               {&Pedido::SITNFE, 4},
               {&Pedido::NUM_LOTE_NFE, QVariant()}},
              QStringLiteral("fncNFeAutorizacaoPath"), QString(), QStringLiteral("0"), entrada(pedido_.XML_LOTE), nome);
    encadeado_ = true;
    ConsReciNFe();
}

void Emissao::gravarConsulta(const QString &nRec, const QString &statusRetorno, const QString &xmlEntrada) {
    auto consulta = consReciNFe_v310::NewConsReciNFe();
    consulta->Set_versao(versao_);
    consulta->Set_tpAmb(QString::number(pedido_.TP_AMB.value_or(0)));
    consulta->Set_nRec(nRec);
    QByteArray texto = consulta->OwnerDocument()->SaveToXML();
    // Sent as it stands: the query carries no declaration of its own inside the envelope.
    const qsizetype fimDeclaracao = texto.startsWith("<?xml") ? texto.indexOf("?>") : -1;
    if (fimDeclaracao >= 0) texto = texto.mid(fimDeclaracao + 2).trimmed();
    const QString pasta = pastaDoMes(PastaConsulta());
    const QString nome = livre(PastaConsulta(),
                               QStringLiteral("ConsReciNFe_") + nRec + u'_' +
                                   agora().date().toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".xml"),
                               false);
    OuPara<FileError>([&] { writeFileAtomically(pasta + QLatin1Char('/') + nome, texto); });
    ponto(QStringLiteral("arquivo:consReciNFe"));
    TransactionScope t = escopo();
    registrar(t,
              {{&Pedido::NUM_REC, nRec},
               {&Pedido::XML_CONSULTA, relativoDoPasso(mes(), PastaConsulta(), nome)},
               {&Pedido::SITNFE, 5}},
              QStringLiteral("consReciNFe"), QString(), statusRetorno, xmlEntrada, nome);
}

void Emissao::ConsReciNFe() {
    const QString origem = entradaExigida(&Pedido::XML_TRANSMISSAO);
    const QByteArray conteudo = OuPara<FileError>([&] { return lerArquivo(origem); });
    // The answer is read in memory; its file stays as the authority sent it.
    const QByteArray elemento = elementoDaResposta(conteudo, QStringLiteral("retEnviNFe"));
    if (elemento.isEmpty()) throw Parada{QStringLiteral("O retorno da transmissão não traz retEnviNFe: ") + origem};
    const auto ret = retEnviNFe_v310::LoadRetEnviNFeData(elemento);
    const QString nRec = ret->Get_infRec()->Get_nRec().trimmed();
    const QString cStat = ret->Get_cStat();
    const QString dh = ret->Get_dhRecbto();
    const QString protCStat = ret->Get_protNFe()->Get_infProt()->Get_cStat();
    const QString statusRetorno = protCStat.isEmpty() ? cStat : protCStat;
    // A batch answer whose status or receipt is not of its type cannot say where the batch stands:
    // the batch is taken as on its way and the key asked, as after an answer never kept.
    QString foraDoTipo = cStat.trimmed().isEmpty()
                             ? QStringLiteral("A resposta do lote não traz o código de situação (cStat).")
                             : ForaDoTipo(ValorDaResposta::cStat, cStat.trimmed());
    if (foraDoTipo.isEmpty()) foraDoTipo = ForaDoTipo(ValorDaResposta::nRec, nRec);
    if (!foraDoTipo.isEmpty()) {
        perguntarPelaChave({elemento, pedido_.XML_TRANSMISSAO, QFileInfo(origem).fileName(),
                            QStringLiteral("fncNfeRetAutorizacaoPath"), entrada(pedido_.XML_TRANSMISSAO), cStat,
                            ret->Get_xMotivo(), dh},
                           foraDoTipo);
        return;
    }
    if (leiaute_->indSinc && cStat.trimmed() == QLatin1String("104")) {
        // The synchronous answer: the batch processed, its invoice's protocol in the answer itself.
        const RespostaDaAutoridade resposta{elemento,
                                            pedido_.XML_TRANSMISSAO,
                                            QFileInfo(origem).fileName(),
                                            QStringLiteral("fncNfeRetAutorizacaoPath"),
                                            entrada(pedido_.XML_TRANSMISSAO),
                                            cStat,
                                            ret->Get_xMotivo(),
                                            dh};
        const Protocolo prot = ProtocoloDe(*ret->Get_protNFe()->Get_infProt(), pedido_.CHAVE_NFE);
        const QString duvida =
            prot.presente ? duvidaDe(prot)
                          : QStringLiteral("A resposta do lote (%1: %2) não traz o protocolo desta NF-e.")
                                .arg(cStat.trimmed(), ret->Get_xMotivo());
        if (duvida.isEmpty()) {
            concluir(prot, resposta);
        } else {
            perguntarPelaChave(resposta, duvida);
        }
        return;
    }
    if (nRec.isEmpty()) {
        painel(DesfechoEmissao::LoteRejeitado, PainelRetorno::Cor::Vermelho, QStringLiteral("Lote Rejeitado!"),
               {QStringLiteral("--  ") + dh + QStringLiteral("  --"), QStringLiteral("cStat: ") + cStat,
                QStringLiteral("xMotivo: ") + ret->Get_xMotivo()});
        versaoRecusada(cStat, cStat + QStringLiteral(": ") + ret->Get_xMotivo());
        // Refused at reception: the batch never reached processing. Back to sending it, so the
        // order is neither stuck nor taken for one at the authority.
        TransactionScope t = escopo();
        registrar(t, {{&Pedido::SITNFE, 3}, {&Pedido::NUM_LOTE_NFE, QVariant()}}, QString(), QString(), QString(),
                  QString(), QString());
        return;
    }
    tMed_ = TMedDaEspera(ret->Get_infRec()->Get_tMed());
    painel(DesfechoEmissao::LoteRecebido, PainelRetorno::Cor::Verde, QStringLiteral("Lote processado!"),
           {QStringLiteral("--  ") + dh + QStringLiteral("  --"), QStringLiteral("Nº Recibo: ") + nRec,
            QStringLiteral("xMotivo: ") + ret->Get_xMotivo()});
    gravarConsulta(nRec, CodigoParaRegistro(statusRetorno), entrada(pedido_.XML_TRANSMISSAO));
    encadeado_ = true;
    Retorno();
}

int Emissao::tMedDoLote() {
    if (tMed_ >= 0) return tMed_;
    try {
        const QByteArray conteudo = lerArquivo(entradaExigida(&Pedido::XML_TRANSMISSAO));
        const QByteArray elemento = elementoDaResposta(conteudo, QStringLiteral("retEnviNFe"));
        tMed_ = elemento.isEmpty()
                    ? kEsperaMaximaTMedSegundos
                    : TMedDaEspera(retEnviNFe_v310::LoadRetEnviNFeData(elemento)->Get_infRec()->Get_tMed());
    } catch (const std::exception &e) {
        qWarning().noquote() << "Batch answer's tMed not read:" << e.what();
        tMed_ = kEsperaMaximaTMedSegundos;
    }
    return tMed_;
}

// Whether the receipt may not be queried yet: within the batch's tMed after a 105, or within the
// program's wait after a 656. The time comes from the last query's LOGNFE row, so a restart keeps it.
// The first query of a receipt waits, in the click, for the rest of the batch answer's tMed since
// the answer was recorded: a query before the authority's mean time always gets 105, and each one
// counts toward the limit that ends in 656.
bool Emissao::consultaBloqueada() {
    const std::optional<UltimaConsulta> ultima =
        OuPara<DatabaseError>([&] { return ultimaConsultaDoRecibo(dm_, cod_); });
    if (!ultima || !ultima->DATAHORA.isValid()) return false;
    if (!ultima->respondida) {
        // A receipt that a duplicate named was processed long ago.
        if (ultima->STATUS_RETORNO == QLatin1String("204")) return false;
        const qint64 tMed = tMedDoLote();
        const qint64 restante = (agora().msecsTo(ultima->DATAHORA.addSecs(tMed)) + 999) / 1000;
        if (restante > 0) ambiente_.Espera(int(qMin(restante, tMed)));
        return false;
    }
    const bool consumoIndevido = ultima->STATUS_RETORNO == QLatin1String("656");
    if (!consumoIndevido && ultima->STATUS_RETORNO != QLatin1String("105")) return false;
    const QDateTime liberada =
        ultima->DATAHORA.addSecs(consumoIndevido ? kEsperaConsumoIndevidoSegundos : tMedDoLote());
    if (agora() >= liberada) return false;
    resultado_.desfecho =
        consumoIndevido ? DesfechoEmissao::AguardarConsumoIndevido : DesfechoEmissao::AguardarConsulta;
    resultado_.painel = {true, QString(), {}, PainelRetorno::Cor::Padrao};
    resultado_.consultarApos = liberada;
    return true;
}

void Emissao::Retorno() {
    if (consultaBloqueada()) return;
    const QString origem = entradaExigida(&Pedido::XML_CONSULTA);
    const QString pasta = pastaDoMes(PastaRetorno());
    const QString nome = livre(PastaRetorno(),
                               QStringLiteral("RetornoConsReciNFe_") + pedido_.NUM_NF + u'_' +
                                   agora().date().toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".xml"),
                               true);
    const QFileInfo info(origem);
    ParaComo(QStringLiteral("O recibo não foi consultado."), false, [&] {
        ConsultarRecibo(info.fileName(), info.path(), pasta, pedido_.NUM_NF, versao_,
                        pedido_.COD_UF_EMITENTE.value_or(0), pedido_.TP_AMB.value_or(0), modo_, true, false,
                        agora().date(), nome);
    });
    const QString relativo = relativoDoPasso(mes(), PastaRetorno(), nome);
    const QString arquivo = pasta + QLatin1Char('/') + nome;
    const QByteArray conteudo = OuPara<FileError>([&] { return lerArquivo(arquivo); });
    const QByteArray elemento = elementoDaResposta(conteudo, QStringLiteral("retConsReciNFe"));
    if (elemento.isEmpty()) throw Parada{QStringLiteral("O retorno da consulta não traz retConsReciNFe: ") + relativo};
    // Kept as the answer's element alone, a document any XML reader opens; the exchange it came in,
    // the request's envelope followed by the answer's, is two documents.
    OuPara<FileError>([&] { writeFileAtomically(arquivo, elemento); });
    ponto(QStringLiteral("arquivo:fncNfeRetAutorizacaoPath"));
    const auto ret = retConsReciNFe_v310::LoadRetConsReciNFeData(elemento);
    const QString cStat = ret->Get_cStat();
    const QString xMotivo = ret->Get_xMotivo();
    const QString dh = ret->Get_dhRecbto();

    // Only the protocol of this order's own key tells what became of it.
    Protocolo prot;
    const auto lista = ret->Get_protNFe();
    for (int i = 0; i < lista->Count() && !prot.presente; ++i)
        prot = ProtocoloDe(*lista->Get_Item(i)->Get_infProt(), pedido_.CHAVE_NFE);
    const QString entradaLog = entrada(pedido_.XML_CONSULTA);

    if (!prot.presente) {
        const QString codigo = cStat.trimmed();
        QStringList linhas{QStringLiteral("--  ") + dh + QStringLiteral("  --"), cStat + QStringLiteral(": ") + xMotivo};
        // Not a status: the receipt is queried again by the next click.
        if (const QString fora = ForaDoTipo(ValorDaResposta::cStat, codigo); !fora.isEmpty()) linhas << fora;
        if (codigo == QLatin1String("656")) {
            // The batch stays on its way: only the queries of its receipt wait.
            painel(DesfechoEmissao::ConsumoIndevido, PainelRetorno::Cor::Vermelho, QString(), linhas);
            resultado_.consultarApos = agora().addSecs(kEsperaConsumoIndevidoSegundos);
        } else {
            painel(DesfechoEmissao::EmProcessamento, PainelRetorno::Cor::Padrao,
                   QStringLiteral("Lote em processamento!"), linhas);
            if (codigo == QLatin1String("105")) resultado_.consultarApos = agora().addSecs(tMedDoLote());
            versaoRecusada(cStat, linhas.last());
        }
        TransactionScope t = escopo();
        if (codigo == QLatin1String("106") && !reenviado_) {
            // The receipt is unknown (expired or lost): send the stored batch again, byte for byte.
            registrar(t, {{&Pedido::SITNFE, 3}}, QStringLiteral("fncNfeRetAutorizacaoPath"), QString(),
                      CodigoParaRegistro(cStat), entradaLog, nome);
            reenviado_ = true;
            encadeado_ = true;
            Transmitir();
            return;
        }
        registrar(t, {}, QStringLiteral("fncNfeRetAutorizacaoPath"), QString(), CodigoParaRegistro(cStat), entradaLog,
                  nome);
        return;
    }
    const RespostaDaAutoridade resposta{
        elemento, relativo, nome, QStringLiteral("fncNfeRetAutorizacaoPath"), entradaLog, cStat, xMotivo, dh};
    const QString duvida = duvidaDe(prot);
    if (duvida.isEmpty()) {
        concluir(prot, resposta);
    } else if (leiaute_->consultaPorChave) {
        perguntarPelaChave(resposta, duvida);
    } else {
        // 3.10 has no query by the key: the receipt is queried again by the next click.
        TransactionScope t = escopo();
        registrar(t, {}, resposta.fnc, QString(), CodigoParaRegistro(cStat), entradaLog, nome);
        throw Parada{duvida + QStringLiteral("\nNada foi gravado como protocolo da nota. Clique em \"Transmitir\" "
                                            "de novo para consultar o recibo.")};
    }
}

// What the protocol of this order's key says, in the answer that carried it: authorised or denied
// (the nfeProc, then the row), a duplicate of a key received before, or a rejection.
void Emissao::concluir(const Protocolo &prot, const RespostaDaAutoridade &resposta) {
    const QString linhaData = QStringLiteral("--  ") + resposta.dhRecbto + QStringLiteral("  --");
    const QString linhaProtocolo = prot.cStat + QStringLiteral(": ") + prot.xMotivo;
    const auto registrarResposta = [&](TransactionScope &t, const ColunasPedido &colunas) {
        registrar(t, colunas, resposta.fnc, QString(), prot.cStat, resposta.entradaLog, resposta.nome);
    };
    if (Definitivo(prot)) {
        const bool autorizada = usoAutorizado(prot.cStat);
        OuPara<Parada, FileError>(
            [&] { EscreverProcNFe(pastaArquivos_, pedido_.XML, pedido_.CHAVE_NFE, resposta.elemento, versao_); },
            QStringLiteral("Erro na geração do arquivo!\n"));
        ponto(QStringLiteral("nfeProc"));
        TransactionScope t = escopo();
        registrarResposta(t, {{&Pedido::NUM_PROT, prot.nProt},
                              {&Pedido::DHRECBTO_ENVNFE, Momento(resposta.dhRecbto)},
                              {&Pedido::CSTAT, prot.cStat},
                              {&Pedido::PATH, resposta.relativo},
                              {&Pedido::STATUS, autorizada ? 1 : -1},
                              {&Pedido::DATAHORA_AUTORIZACAO, Momento(prot.dhRecbto)},
                              {&Pedido::XML_RETORNO, resposta.relativo},
                              {&Pedido::SITNFE, 6},
                              {&Pedido::NUM_LOTE_NFE, QVariant()}});
        if (autorizada) {
            // The protocol tells the clerk what became of the invoice; the batch's own status only
            // that it was processed.
            resultado_.avisos.append({linhaProtocolo});
            painel(DesfechoEmissao::Autorizada, PainelRetorno::Cor::Verde, QStringLiteral("NFe Autorizada!"),
                   {linhaData, linhaProtocolo, QStringLiteral("Nº Protocolo: ") + prot.nProt});
        } else {
            painel(DesfechoEmissao::UsoDenegado, PainelRetorno::Cor::Vermelho, QStringLiteral("Uso Denegado"),
                   {linhaData, linhaProtocolo, QStringLiteral("Nº Protocolo: ") + prot.nProt});
        }
        return;
    }

    if (prot.cStat == QLatin1String("204")) {
        // A duplicate: the same key was received before.
        TransactionScope t = escopo();
        if (leiaute_->consultaPorChave) {
            // Its key says what became of it.
            registrarResposta(t, {});
            consultarSituacao(MotivoConsulta::SemProtocolo);
            return;
        }
        // 3.10: the receipt it was received in, which the text names.
        static const QRegularExpression recibo(QStringLiteral("\\[nRec:\\s*(\\d{15})\\s*\\]"));
        const QRegularExpressionMatch nomeado = recibo.match(prot.xMotivo);
        if (nomeado.hasMatch() && nomeado.captured(1) != pedido_.NUM_REC && !reciboNomeado_) {
            registrarResposta(t, {});
            reciboNomeado_ = true;
            gravarConsulta(nomeado.captured(1), prot.cStat, resposta.nome);
            encadeado_ = true;
            Retorno();
            return;
        }
        registrarResposta(t, {});
        painel(DesfechoEmissao::Rejeitada, PainelRetorno::Cor::Vermelho, QStringLiteral("Rejeição:"),
               {linhaData, linhaProtocolo});
        throw Parada{QStringLiteral("A NF-e já está na SEFAZ (duplicidade) e o retorno não indica o recibo em que "
                                    "foi recebida.\n") +
                     linhaProtocolo};
    }

    // Refused: the number may be used again once the order is corrected.
    TransactionScope t = escopo();
    registrarResposta(t, {{&Pedido::NUM_PROT, TextoOuNulo(prot.nProt)},
                          {&Pedido::DHRECBTO_ENVNFE, Momento(resposta.dhRecbto)},
                          {&Pedido::CSTAT, prot.cStat},
                          {&Pedido::PATH, resposta.relativo},
                          {&Pedido::STATUS, -1},
                          {&Pedido::DATAHORA_AUTORIZACAO, Momento(prot.dhRecbto)}});
    painel(DesfechoEmissao::Rejeitada, PainelRetorno::Cor::Vermelho, QStringLiteral("Rejeição:"),
           {linhaData, linhaProtocolo});
    // The rejection is what the clerk must act on; the batch's own status only says it was processed.
    resultado_.avisos.append({linhaProtocolo + QStringLiteral("\n\nArquivo de NFe retornado com erros.\n\n(") +
                              resposta.cStat + QStringLiteral(": ") + resposta.xMotivo + QStringLiteral(")")});
}

// Layout 4.00: asks the authority by the order's key (consSitNFe) what became of its invoice, and
// settles the order by the answer: authorised or denied by the protocol it carries, as by the
// receipt's. True when the authority does not know the key (217) of a batch that may be lost: the
// caller sends the same batch again. Anything else stops the click, the batch still on its way.
bool Emissao::consultarSituacao(MotivoConsulta motivo) {
    auto consulta = consSitNFe_v400::NewConsSitNFe();
    consulta->Set_versao(versao_);
    consulta->Set_tpAmb(QString::number(pedido_.TP_AMB.value_or(0)));
    consulta->Set_xServ(QStringLiteral("CONSULTAR"));
    consulta->Set_chNFe(pedido_.CHAVE_NFE);
    QByteArray texto = consulta->OwnerDocument()->SaveToXML();
    texto = texto.mid(texto.indexOf("<consSitNFe"));
    const QString dia = agora().date().toString(QStringLiteral("ddMMyyyy"));
    // Neither the query nor its answer replaces an earlier one's file.
    const QString pastaConsulta = pastaDoMes(PastaConsulta());
    const QString nomeConsulta = livre(
        PastaConsulta(), QStringLiteral("ConsSitNFe_") + pedido_.CHAVE_NFE + u'_' + dia + QStringLiteral(".xml"), true);
    OuPara<FileError>([&] { writeFileAtomically(pastaConsulta + QLatin1Char('/') + nomeConsulta, texto); });
    const QString pasta = pastaDoMes(PastaRetorno());
    const QString nome = livre(
        PastaRetorno(), QStringLiteral("RetornoConsSitNFe_") + pedido_.NUM_NF + u'_' + dia + QStringLiteral(".xml"),
        true);
    ParaComo(QStringLiteral("A situação da NF-e não foi consultada na SEFAZ."), false, [&] {
        ConsultarSituacao(nomeConsulta, pastaConsulta, pasta, nome, pedido_.COD_UF_EMITENTE.value_or(0),
                          pedido_.TP_AMB.value_or(0), modo_, true);
    });
    const QString relativo = relativoDoPasso(mes(), PastaRetorno(), nome);
    const QString arquivo = pasta + QLatin1Char('/') + nome;
    const QByteArray elemento =
        elementoDaResposta(OuPara<FileError>([&] { return lerArquivo(arquivo); }), QStringLiteral("retConsSitNFe"));
    if (elemento.isEmpty()) throw Parada{QStringLiteral("O retorno da consulta não traz retConsSitNFe: ") + relativo};
    OuPara<FileError>([&] { writeFileAtomically(arquivo, elemento); });
    const QString fnc = QStringLiteral("fncNfeConsultaProtocoloPath");
    ponto(QStringLiteral("arquivo:") + fnc);
    const auto ret = retConsSitNFe_v400::LoadRetConsSitNFeData(elemento);
    const QString cStat = ret->Get_cStat().trimmed();
    const QString linha = cStat + QStringLiteral(": ") + ret->Get_xMotivo();
    const Protocolo prot = ProtocoloDe(*ret->Get_protNFe()->Get_infProt(), pedido_.CHAVE_NFE);
    const QString duvida = prot.presente && Definitivo(prot) ? duvidaDe(prot) : QString();
    if (prot.presente && Definitivo(prot) && duvida.isEmpty()) {
        concluir(prot, {elemento, relativo, nome, fnc, nomeConsulta, cStat, ret->Get_xMotivo(), ret->Get_dhRecbto()});
        return false;
    }
    TransactionScope t = escopo();
    registrar(t, {}, fnc, QString(), CodigoParaRegistro(cStat), nomeConsulta, nome);
    if (!duvida.isEmpty()) {
        throw Parada{duvida + QStringLiteral("\nA consulta da chave na SEFAZ (%1) também não trouxe um protocolo que "
                                            "seja desta nota: nada foi gravado nem reenviado. Clique em "
                                            "\"Transmitir\" de novo mais tarde.")
                                  .arg(linha)};
    }
    if (cStat == QLatin1String("217") && motivo == MotivoConsulta::LotePerdido) return true;
    if (motivo == MotivoConsulta::SemProtocolo) {
        throw Parada{QStringLiteral("A NF-e já foi recebida pela SEFAZ, mas a consulta da chave não trouxe o seu "
                                    "protocolo.\n") +
                     linha};
    }
    throw Parada{(duvida_.isEmpty() ? QString() : duvida_ + u'\n') +
                 QStringLiteral("O lote pode já estar na SEFAZ e a consulta da chave não disse o que houve com a "
                                "NF-e: nada foi reenviado. Clique em \"Transmitir\" de novo.\n") +
                 linha};
}

ResultadoTransmissao Emissao::executar() {
    try {
        recarregar();
        resultado_.sitNFe = pedido_.SITNFE.value_or(0);
        resultado_.STATUS = pedido_.STATUS.value_or(0);
        const SituacaoPedido situacao = situacaoDoPedido(pedido_);
        // The click of an authorised order registers events, which the window runs.
        if (situacao.STATUS == 1) return resultado_;
        const QString recusa = MotivoRecusa(situacao, AcaoPedido::Transmitir);
        if (!recusa.isEmpty()) throw Parada{recusa};
        if (!OuPara<DatabaseError>([&] { return pedidoTemItens(dm_, cod_); }))
            throw Parada{QStringLiteral("Não existem produtos cadastrados nessa nota.")};
        try {
            pastaArquivos_ = PastaArquivosDoPedido(dm_, cod_);
        } catch (const DatabaseError &e) {
            throw Parada{e.message()};
        }
        if (pastaArquivos_.trimmed().isEmpty()) {
            throw Parada{
                QStringLiteral("O emitente desta nota não tem pasta de arquivos definida.\n"
                               "Informe a pasta no cadastro do emitente e tente novamente...")};
        }
        lerConfiguracao();
        int passo = regerar_ ? 0 : qMax(0, pedido_.SITNFE.value_or(0));
        if (emitirDeNovo(passo)) passo = 0;
        switch (passo) {
            case 0:
                GerarNota();
                break;
            case 1:
                Assinar();
                break;
            case 2:
                GerarLote();
                break;
            case 3:
                Transmitir();
                break;
            case 4:
                ConsReciNFe();
                break;
            case 5:
                Retorno();
                break;
            default:
                break;
        }
    } catch (const Parada &parada) {
        resultado_.error = parada.message();
        resultado_.avisos.append(parada.avisos());
        if (aconselhar400_ && parada.semServidor()) AcrescentarLeiaute310Recusado(resultado_.avisos);
    } catch (const std::exception &e) {
        resultado_.error = QStringLiteral("Erro na transmissão da NFE!\n") + QString::fromUtf8(e.what());
        resultado_.avisos.append({resultado_.error, UserQuestions::Icon::Error});
    }
    try {
        Pedido final;
        relerDoPedido(dm_, cod_, {&Pedido::SITNFE, &Pedido::STATUS}, final);
        resultado_.sitNFe = final.SITNFE.value_or(0);
        resultado_.STATUS = final.STATUS.value_or(0);
    } catch (const DatabaseError &e) {
        // The clerk must know that what the window shows next (the list, the DANFE) may not be
        // where the order stands.
        resultado_.avisos.append({kSituacaoNaoRelida + e.message(), UserQuestions::Icon::Warning});
    }
    return resultado_;
}

}  // namespace

void esperaBloqueante(int segundos) {
    if (segundos <= 0) return;
    // Waiting for the authority to process the batch is waiting on the network: the clerk sees the
    // same waiting window as during the requests around it, and may end it there.
    bool interrompida = false;
    waitOnNetwork([&](const StopRequest &stop) {
        const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
        while (!stop && std::chrono::steady_clock::now() < fim)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                std::chrono::milliseconds(100), fim - std::chrono::steady_clock::now()));
        interrompida = stop;
    });
    // The receipt stays to be queried by the next click, as after any stop before the query.
    if (interrompida)
        throw Parada{QStringLiteral("A espera pelo processamento do lote foi interrompida.\n"
                                    "Clique em \"Transmitir\" para consultar o recibo.")};
}

ResultadoTransmissao TransmitirPedido(TDM1 &dm, int codPedidos, const AmbienteEmissao &ambiente) {
    return Emissao(dm, codPedidos, ambiente).executar();
}
