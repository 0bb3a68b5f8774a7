// The order's rules as tables: what an order allows from where it stands, why it refuses a command,
// and the document numbers a party may carry.
#include "engine/orders/order_rules.h"
#include "engine/orders/partes_do_pedido.h"

#include <QtTest>

namespace {

// Editar, Transmitir, Imprimir, Cancelamento, Carta, Deletar, Inutilizar, E-mail, Exportar, Copiar.
const QString kLetters = QStringLiteral("ETICCDIEXC");
const AcaoPedido kAcoes[] = {AcaoPedido::Editar,       AcaoPedido::Transmitir,    AcaoPedido::Imprimir,
                             AcaoPedido::Cancelamento, AcaoPedido::CartaCorrecao, AcaoPedido::Excluir,
                             AcaoPedido::Inutilizar,   AcaoPedido::Email,         AcaoPedido::Exportar,
                             AcaoPedido::Copiar};

const QString kNaSefaz = QStringLiteral(
    "O lote desta nota já foi transmitido e aguarda o retorno da SEFAZ.\n"
    "Consulte o retorno (Transmitir) antes de alterar a nota.");

// The situation of a row of the tables: STATUS, SITUACAO_NF, NSEQEVENTO, NUM_NF, SITNFE, CSTAT
// and the batch mark.
SituacaoPedido Situacao(int status, const QString &situacaoNf, int nSeq, const QString &numero, int step,
                        const QString &cStat, const QString &lote = {}) {
    SituacaoPedido s;
    s.STATUS = status;
    s.SITUACAO_NF = situacaoNf;
    s.NSEQEVENTO = nSeq;
    s.NUM_NF = numero;
    s.SITNFE = step;
    s.CSTAT = cStat;
    s.NUM_LOTE_NFE = lote;
    return s;
}

}  // namespace

Q_DECLARE_METATYPE(SituacaoPedido)
Q_DECLARE_METATYPE(AcaoPedido)
Q_DECLARE_METATYPE(DocumentoAceito)

class TestOrderRules : public QObject {
    Q_OBJECT

private slots:
    void actions_data() {
        QTest::addColumn<SituacaoPedido>("situacao");
        QTest::addColumn<QString>("allowed");
        QTest::newRow("open, no number") << Situacao(0, "N", 0, "", 0, "") << "ET---D---C";
        QTest::newRow("open, null situation") << Situacao(0, "", 0, "", 0, "") << "ET---D---C";
        QTest::newRow("open, numbered") << Situacao(0, "N", 0, "12", 2, "") << "ET----I--C";
        QTest::newRow("open, blank number") << Situacao(0, "N", 0, "  ", 1, "") << "ET---D---C";
        QTest::newRow("rejected") << Situacao(-1, "N ", 0, "12", 6, "539") << "ET----I--C";
        QTest::newRow("batch on its way") << Situacao(0, "N", 0, "12", 3, "", "17") << "-T-------C";
        QTest::newRow("at the authority") << Situacao(0, "N", 0, "12", 4, "") << "-T-------C";
        QTest::newRow("receipt awaited") << Situacao(0, "N", 0, "12", 5, "") << "-T-------C";
        QTest::newRow("rejected after its receipt") << Situacao(-1, "N", 0, "12", 5, "539") << "ET----I--C";
        QTest::newRow("authorised") << Situacao(1, "N", 0, "12", 6, "100") << "--ICC--EXC";
        QTest::newRow("authorised, 19 letters") << Situacao(1, "N ", 19, "12", 6, "100") << "--ICC--EXC";
        QTest::newRow("authorised, 20 letters") << Situacao(1, "N", 20, "12", 6, "100") << "--IC---EXC";
        QTest::newRow("cancelled") << Situacao(1, "S", 0, "12", 6, "100") << "--I----EXC";
        QTest::newRow("cancelled, padded") << Situacao(1, "S ", 3, "12", 6, "100") << "--I----EXC";
        QTest::newRow("voided") << Situacao(2, "N", 0, "12", 0, "") << "---------C";
        QTest::newRow("denied") << Situacao(-1, "N", 0, "12", 6, "302") << "---------C";
        QTest::newRow("denied, padded code") << Situacao(-1, "N", 0, "12", 6, " 110 ") << "---------C";
        QTest::newRow("denied by the issuer's state") << Situacao(-1, "N", 0, "12", 6, "301") << "---------C";
    }
    void actions() {
        QFETCH(SituacaoPedido, situacao);
        QFETCH(QString, allowed);
        const AcoesPedido acoes = acoesDoPedido(situacao);
        QString got;
        for (int i = 0; i < kLetters.size(); ++i) {
            const bool permite = acoes.permite(kAcoes[i]);
            got += permite ? kLetters.at(i) : QChar('-');
            // An allowed command has no reason against it; a refused one always has one.
            QCOMPARE(MotivoRecusa(situacao, kAcoes[i]).isEmpty(), permite);
        }
        QCOMPARE(got, allowed);
    }

