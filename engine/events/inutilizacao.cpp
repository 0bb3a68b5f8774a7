#include "engine/events/inutilizacao.h"

#include "common/atomic_file.h"
#include "engine/configuration.h"
#include "engine/database/issuing_records.h"
#include "engine/database/pedido_records.h"
#include "engine/database/sql_statement.h"
#include "engine/events/authority_texts.h"
#include "engine/issuing/answer_values.h"
#include "engine/issuing/contingencia.h"
#include "engine/issuing/issuing_steps.h"
#include "engine/issuing/parada.h"
#include "engine/issuing/road_files.h"
#include "engine/issuing/road_layout.h"
#include "engine/orders/order_rules.h"
#include "engine/text_helpers.h"
#include "messages/consStatServ_v310.h"
#include "messages/inutNFe_v310.h"
#include "messages/retConsStatServ_v310.h"
#include "messages/retInutNFe_v310.h"
#include "nfe_model/nfe_namespaces.h"
#include "transport/service_calls.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <exception>
#include <optional>

namespace {

QString PastaInutilizacao() { return QStringLiteral("Inutilizacao"); }
QString PastaInutAssinar() { return QStringLiteral("1. Assinar"); }
QString PastaInutAssinadas() { return QStringLiteral("2. Assinadas_ATransmitir"); }
QString PastaInutRetorno() { return QStringLiteral("3. Retorno"); }

const QString kErroStatus = QStringLiteral("Erro ao tentar Consultar Status Webservice da Nota Fiscal Eletronica");

// A whole number written without leading zeros, within [minimo, maximo].
std::optional<qint64> Inteiro(const QString &texto, qint64 minimo, qint64 maximo) {
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,12}$"));
    const QString t = texto.trimmed();
    if (!digitos.match(t).hasMatch()) return std::nullopt;
    const qint64 n = t.toLongLong();
    if (n < minimo || n > maximo) return std::nullopt;
    return n;
}

struct Faixa {
    QString cnpj, serie, modelo, ano, numIni, numFin, cUF, tpAmb, justificativa, servico, versao, id;
    qint64 ini = 0, fin = 0;
    int serieNum = 0;
    // The layout of the configuration, read before anything else.
    const RegistroLeiaute *leiaute = nullptr;
};

struct RespostaInut {
    QString cStat, xMotivo, dhRecbto, nProt, tpAmb, cUF, ano, CNPJ, mod, serie, nNFIni, nNFFin, versao;
};

std::optional<RespostaInut> LerRespostaInut(const QString &caminho) {
    QByteArray conteudo;
    if (!ranThrough<FileError>([&] { conteudo = lerArquivo(caminho); })) return std::nullopt;
    const QByteArray elemento = answerElement(conteudo, QStringLiteral("retInutNFe"));
    if (elemento.isEmpty()) return std::nullopt;
    try {
        const auto ret = retInutNFe_v310::LoadRetInutNFeData(elemento);
        const auto inf = ret->Get_infInut();
        return RespostaInut{inf->Get_cStat().trimmed(), inf->Get_xMotivo().trimmed(), inf->Get_dhRecbto().trimmed(),
                            inf->Get_nProt().trimmed(), inf->Get_tpAmb().trimmed(),   inf->Get_cUF().trimmed(),
                            inf->Get_ano().trimmed(),   inf->Get_CNPJ().trimmed(),    inf->Get_mod().trimmed(),
                            inf->Get_serie().trimmed(), inf->Get_nNFIni().trimmed(),  inf->Get_nNFFin().trimmed(),
                            ret->Get_versao().trimmed()};
    } catch (const std::exception &e) {
        qWarning().noquote() << "Inutilização answer not read:" << caminho << e.what();
        return std::nullopt;
    }
}

// The answer registers this very range (the authority echoes the request's fields). For the answer
// to the request just sent, an echo left out is not held against it; an answer found on disk must
// name the whole range.
bool RegistraFaixa(const RespostaInut &r, const Faixa &f, bool exigirEco) {
    const auto num = [](const QString &t) { return Inteiro(t, 0, 999999999); };
    const auto igual = [exigirEco](const QString &eco, bool confere) {
        return (!exigirEco && eco.isEmpty()) || confere;
    };
    return r.cStat == QStringLiteral("102") && !r.nProt.isEmpty() && igual(r.tpAmb, r.tpAmb == f.tpAmb) &&
           igual(r.cUF, r.cUF == f.cUF) && igual(r.ano, r.ano == f.ano) &&
           igual(r.CNPJ, DocumentoLimpo(r.CNPJ) == f.cnpj) && igual(r.mod, r.mod == f.modelo) &&
           igual(r.serie, num(r.serie) == f.serieNum) && igual(r.nNFIni, num(r.nNFIni) == f.ini) &&
           igual(r.nNFFin, num(r.nNFFin) == f.fin);
}

