// The documents an order refers to (NFref), read and checked before the order takes a number, so
// that a complementary or return invoice carries the reference the authority requires.
#include "engine/generation/erro_geracao.h"
#include "engine/generation/generation_stages.h"
#include "engine/text_helpers.h"

#include <QRegularExpression>

namespace {

// The most references one document carries.
constexpr int kMaximoReferencias = 500;

[[noreturn]] void Falhar(int posicao, const QString &mensagem) {
    throw ErroGeracao(QStringLiteral("Documento referenciado %1: %2").arg(posicao).arg(mensagem));
}

bool Digitos(const QString &texto, int minimo, int maximo) {
    static const QRegularExpression digitos(QStringLiteral("^[0-9]*$"));
    return texto.size() >= minimo && texto.size() <= maximo && digitos.match(texto).hasMatch();
}

// A number as the layout writes it: without zeros on the left ("007" is "7").
QString SemZerosEsquerda(const QString &texto) {
    qsizetype i = 0;
    while (i + 1 < texto.size() && texto[i] == u'0') ++i;
    return texto.mid(i);
}

ReferenciaNFe Compor(const NotaReferenciada &nota, int posicao) {
    ReferenciaNFe r;
    r.TIPO_DOC = nota.TIPO_DOC.value_or(-1);
    if (r.TIPO_DOC == 0 || r.TIPO_DOC == 1) {
        const QString documento = r.TIPO_DOC == 0 ? QStringLiteral("NF-e") : QStringLiteral("CT-e");
        r.chave = nota.CHAVE_ACESSO.trimmed();
        if (!ChaveAcessoBemFormada(r.chave)) {
            Falhar(posicao, QStringLiteral("a chave de acesso da %1 referenciada \"%2\" não tem 44 dígitos.")
                                .arg(documento, nota.CHAVE_ACESSO));
        }
        return r;
    }
    if (r.TIPO_DOC != 2) {
        Falhar(posicao, QStringLiteral("o tipo do documento não foi escolhido (NF-e, CT-e ou Nota Fiscal)."));
    }
    if (nota.COD_UF.value_or(0) < 11 || nota.COD_UF.value_or(0) > 53) {
        Falhar(posicao, QStringLiteral("a UF da Nota Fiscal referenciada não foi escolhida."));
    }
    r.cUF = QString::number(*nota.COD_UF);
    // Stored as typed, month first ("mmaa"); the document wants year first.
    const QString mesAno = nota.ANO_MES.trimmed();
    const int mes = mesAno.left(2).toInt();
    if (!Digitos(mesAno, 4, 4) || mes < 1 || mes > 12) {
        Falhar(posicao,
               QStringLiteral("o mês e ano da emissão \"%1\" não é um mês válido no formato mmaa.").arg(nota.ANO_MES));
    }
    r.AAMM = mesAno.mid(2, 2) + mesAno.left(2);
    // The issuer of a paper invoice may have an alphanumeric CNPJ too; the layout check refuses it
    // under 3.10, naming the field.
    r.CNPJ = DocumentoLimpo(nota.CNPJ);
    if (r.CNPJ.size() != 14) {
        Falhar(posicao, QStringLiteral("o CNPJ \"%1\" da Nota Fiscal referenciada não tem 14 caracteres.").arg(nota.CNPJ));
    }
    if (!ValidarCNPJ(r.CNPJ)) {
        Falhar(posicao, QStringLiteral("o CNPJ \"%1\" da Nota Fiscal referenciada não é válido (dígitos verificadores).")
                            .arg(nota.CNPJ));
    }
    r.mod = CompletarZerosEsquerda(nota.MODELO_DOC.trimmed(), 2);
    if (r.mod != QLatin1String("01")) {
        Falhar(posicao, QStringLiteral("o modelo \"%1\" da Nota Fiscal referenciada não é 01 (modelo 1 ou 1A).")
                            .arg(nota.MODELO_DOC));
    }
    r.serie = SemZerosEsquerda(nota.SERIE.trimmed());
    if (r.serie.isEmpty()) r.serie = QStringLiteral("0");
    if (!Digitos(r.serie, 1, 3)) {
        Falhar(
            posicao,
            QStringLiteral("a série \"%1\" da Nota Fiscal referenciada não é um número de 0 a 999.").arg(nota.SERIE));
    }
    r.nNF = SemZerosEsquerda(nota.NUM_NF.trimmed());
    if (!Digitos(r.nNF, 1, 9) || r.nNF == QLatin1String("0")) {
        Falhar(posicao, QStringLiteral("o número \"%1\" da Nota Fiscal referenciada não é um número de 1 a 999999999.")
                            .arg(nota.NUM_NF));
    }
    return r;
}

}  // namespace

QList<ReferenciaNFe> LerReferencias(TDM1 &dm, int codPedidos) {
    QList<NotaReferenciada> notas;
    try {
        MostrarReferenciadas(dm, codPedidos, notas);
    } catch (const DatabaseError &e) {
        throw ErroGeracao(QStringLiteral("Erro ao ler os documentos referenciados da nota: ") + e.message());
    }
    if (notas.size() > kMaximoReferencias) {
        throw ErroGeracao(QStringLiteral("A nota referencia %1 documentos; uma NF-e aceita no máximo %2.")
                              .arg(notas.size())
                              .arg(kMaximoReferencias));
    }
    QList<ReferenciaNFe> referencias;
    for (qsizetype i = 0; i < notas.size(); ++i) referencias.append(Compor(notas[i], int(i) + 1));
    return referencias;
}

void EscreverReferencias(IXMLIde &ide, const QList<ReferenciaNFe> &referencias) {
    for (const ReferenciaNFe &r : referencias) {
        IXMLNFref &ref = *ide.Get_NFref()->Add();
        if (r.TIPO_DOC == 0) {
            ref.Set_refNFe(r.chave);
        } else if (r.TIPO_DOC == 1) {
            ref.Set_refCTe(r.chave);
        } else {
            IXMLRefNF &nf = *ref.Get_refNF();
            nf.Set_cUF(r.cUF);
            nf.Set_AAMM(r.AAMM);
            nf.Set_CNPJ(r.CNPJ);
            nf.Set_mod(r.mod);
            nf.Set_serie(r.serie);
            nf.Set_nNF(r.nNF);
        }
    }
}