    void situationOfTheStoredOrder() {
        Pedido p;
        QCOMPARE(acoesDoPedido(situacaoDoPedido(p)).excluir, true);
        p.STATUS = 1;
        p.SITUACAO_NF = QStringLiteral("N");
        p.NSEQEVENTO = 20;
        p.NUM_NF = QStringLiteral("7");
        p.SITNFE = 6;
        p.CSTAT = QStringLiteral("100");
        p.NUM_LOTE_NFE = QStringLiteral("3");
        const SituacaoPedido s = situacaoDoPedido(p);
        QCOMPARE(s.STATUS, 1);
        QCOMPARE(s.SITUACAO_NF, QStringLiteral("N"));
        QCOMPARE(s.NSEQEVENTO, 20);
        QCOMPARE(s.NUM_NF, QStringLiteral("7"));
        QCOMPARE(s.SITNFE, 6);
        QCOMPARE(s.CSTAT, QStringLiteral("100"));
        QCOMPARE(s.NUM_LOTE_NFE, QStringLiteral("3"));
    }

    void reasons_data() {
        QTest::addColumn<SituacaoPedido>("situacao");
        QTest::addColumn<AcaoPedido>("acao");
        QTest::addColumn<QString>("reason");
        const SituacaoPedido aberta = Situacao(0, "N", 0, "", 0, "");
        const SituacaoPedido numerada = Situacao(0, "N", 0, " 33 ", 2, "");
        const SituacaoPedido naSefaz = Situacao(0, "N", 0, "33", 4, "");
        const SituacaoPedido aCaminho = Situacao(0, "N", 0, "33", 3, "", "17");
        const SituacaoPedido autorizada = Situacao(1, "N", 0, "12", 6, "100");
        const SituacaoPedido cancelada = Situacao(1, "S", 0, "12", 6, "100");
        const SituacaoPedido inutilizada = Situacao(2, "N", 0, "12", 0, "");
        const SituacaoPedido denegada = Situacao(-1, "N", 0, "12", 6, "302");

        QTest::newRow("edit, open") << aberta << AcaoPedido::Editar << "";
        QTest::newRow("edit, authorised")
            << autorizada << AcaoPedido::Editar << "A nota já foi autorizada e não pode ser alterada.";
        QTest::newRow("edit, cancelled") << cancelada << AcaoPedido::Editar
                                         << "A nota foi cancelada e não pode ser alterada.";
        QTest::newRow("edit, voided") << inutilizada << AcaoPedido::Editar
                                      << "O número desta nota foi inutilizado; a nota não pode ser alterada.";
        QTest::newRow("edit, denied") << denegada << AcaoPedido::Editar
                                      << "O uso desta nota foi denegado; a nota não pode ser alterada.";
        QTest::newRow("edit, at the authority") << naSefaz << AcaoPedido::Editar << kNaSefaz;
        QTest::newRow("edit, batch on its way") << aCaminho << AcaoPedido::Editar << kNaSefaz;

        QTest::newRow("transmit, open") << aberta << AcaoPedido::Transmitir << "";
        QTest::newRow("transmit, at the authority") << naSefaz << AcaoPedido::Transmitir << "";
        QTest::newRow("transmit, voided") << inutilizada << AcaoPedido::Transmitir
                                          << "O número desta nota foi inutilizado; a nota não pode ser transmitida.";
        QTest::newRow("transmit, denied")
            << denegada << AcaoPedido::Transmitir << "O uso desta nota foi denegado; a nota não pode ser transmitida.";

        QTest::newRow("delete, no number") << aberta << AcaoPedido::Excluir << "";
        QTest::newRow("delete, numbered")
            << numerada << AcaoPedido::Excluir << "A nota já foi transmitida e não pode ser deletada.";
        QTest::newRow("delete, authorised")
            << autorizada << AcaoPedido::Excluir << "A nota já foi transmitida e não pode ser deletada.";

        QTest::newRow("void, numbered") << numerada << AcaoPedido::Inutilizar << "";
        QTest::newRow("void, at the authority")
            << naSefaz << AcaoPedido::Inutilizar
            << "A nota 33 pode já estar na SEFAZ (lote enviado sem retorno guardado). Consulte-a antes de "
               "inutilizar o número.";
        QTest::newRow("void, batch on its way")
            << aCaminho << AcaoPedido::Inutilizar
            << "A nota 33 pode já estar na SEFAZ (lote enviado sem retorno guardado). Consulte-a antes de "
               "inutilizar o número.";
        QTest::newRow("void, authorised")
            << autorizada << AcaoPedido::Inutilizar << "A nota 12 não pode ser inutilizada.";
        QTest::newRow("event, open") << numerada << AcaoPedido::Cancelamento
                                     << "Esta nota não está autorizada: nenhum evento pode ser registrado para ela.";
        QTest::newRow("event, cancelled") << cancelada << AcaoPedido::CartaCorrecao
                                          << "Esta nota está cancelada: nenhum evento pode ser registrado para ela.";
        QTest::newRow("letter, the twentieth registered")
            << Situacao(1, "N", 20, "12", 6, "100") << AcaoPedido::CartaCorrecao
            << "Não é possível emitir nova Carta Correção.\nO cota de emissão de CCe já foi atingida!";
        QTest::newRow("letter, the nineteenth registered")
            << Situacao(1, "N", 19, "12", 6, "100") << AcaoPedido::CartaCorrecao << "";
        QTest::newRow("void, denied") << denegada << AcaoPedido::Inutilizar << "A nota 12 não pode ser inutilizada.";

        // A pending event holds back the other one, never its own confirmation.
        const auto pendentes = [&autorizada](bool cancelamento, bool carta) {
            SituacaoPedido s = autorizada;
            s.cancelamentoPendente = cancelamento;
            s.cartaPendente = carta;
            return s;
        };
        const QString cancelamentoPendente = QStringLiteral(
            "O cancelamento desta nota está pendente: confirme-o com \"Transmitir\" antes de uma Carta de Correção.");
        const QString cartaPendente = QStringLiteral(
            "A Carta de Correção desta nota está pendente: confirme-a com \"Transmitir\" antes do Cancelamento.");
        QTest::newRow("letter, cancellation pending")
            << pendentes(true, false) << AcaoPedido::CartaCorrecao << cancelamentoPendente;
        QTest::newRow("cancellation, letter pending")
            << pendentes(false, true) << AcaoPedido::Cancelamento << cartaPendente;
        QTest::newRow("letter, letter pending") << pendentes(false, true) << AcaoPedido::CartaCorrecao << "";
        QTest::newRow("cancellation, cancellation pending")
            << pendentes(true, false) << AcaoPedido::Cancelamento << "";
        QTest::newRow("cancellation, both pending") << pendentes(true, true) << AcaoPedido::Cancelamento << "";
        QTest::newRow("letter, both pending")
            << pendentes(true, true) << AcaoPedido::CartaCorrecao << cancelamentoPendente;
    }
    void reasons() {
        QFETCH(SituacaoPedido, situacao);
        QFETCH(AcaoPedido, acao);
        QFETCH(QString, reason);
        QCOMPARE(MotivoRecusa(situacao, acao), reason);
    }