// The element `nome` of a file as the transport writes it (or of a kept exchange), from its start tag.
QByteArray ElementoDoArquivo(const QString &caminho, const QString &nome) {
    const QByteArray elemento = answerElement(lerArquivo(caminho), nome);
    const qsizetype inicio = elemento.indexOf("<" + nome.toUtf8());
    return inicio < 0 ? QByteArray() : elemento.mid(inicio).trimmed();
}

// The procInutNFe of an accepted 4.00 inutilização, from the request as it was sent and the answer,
// written whole before the row that records the range.
void GravarProcInut(const QString &transmitido, const QString &resposta, const QString &destino) {
    QByteArray inut, ret;
    OuPara<FileError>([&] {
        inut = ElementoDoArquivo(transmitido, QStringLiteral("inutNFe"));
        ret = ElementoDoArquivo(resposta, QStringLiteral("retInutNFe"));
    });
    if (inut.isEmpty() || ret.isEmpty())
        throw Parada{QStringLiteral("O procInutNFe não pôde ser montado: ") + QFileInfo(destino).fileName()};
    OuPara<FileError>([&] {
        writeFileAtomically(destino, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe xmlns=\"" +
                                         QByteArray(NFE_NAMESPACE) + "\" versao=\"4.00\">" + inut + ret +
                                         "</ProcInutNFe>");
    });
}

struct Emitente {
    int cod = 0;
    QString pasta;
};

class Inutilizacao {
public:
    Inutilizacao(TDM1 &dm, const DadosInutilizacao &dados, const AmbienteInutilizacao &ambiente)
        : dm_(dm), dados_(dados), ambiente_(ambiente) {}

    ResultadoInutilizacao executar();

private:
    void conferir();
    void buscarEmitente();
    void buscarPedidos();
    bool recuperar();
    void registrar(const RespostaInut &resposta, const QString &mes, const QString &nomeRequisicao,
                   const QString &nomeTransmitido, const QString &nomeResposta);
    QString pasta(const QString &mes, const QString &estagio) const {
        return caminhoArmazenado(pastaArquivos_,
                                 mes + QLatin1Char('/') + PastaInutilizacao() + QLatin1Char('/') + estagio);
    }
    QString criar(const QString &mes, const QString &estagio) const {
        const QString p = pasta(mes, estagio);
        if (!QDir().mkpath(p)) throw Parada{QStringLiteral("Pasta não criada: ") + p};
        return p;
    }
    static QString relativo(const QString &mes, const QString &estagio, const QString &nome) {
        return QLatin1Char('\\') + mes + QLatin1Char('\\') + PastaInutilizacao() + QLatin1Char('\\') + estagio +
               QLatin1Char('\\') + nome;
    }

    TDM1 &dm_;
    DadosInutilizacao dados_;
    AmbienteInutilizacao ambiente_;
    Faixa faixa_;
    Emitente emitente_;
    QString pastaArquivos_;
    int modo_ = 0;
    bool detalhado_ = false;
    QList<int> pedidos_;  // the orders to mark
    ResultadoInutilizacao resultado_;
};

