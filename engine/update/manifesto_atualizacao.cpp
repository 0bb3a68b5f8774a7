#include "engine/update/manifesto_atualizacao.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};

std::unique_ptr<EVP_PKEY, PkeyFree> chaveEd25519(const QByteArray &chavePublica) {
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
    if (chavePublica.size() == 32) {
        key.reset(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                              reinterpret_cast<const unsigned char *>(chavePublica.constData()), 32));
    } else {
        std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(chavePublica.constData(), int(chavePublica.size())));
        if (bio) key.reset(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    }
    if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) key.reset();
    ERR_clear_error();
    return key;
}

bool nomeSimples(const QString &nome) {
    static const QRegularExpression forma(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,99}$"));
    return forma.match(nome).hasMatch() && !nome.contains(QLatin1String(".."));
}

}  // namespace

void verificarAssinatura(const QByteArray &conteudo, const QByteArray &assinatura, const QByteArray &chavePublica) {
    const auto key = chaveEd25519(chavePublica);
    if (!key) throw ErroAtualizacao(QStringLiteral("A chave pública da atualização não é uma chave Ed25519."));
    if (assinatura.size() != 64) throw ErroAtualizacao(QStringLiteral("A assinatura da atualização não é válida."));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    const bool valida =
        ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(assinatura.constData()),
                         size_t(assinatura.size()), reinterpret_cast<const unsigned char *>(conteudo.constData()),
                         size_t(conteudo.size())) == 1;
    ERR_clear_error();
    if (!valida) throw ErroAtualizacao(QStringLiteral("A assinatura da atualização não é válida."));
}

ManifestoAtualizacao lerManifesto(const QByteArray &conteudo) {
    ManifestoAtualizacao manifesto;
    if (conteudo.size() > kTamanhoMaximoManifesto)
        throw ErroAtualizacao(QStringLiteral("A lista de arquivos da atualização é grande demais."));
    QString texto = QString::fromUtf8(conteudo);
    if (texto.startsWith(QChar(0xFEFF))) texto.remove(0, 1);
    static const QRegularExpression entrada(QStringLiteral("^([0-9]{1,12})\\s+([0-9A-Fa-f]{64})$"));
    QString secao;
    QString numero;
    bool temPrograma = false;
    QSet<QString> nomes;
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < linhas.size(); ++n) {
        const QString linha = linhas.at(n).trimmed();
        const QString onde = QStringLiteral("Linha %1 da lista de arquivos da atualização: ").arg(n + 1);
        if (linha.isEmpty() || linha.startsWith(QLatin1Char(';')) || linha.startsWith(QLatin1Char('#'))) continue;
        if (linha.startsWith(QLatin1Char('[')) && linha.endsWith(QLatin1Char(']'))) {
            secao = linha.mid(1, linha.size() - 2).trimmed();
            continue;
        }
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        if (igual <= 0) throw ErroAtualizacao(onde + QStringLiteral("não é uma chave."));
        const QString chave = linha.left(igual).trimmed();
        const QString valor = linha.mid(igual + 1).trimmed();
        if (secao == QLatin1String("VersaoFTP")) {
            if (chave == QLatin1String("Numero")) numero = valor;
            continue;
        }
        if (secao != QLatin1String("Programa") && secao != QLatin1String("Scripts")) continue;
        if (!nomeSimples(chave)) throw ErroAtualizacao(onde + QStringLiteral("nome de arquivo inválido: ") + chave);
        if (nomes.contains(chave.toLower()))
            throw ErroAtualizacao(onde + QStringLiteral("arquivo listado duas vezes: ") + chave);
        const QRegularExpressionMatch partes = entrada.match(valor);
        if (!partes.hasMatch())
            throw ErroAtualizacao(onde + QStringLiteral("tamanho e SHA-256 esperados para ") + chave);
        ArquivoAtualizacao arquivo{chave, partes.captured(1).toLongLong(),
                                   QByteArray::fromHex(partes.captured(2).toLatin1())};
        nomes.insert(chave.toLower());
        if (secao == QLatin1String("Programa")) {
            if (chave != nomeProgramaAtualizacao())
                throw ErroAtualizacao(onde + QStringLiteral("o programa se chama ") + nomeProgramaAtualizacao());
            manifesto.programa = arquivo;
            temPrograma = true;
        } else {
            if (!chave.endsWith(QLatin1String(".sql"), Qt::CaseInsensitive))
                throw ErroAtualizacao(onde + QStringLiteral("um script termina em .sql: ") + chave);
            manifesto.scripts.append(arquivo);
        }
    }
    manifesto.versao = VersaoPrograma::ler(numero);
    if (!manifesto.versao.valida)
        throw ErroAtualizacao(QStringLiteral("A versão da atualização não é válida: \"%1\".").arg(numero));
    if (!temPrograma) throw ErroAtualizacao(QStringLiteral("A lista de arquivos da atualização não traz o programa."));
    return manifesto;
}

ManifestoAtualizacao lerManifestoAssinado(const QByteArray &conteudo, const QByteArray &assinatura,
                                          const QByteArray &chavePublica) {
    verificarAssinatura(conteudo, assinatura, chavePublica);
    return lerManifesto(conteudo);
}

void conferirArquivo(const QString &caminho, const ArquivoAtualizacao &arquivo) {
    QFile file(caminho);
    if (!file.open(QIODevice::ReadOnly))
        throw ErroAtualizacao(QStringLiteral("%1 não pôde ser lido: %2").arg(arquivo.nome, file.errorString()));
    if (file.size() != arquivo.tamanho) {
        throw ErroAtualizacao(QStringLiteral("%1 tem %2 bytes; a lista assinada diz %3.")
                                  .arg(arquivo.nome)
                                  .arg(file.size())
                                  .arg(arquivo.tamanho));
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file) || hash.result() != arquivo.sha256)
        throw ErroAtualizacao(QStringLiteral("%1 não confere com a lista assinada (SHA-256).").arg(arquivo.nome));
}