    void documents_data() {
        QTest::addColumn<QString>("documento");
        // Valid for the issuer (a CNPJ), for a party in Brazil, for a foreign party or a carrier.
        QTest::addColumn<QString>("valid");
        QTest::newRow("CNPJ") << "11.222.333/0001-81"
                              << "+++";
        QTest::newRow("CNPJ, digits only") << "11222333000181"
                                           << "+++";
        QTest::newRow("CPF") << "529.982.247-25"
                             << "-++";
        // The Receita's published alphanumeric example, and the same with its last digit wrong.
        QTest::newRow("alphanumeric CNPJ") << "12.ABC.345/01DE-35"
                                           << "+++";
        QTest::newRow("alphanumeric CNPJ typed in lower case") << "12abc34501de35"
                                                               << "+++";
        QTest::newRow("alphanumeric CNPJ, wrong check digit") << "12.ABC.345/01DE-36"
                                                              << "---";
        QTest::newRow("alphanumeric CNPJ, letter for a check digit") << "12ABC34501DE3A"
                                                                     << "---";
        QTest::newRow("alphanumeric CNPJ, 13 characters") << "12ABC34501D35"
                                                          << "---";
        QTest::newRow("CPF of eleven equal digits") << "111.111.111-11"
                                                    << "---";
        QTest::newRow("CPF with a letter") << "529.982.247-2A"
                                           << "---";
        QTest::newRow("none") << ""
                              << "--+";
        QTest::newRow("punctuation only") << "./-"
                                          << "--+";
        QTest::newRow("CNPJ, wrong check digit") << "11222333000182"
                                                 << "---";
        QTest::newRow("CPF, wrong check digit") << "529.982.247-26"
                                                << "---";
        // Digits that pass only once cut to 11 or padded with zeros to 11 or 14.
        QTest::newRow("a CPF with three more digits") << "52998224725000"
                                                      << "---";
        QTest::newRow("one digit") << "0"
                                   << "---";
        QTest::newRow("12 digits") << "112223330001"
                                   << "---";
        QTest::newRow("13 digits") << "1122233300018"
                                   << "---";
        QTest::newRow("10 digits") << "5299822472"
                                   << "---";
    }
    void documents() {
        QFETCH(QString, documento);
        QFETCH(QString, valid);
        const DocumentoAceito aceitos[] = {DocumentoAceito::Cnpj, DocumentoAceito::CpfOuCnpj,
                                           DocumentoAceito::CpfCnpjOuNenhum};
        QString got;
        for (DocumentoAceito aceito : aceitos) got += DocumentoValido(documento, aceito) ? u'+' : u'-';
        QCOMPARE(got, valid);
    }
};

QTEST_GUILESS_MAIN(TestOrderRules)
#include "test_order_rules.moc"