void Inutilizacao::conferir() {
    const Configuracoes c = CarregarConfiguracao(PasswordScope::RemoteOnly);
    Faixa &f = faixa_;
    f.leiaute = &RegistroDoLeiaute(OuPara<ErroConfiguracao>([&] { return LeiauteDaConfiguracao(c.VersaoXML); }));
    modo_ = c.ModoTransmissao;
    // The contingency services void no numbers: said before anything is signed or sent.
    const QString semInutilizacao = MotivoInutilizacaoEmContingencia(ContingenciaConfigurada());
    if (!semInutilizacao.isEmpty()) throw Parada{semInutilizacao};
    detalhado_ = c.RetornoDetalhado;
    f.tpAmb = QString::number(c.AmbieteDestino + 1);
    f.versao = dados_.VERSAO.trimmed().isEmpty() ? c.VersaoXMLInut.trimmed() : dados_.VERSAO.trimmed();
    // The request's version is the layout it travels in: a new configuration says 4.00 for the
    // inutilização too, which a 3.10 service would refuse, and 4.00 services take nothing else.
    const std::optional<Leiaute> versaoPedida = LeiauteDaVersao(f.versao);
    if (f.versao.isEmpty() || f.leiaute->soVersaoDoLeiaute || (versaoPedida && *versaoPedida != f.leiaute->leiaute))
        f.versao = VersaoDoLeiaute(f.leiaute->leiaute);
    f.servico = dados_.SERVICO.trimmed().isEmpty() ? c.xServico.trimmed() : dados_.SERVICO.trimmed();
    if (f.servico.isEmpty()) f.servico = QStringLiteral("INUTILIZAR");

    f.justificativa = TextoLimpo(dados_.JUSTIFICATIVA);
    if (f.justificativa.size() < 15 || f.justificativa.size() > 255)
        throw Parada{QStringLiteral("O campo Justificativa deve conter no mínimo 15 dígitos e no máximo 255 dígitos.")};
    f.ano = dados_.ANO.trimmed();
    if (!QRegularExpression(QStringLiteral("^[0-9]{2}$")).match(f.ano).hasMatch())
        throw Parada{QStringLiteral("O campo Ano deve conter 2 dígitos.(Ex.: 2016 = 16).")};
    f.cnpj = DocumentoLimpo(dados_.CNPJ);
    if (f.cnpj.size() != 14) throw Parada{QStringLiteral("O CNPJ do emitente deve ter 14 dígitos.")};
    f.modelo = dados_.MODELO.trimmed();
    if (!QRegularExpression(QStringLiteral("^[0-9]{2}$")).match(f.modelo).hasMatch())
        throw Parada{QStringLiteral("O modelo do documento deve ter 2 dígitos.")};
    if (dados_.COD_UF < 11 || dados_.COD_UF > 99) throw Parada{QStringLiteral("Escolha a UF do emitente.")};
    f.cUF = QString::number(dados_.COD_UF);
    const auto serie = Inteiro(dados_.SERIE, 0, 999);
    if (!serie) throw Parada{QStringLiteral("A série deve ser um número inteiro de 0 a 999.")};
    const auto ini = Inteiro(dados_.NUM_INI, 1, 999999999);
    const auto fin = Inteiro(dados_.NUM_FIN, 1, 999999999);
    if (!ini || !fin)
        throw Parada{QStringLiteral("Os números inicial e final devem ser números inteiros de 1 a 999999999.")};
    if (*ini > *fin) throw Parada{QStringLiteral("O número final não pode ser menor que o número inicial.")};
    f.serieNum = int(*serie);
    f.ini = *ini;
    f.fin = *fin;
    // Written without leading zeros, as the schema wants them; the zeros go in the identifier only.
    f.serie = QString::number(*serie);
    f.numIni = QString::number(*ini);
    f.numFin = QString::number(*fin);
    f.id = IdInutilizacao(f.cUF, f.ano, f.cnpj, f.modelo, f.serie, f.numIni, f.numFin);
}

void Inutilizacao::buscarEmitente() {
    BufferedQuery q;
    OuPara<DatabaseError>([&] {
        q.open(dm_, QStringLiteral("select COD_SINTEGRA_INFO, CGC, PATH_ARQUIVOS from SINTEGRA_INFO "
                                   "where COD_SINTEGRA_INFO <> 0 order by COD_SINTEGRA_INFO"));
    });
    for (q.first(); !q.eof(); q.next()) {
        RowReader r = q.reader();
        if (DocumentoLimpo(r.text(QStringLiteral("CGC"))) != faixa_.cnpj) continue;
        emitente_ = {r.integer(QStringLiteral("COD_SINTEGRA_INFO")), r.text(QStringLiteral("PATH_ARQUIVOS")).trimmed()};
        break;
    }
    if (emitente_.cod == 0) throw Parada{QStringLiteral("Nenhum emitente cadastrado com o CNPJ %1.").arg(faixa_.cnpj)};
    pastaArquivos_ = dados_.PastaArquivos.trimmed().isEmpty() ? emitente_.pasta : dados_.PastaArquivos.trimmed();
    if (pastaArquivos_.isEmpty())
        throw Parada{QStringLiteral("O emitente do CNPJ %1 não tem pasta de arquivos.").arg(faixa_.cnpj)};
}

void Inutilizacao::buscarPedidos() {
    QList<ColunaPedido> lidas = ColunasSituacao();
    lidas << &Pedido::SERIE_NF << &Pedido::MODELO_NF << &Pedido::CNPJ_EMITENTE;
    const records::ColumnTable<Pedido> colunas = PedidoColumns().only(lidas);
    const QString tpAmb = PedidoColumns().name(&Pedido::TP_AMB);
    BufferedQuery q;
    OuPara<DatabaseError>([&] {
        q.open(dm_,
               QStringLiteral("select %1 from %2 where %3 = :%3").arg(colunas.selectList(), colunas.table(), tpAmb),
               {{tpAmb, faixa_.tpAmb.toInt()}});
    });
    const auto num = [](const QString &t) { return Inteiro(t, 0, 999999999); };
    for (q.first(); !q.eof(); q.next()) {
        Pedido p;
        try {
            colunas.load(q.record(), p);
        } catch (const DatabaseError &e) {
            throw Parada{e.message()};
        }
        const auto numero = num(p.NUM_NF);
        if (!numero || *numero < faixa_.ini || *numero > faixa_.fin) continue;
        if (num(p.SERIE_NF) != faixa_.serieNum) continue;
        if (p.MODELO_NF.trimmed() != faixa_.modelo) continue;
        if (DocumentoLimpo(p.CNPJ_EMITENTE) != faixa_.cnpj) continue;
        SituacaoPedido s = situacaoDoPedido(p);
        s.NUM_NF = QString::number(*numero);  // as the range counts it
        // Voiding a number whose invoice may already be at the authority could issue it twice.
        if (orderMayBeAtAuthority(s)) throw Parada{MotivoRecusa(s, AcaoPedido::Inutilizar)};
        // Authorised, cancelled, voided and denied invoices keep their own standing.
        if (!acoesDoPedido(s).inutilizar) continue;
        pedidos_ << p.COD_PEDIDOS;
    }
}

// An accepted answer that reached the disk while its row did not (the program stopped between
// them): the authority holds the range, a new request would only get the duplicate.
bool Inutilizacao::recuperar() {
    for (const ArquivoDeRetorno &arquivo :
         ArquivosDeRetorno(pastaArquivos_, PastaInutilizacao() + QLatin1Char('/') + PastaInutRetorno())) {
        const QString &mes = arquivo.mes;
        const QString &nome = arquivo.nome;
        const auto resposta = LerRespostaInut(arquivo.caminho);
        if (!resposta || !RegistraFaixa(*resposta, faixa_, true)) continue;
        BufferedQuery q;
        OuPara<DatabaseError>([&] {
            q.open(dm_, QStringLiteral("select COD_INUTILIZACAO from INUTILIZACAO_NF where NUM_PROT_NF = :NUM_PROT_NF"),
                   {{QStringLiteral("NUM_PROT_NF"), resposta->nProt}});
        });
        if (!q.isEmpty()) continue;
        // The request and the transmitted file carry the answer's name without "Retorno_".
        const QString requisicao = nome.startsWith(QStringLiteral("Retorno_")) ? nome.mid(8) : QString();
        QString transmitido = requisicao;
        if (transmitido.endsWith(QStringLiteral("_.xml"))) transmitido = transmitido.chopped(5) + ".xml";
        const bool temRequisicao =
            !requisicao.isEmpty() && QFileInfo::exists(Unir(pasta(mes, PastaInutAssinar()), requisicao));
        const bool temTransmitido =
            !transmitido.isEmpty() && QFileInfo::exists(Unir(pasta(mes, PastaInutAssinadas()), transmitido));
        const std::optional<Leiaute> daResposta = LeiauteDaVersao(resposta->versao);
        if (daResposta && RegistroDoLeiaute(*daResposta).procInutNFe && temTransmitido) {
            GravarProcInut(Unir(pasta(mes, PastaInutAssinadas()), transmitido), arquivo.caminho,
                           Unir(pasta(mes, PastaInutRetorno()), NomeProcInutilizacao(nome)));
        }
        registrar(*resposta, mes, temRequisicao ? requisicao : QString(), temTransmitido ? transmitido : QString(),
                  nome);
        return true;
    }
    return false;
}

void Inutilizacao::registrar(const RespostaInut &resposta, const QString &mes, const QString &nomeRequisicao,
                             const QString &nomeTransmitido, const QString &nomeResposta) {
    const QDateTime momento = MomentoDoTexto(resposta.dhRecbto, ambiente_.FusoHorario);
    TransactionScope t = OuPara<DatabaseError>([&] { return TransactionScope(dm_); });
    const auto caminhoOuNulo = [&](const QString &estagio, const QString &nome) {
        return nome.isEmpty() ? QString() : relativo(mes, estagio, nome);
    };
    InutilizacaoNF inutilizacao;
    inutilizacao.DATAHORA_INUT = momento;
    inutilizacao.NUM_PROT_NF = resposta.nProt;
    inutilizacao.COD_INUTILIZACAO_NF = emitente_.cod;
    inutilizacao.TP_AMB = faixa_.tpAmb;
    inutilizacao.SERVICO = faixa_.servico;
    inutilizacao.COD_UF = faixa_.cUF;
    inutilizacao.ANO = faixa_.ano;
    inutilizacao.CNPJ = faixa_.cnpj;
    inutilizacao.MOD_DOC = faixa_.modelo;
    inutilizacao.XML_RETORNO = caminhoOuNulo(PastaInutRetorno(), nomeResposta);
    inutilizacao.SERIE_NF = faixa_.serie;
    inutilizacao.NUM_INI = faixa_.numIni;
    inutilizacao.NUM_FIN = faixa_.numFin;
    inutilizacao.JUSTIFICATIVA = faixa_.justificativa;
    inutilizacao.ID = faixa_.id;
    inutilizacao.XML_ASSINAR = caminhoOuNulo(PastaInutAssinar(), nomeRequisicao);
    inutilizacao.XML_ASSINADAS = caminhoOuNulo(PastaInutAssinadas(), nomeTransmitido);
    inutilizacao.STATUS = resposta.cStat;
    inutilizacao.MOTIVO = resposta.xMotivo.left(255);
    OuPara<DatabaseError>([&] { InserirRegistro(dm_, InutilizacaoNFColumns(), inutilizacao); });
    const records::ColumnTable<Pedido> &pedidos = PedidoColumns();
    const QString status = pedidos.name(&Pedido::STATUS);
    for (int cod : pedidos_) {
        OuPara<DatabaseError>([&] {
            executeSql(dm_,
                       QStringLiteral("update %1 set %2 = 2 where %3 = :%3 and (%2 is null or %2 <> 1)")
                           .arg(pedidos.table(), status, pedidos.keyColumn()),
                       {{pedidos.keyColumn(), cod}}, SqlCommit::Later);
        });
    }
    OuPara<DatabaseError>([&] { t.commit(); });
    resultado_.pedidosMarcados = int(pedidos_.size());
    resultado_.ok = true;
    resultado_.painel = {true,
                         QStringLiteral("Inutilização realidade com sucesso."),
                         {QStringLiteral("--  ") + resposta.dhRecbto + QStringLiteral("  --"),
                          QStringLiteral("Nº Protocolo: ") + resposta.nProt},
                         PainelRetorno::Cor::Verde};
}

ResultadoInutilizacao Inutilizacao::executar() {
    try {
        conferir();
        buscarEmitente();
        buscarPedidos();
        if (recuperar()) return resultado_;

        const QDateTime agora = ambiente_.Relogio();
        const QDate dia = agora.date();
        const QString mes = monthText(dia);
        const QString pastaAssinar = criar(mes, PastaInutAssinar());
        const QString pastaAssinadas = criar(mes, PastaInutAssinadas());
        const QString pastaRetorno = criar(mes, PastaInutRetorno());

        // One suffix for the three files, so that none replaces a file of an earlier attempt and the
        // answer's name leads back to its request.
        const QString base =
            QStringLiteral("Inut_NF_") + faixa_.numIni + QLatin1Char('_') + faixa_.numFin + QLatin1Char('_') + Dia(dia);
        QString nomeRequisicao, nomeTransmitido, nomeResposta;
        for (int n = 1;; ++n) {
            if (n > 9999) throw Parada{QStringLiteral("Nenhum nome livre para ") + base};
            const QString sufixo = n == 1 ? QString() : QStringLiteral("_%1").arg(n);
            nomeRequisicao = base + sufixo + QStringLiteral("_.xml");
            nomeTransmitido = base + sufixo + QStringLiteral(".xml");
            nomeResposta = QStringLiteral("Retorno_") + nomeRequisicao;
            if (!QFileInfo::exists(Unir(pastaAssinar, nomeRequisicao)) &&
                !QFileInfo::exists(Unir(pastaAssinadas, nomeTransmitido)) &&
                !QFileInfo::exists(Unir(pastaRetorno, nomeResposta)) &&
                !QFileInfo::exists(Unir(pastaRetorno, NomeProcInutilizacao(nomeResposta))))
                break;
        }

        const Faixa &f = faixa_;
        ParaComo(QStringLiteral("Erro ao gerar a inutilização...\nVerifique e tente novamente..."), true, [&] {
            GerarInutilizacao(f.id, f.versao, f.servico, f.ano, f.cnpj, f.modelo, f.serie, f.numIni, f.numFin,
                              f.justificativa, pastaAssinar + QLatin1Char('/'), f.cUF, f.tpAmb, dia, nomeRequisicao);
        });
        ParaComo(QStringLiteral("Erro ao Assinar a inutilização...\nVerifique e tente novamente..."), true,
                 [&] { AssinarDocumento(pastaAssinar, nomeRequisicao); });

        // The transmitted file: the signed document from its root element on, byte for byte.
        const QByteArray assinado = OuPara<FileError>([&] { return lerArquivo(Unir(pastaAssinar, nomeRequisicao)); });
        const qsizetype inicio = assinado.indexOf("<inutNFe");
        if (inicio < 0) throw Parada{QStringLiteral("O arquivo assinado não contém inutNFe: ") + nomeRequisicao};
        OuPara<FileError>([&] { writeFileAtomically(Unir(pastaAssinadas, nomeTransmitido), assinado.mid(inicio)); });

        ParaComo(QStringLiteral("Erro Transmitir a inutilização...\nVerifique e tente novamente..."), true, [&] {
            TransmitirInutilizacao(nomeTransmitido, pastaAssinadas, pastaRetorno + QLatin1Char('/'), f.versao, f.numIni,
                                   f.numFin, f.cUF.toInt(), f.tpAmb.toInt(), modo_, detalhado_, dia, nomeResposta,
                                   f.leiaute->leiaute);
        });

        const auto resposta = LerRespostaInut(Unir(pastaRetorno, nomeResposta));
        if (!resposta) throw Parada{QStringLiteral("O retorno da inutilização não traz retInutNFe: ") + nomeResposta};
        if (resposta->cStat == QStringLiteral("256")) {
            // The range is voided already, by a request whose answer never reached this disk: there is
            // no protocol here to store.
            const QString texto = QStringLiteral(
                                      "A SEFAZ informa que esta faixa de numeração já está inutilizada (256: %1). "
                                      "Como o protocolo não chegou a este computador, a inutilização não pôde ser "
                                      "registrada aqui.")
                                      .arg(resposta->xMotivo);
            resultado_.painel = {true,
                                 QStringLiteral("Rejeição:"),
                                 {resposta->cStat + QStringLiteral(": ") + resposta->xMotivo, texto},
                                 PainelRetorno::Cor::Vermelho};
            resultado_.avisos.append({texto});
            resultado_.error = texto;
            return resultado_;
        }
        if (resposta->cStat != QStringLiteral("102")) {
            resultado_.painel = {true,
                                 QStringLiteral("Rejeição:"),
                                 {resposta->cStat + QStringLiteral(": ") + resposta->xMotivo},
                                 PainelRetorno::Cor::Vermelho};
            resultado_.error = resposta->cStat + QStringLiteral(": ") + resposta->xMotivo;
            if (!f.leiaute->aceitoPelasAutoridades && VersaoRecusada(resposta->cStat))
                AcrescentarLeiaute310Recusado(resultado_.avisos, resultado_.error);
            return resultado_;
        }
        if (const QString fora = ForaDoTipo(ValorDaResposta::nProt, resposta->nProt); !fora.isEmpty())
            throw Parada{fora + QStringLiteral("\nNada foi gravado. A inutilização pode já estar registrada na SEFAZ: "
                                              "peça-a de novo, e a SEFAZ dirá se a faixa já está inutilizada.")};
        if (!RegistraFaixa(*resposta, faixa_, false))
            throw Parada{QStringLiteral("O retorno da inutilização não corresponde à faixa enviada: ") + nomeResposta};
        if (f.leiaute->procInutNFe) {
            GravarProcInut(Unir(pastaAssinadas, nomeTransmitido), Unir(pastaRetorno, nomeResposta),
                           Unir(pastaRetorno, NomeProcInutilizacao(nomeResposta)));
        }
        registrar(*resposta, mes, nomeRequisicao, nomeTransmitido, nomeResposta);
    } catch (const Parada &p) {
        resultado_.avisos.append(p.avisos());
        if (faixa_.leiaute && !faixa_.leiaute->aceitoPelasAutoridades && p.semServidor())
            AcrescentarLeiaute310Recusado(resultado_.avisos);
        resultado_.ok = false;
        resultado_.error = p.message();
    }
    return resultado_;
}

}  // namespace

QString IdInutilizacao(const QString &cUF, const QString &ano, const QString &cnpj, const QString &modelo,
                       const QString &serie, const QString &numIni, const QString &numFin) {
    return QStringLiteral("ID") + cUF + ano + cnpj + modelo + CompletarZerosEsquerda(serie, 3) +
           CompletarZerosEsquerda(numIni, 9) + CompletarZerosEsquerda(numFin, 9);
}

QString GerarInutilizacao(const QString &id, const QString &versao, const QString &servico, const QString &ano,
                          const QString &cnpj, const QString &modelo, const QString &serie, const QString &numIni,
                          const QString &numFin, const QString &justificativa, const QString &pasta, const QString &cUF,
                          const QString &tpAmb, const QDate &dia, const QString &nomeRequisicao) {
    const QString nome = nomeRequisicao.isEmpty() ? QStringLiteral("Inut_NF_") + numIni + QLatin1Char('_') + numFin +
                                                        QLatin1Char('_') + Dia(dia) + QStringLiteral("_.xml")
                                                  : nomeRequisicao;
    auto inut = inutNFe_v310::NewInutNFe();
    inut->OwnerDocument()->SetEncoding(QStringLiteral("UTF-8"));
    inut->Set_versao(versao);
    auto inf = inut->Get_infInut();
    inf->Set_Id(id);
    inf->Set_tpAmb(tpAmb);
    inf->Set_xServ(servico);
    inf->Set_cUF(cUF);
    inf->Set_ano(ano);
    inf->Set_CNPJ(cnpj);
    inf->Set_mod(modelo);
    inf->Set_serie(serie);
    inf->Set_nNFIni(numIni);
    inf->Set_nNFFin(numFin);
    inf->Set_xJust(justificativa);
    const QString erro =
        reasonOf<FileError>([&] { writeFileAtomically(Unir(pasta, nome), inut->OwnerDocument()->SaveToXML()); });
    if (!erro.isEmpty()) {
        qWarning().noquote() << "Inutilização not written:" << erro;
        PararComMensagem(dateTimeText(QDateTime::currentDateTime()) +
                         QStringLiteral(" - Erro ao Salvar a Inutilização da(s) nota(s)!"));
    }
    return nome;
}

QString TransmitirInutilizacao(const QString &nomeRequisicao, const QString &pastaRequisicao,
                               const QString &pastaResposta, const QString &versao, const QString &numIni,
                               const QString &numFin, int cUF, int tpAmb, int modoTransmissao, bool retornoDetalhado,
                               const QDate &dia, const QString &nomeResposta, Leiaute leiaute) {
    const QString nome = nomeResposta.isEmpty() ? QStringLiteral("Retorno_Inut_NF_") + numIni + QLatin1Char('_') +
                                                      numFin + QLatin1Char('_') + Dia(dia) + QStringLiteral("_.xml")
                                                : nomeResposta;
    return EnviarArquivo(Unir(pastaRequisicao, nomeRequisicao), nome, [&](const QString &entrada, FalhaWs *falha) {
        return WsInutilizacaoArquivo(entrada, Unir(pastaResposta, nome), cUF, tpAmb, versao, modoTransmissao,
                                     retornoDetalhado, false, falha, leiaute);
    });
}

QString ConsultarStatusServico(const QString &nomeRequisicao, const QString &pastaRequisicao,
                               const QString &pastaResposta, const QString &versao, int cUF, int tpAmb,
                               int modoTransmissao, bool retornoDetalhado, Leiaute leiaute) {
    const QString nome = QStringLiteral("Retorno_") + nomeRequisicao;
    return EnviarArquivo(Unir(pastaRequisicao, nomeRequisicao), nome, [&](const QString &entrada, FalhaWs *falha) {
        return WsStatusServicoArquivo(entrada, Unir(pastaResposta, nome), cUF, tpAmb, versao, modoTransmissao,
                                      retornoDetalhado, false, falha, leiaute);
    });
}

QString NomeProcInutilizacao(const QString &nomeResposta) {
    QString nome = nomeResposta;
    if (nome.startsWith(QStringLiteral("Retorno_Inut_"))) nome.remove(0, 13);
    if (nome.endsWith(QStringLiteral("_.xml"))) {
        nome.chop(5);
    } else if (nome.endsWith(QStringLiteral(".xml"))) {
        nome.chop(4);
    }
    return QStringLiteral("ProcInut_") + nome + QStringLiteral(".xml");
}

ResultadoInutilizacao InutilizacaoNFE(TDM1 &dm, const DadosInutilizacao &dados, const AmbienteInutilizacao &ambiente) {
    return Inutilizacao(dm, dados, ambiente).executar();
}

ResultadoStatus ConsStatusServicoNFe(TDM1 &dm, const ConsultaStatus &consulta) {
    ResultadoStatus resultado;
    const auto falha = [&resultado](const QString &motivo) {
        resultado.avisos = {{kErroStatus, UserQuestions::Icon::None}};
        resultado.error = motivo.isEmpty() ? kErroStatus : kErroStatus + QStringLiteral(": ") + motivo;
        return resultado;
    };
    // The layout the page names, refused as the road refuses it, before any folder or address.
    const QString recusa = reasonOf<ErroConfiguracao>([&] { LeiauteDaConfiguracao(consulta.VersaoXML); });
    if (!recusa.isEmpty()) {
        resultado.error = recusa;
        resultado.avisos = {{recusa}};
        return resultado;
    }
    const Leiaute leiaute = LeiauteDaConfiguracao(consulta.VersaoXML);
    const RegistroLeiaute &registro = RegistroDoLeiaute(leiaute);
    const QString versao = VersaoDoLeiaute(leiaute);
    // The first issuer's folder serves this query only; the caller's folder is left as it was.
    QString pastaArquivos = consulta.PastaArquivos.trimmed();
    if (pastaArquivos.isEmpty()) {
        BufferedQuery q;
        try {
            q.open(dm, QStringLiteral("select PATH_ARQUIVOS from SINTEGRA_INFO where PATH_ARQUIVOS is not null "
                                      "order by COD_SINTEGRA_INFO"));
        } catch (const DatabaseError &e) {
            return falha(e.message());
        }
        for (q.first(); !q.eof() && pastaArquivos.isEmpty(); q.next())
            pastaArquivos = q.reader().text(QStringLiteral("PATH_ARQUIVOS")).trimmed();
        if (pastaArquivos.isEmpty()) return falha(QStringLiteral("nenhuma pasta de arquivos conhecida"));
    }
    const int cUF = CodigoUF(consulta.UF.trimmed());
    if (cUF <= 0) return falha(QStringLiteral("UF de destino inválida"));
    if (consulta.AmbieteDestino != 0 && consulta.AmbieteDestino != 1)
        return falha(QStringLiteral("ambiente de destino inválido"));
    const int tpAmb = consulta.AmbieteDestino + 1;

    const QString pasta = caminhoArmazenado(pastaArquivos, QStringLiteral("StatusServico"));
    if (!QDir().mkpath(pasta)) return falha(QStringLiteral("pasta não criada: ") + pasta);
    const QString nome = QStringLiteral("ConsStatServ.xml");
    try {
        auto cons = consStatServ_v310::NewConsStatServ();
        cons->Set_versao(versao);
        cons->Set_tpAmb(QString::number(tpAmb));
        cons->Set_cUF(QString::number(cUF));
        cons->Set_xServ(QStringLiteral("STATUS"));
        QByteArray texto = cons->OwnerDocument()->SaveToXML();
        const qsizetype inicio = texto.indexOf("<consStatServ");
        if (inicio < 0) return falha(QStringLiteral("consStatServ não gerado"));
        writeFileAtomically(Unir(pasta, nome), texto.mid(inicio));
    } catch (const FileError &e) {
        return falha(e.message());
    } catch (const std::exception &e) {
        return falha(QString::fromLocal8Bit(e.what()));
    }
    QString resposta;
    try {
        resposta = ConsultarStatusServico(nome, pasta, pasta + QLatin1Char('/'), versao, cUF, tpAmb,
                                          consulta.ModoTransmissao, consulta.RetornoDetalhado, leiaute);
    } catch (const Parada &naoConsultado) {
        resultado.error = QStringLiteral("O status do serviço não foi consultado.");
        resultado.avisos = naoConsultado.avisos();
        if (!registro.aceitoPelasAutoridades && naoConsultado.semServidor())
            AcrescentarLeiaute310Recusado(resultado.avisos);
        return resultado;
    }
    QByteArray conteudo;
    try {
        conteudo = lerArquivo(Unir(pasta, resposta));
    } catch (const FileError &e) {
        return falha(e.message());
    }
    const QByteArray elemento = answerElement(conteudo, QStringLiteral("retConsStatServ"));
    if (elemento.isEmpty()) return falha(QStringLiteral("o retorno não traz retConsStatServ"));
    try {
        const auto ret = retConsStatServ_v310::LoadRetConsStatServData(elemento);
        resultado.cStat = ret->Get_cStat().trimmed();
        resultado.xMotivo = ret->Get_xMotivo().trimmed();
    } catch (const std::exception &e) {
        return falha(QString::fromLocal8Bit(e.what()));
    }
    resultado.consultado = true;
    if (!registro.aceitoPelasAutoridades && VersaoRecusada(resultado.cStat))
        AcrescentarLeiaute310Recusado(resultado.avisos, resultado.cStat + QStringLiteral(": ") + resultado.xMotivo);
    resultado.emOperacao = resultado.cStat == QStringLiteral("107");
    resultado.sLabel14 =
        resultado.emOperacao ? resultado.xMotivo : resultado.cStat + QStringLiteral(" - ") + resultado.xMotivo;
    return resultado;
}
