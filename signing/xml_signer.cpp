#include "signing/xml_signer.h"

#include "common/user_questions.h"
#include "signing/canonical_xml.h"
#include "signing/erro_assinatura.h"
#include "signing/openssl_objects.h"

#include <QDebug>
#include <QFileInfo>
#include <QStringList>

#include <libxml/tree.h>
#include <libxml/valid.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keyinfo.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>

#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>
#include <mutex>
#include <vector>

namespace {

const xmlChar *X(const char *text) { return reinterpret_cast<const xmlChar *>(text); }

// The messages of the last xmlsec call on this thread.
thread_local QStringList tXmlSecErrors;

void CollectXmlSecError(const char *, int, const char *func, const char *errorObject, const char *errorSubject,
                        int reason, const char *msg) {
    QString text =
        QStringLiteral("%1: %2").arg(QString::fromLatin1(func ? func : "xmlsec"), QString::fromUtf8(msg ? msg : ""));
    if (errorObject && *errorObject) text += QStringLiteral(" (%1)").arg(QString::fromUtf8(errorObject));
    if (errorSubject && *errorSubject) text += QStringLiteral(" [%1]").arg(QString::fromUtf8(errorSubject));
    text += QStringLiteral(" reason=%1").arg(reason);
    tXmlSecErrors << text;
}

void InitXmlSec() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        xmlSecErrorsSetCallback(CollectXmlSecError);
        if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
            return;
        // The authority rejects line breaks inside the base64 values and between the elements of the
        // signature. A line size of 0 asserts in xmlsec 1.2.37, so a size no value reaches is used.
        xmlSecBase64SetDefaultLineSize(1 << 30);
        xmlSecSetDefaultLineFeed(X(""));
        ready = true;
    });
    if (!ready)
        throw ErroAssinatura(QStringLiteral("xmlsec não pôde ser iniciado: ") + tXmlSecErrors.join(QLatin1Char('\n')));
}

bool SameAsciiName(const xmlChar *name, const char *wanted) {
    return name && QByteArray(reinterpret_cast<const char *>(name)).toUpper() == QByteArray(wanted).toUpper();
}

// The first element, in document order, whose name is `wanted` in any letter case.
xmlNodePtr FindElement(xmlNodePtr node, const char *wanted) {
    for (xmlNodePtr child = node; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        if (SameAsciiName(child->name, wanted)) return child;
        if (xmlNodePtr found = FindElement(child->children, wanted)) return found;
    }
    return nullptr;
}

// The element the authority's schemas sign, by the order in which the names are tried.
xmlNodePtr FindSignedElement(xmlDocPtr doc) {
    static const std::array<const char *, 5> kNames = {"infNFe", "infCanc", "infInut", "infDPEC", "infEvento"};
    for (const char *name : kNames) {
        if (xmlNodePtr found = FindElement(xmlDocGetRootElement(doc), name)) return found;
    }
    return nullptr;
}

xmlAttrPtr FindIdAttribute(xmlNodePtr element) {
    for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
        if (SameAsciiName(attribute->name, "Id")) return attribute;
    }
    return nullptr;
}

// xmlsec's templates put line breaks between elements; the authority wants none.
void StripBlankText(xmlNodePtr parent) {
    for (xmlNodePtr child = parent->children; child;) {
        xmlNodePtr next = child->next;
        if (child->type == XML_ELEMENT_NODE) {
            StripBlankText(child);
        } else if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child)) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        child = next;
    }
}

TXMLDocument *Concrete(IXMLDocument &document) { return dynamic_cast<TXMLDocument *>(&document); }

struct SignedElement {
    xmlNodePtr element = nullptr;
    xmlAttrPtr idAttribute = nullptr;
    QByteArray id;
    QString error;  // why there is none
};

SignedElement LocateSignedElement(xmlDocPtr doc) {
    SignedElement found;
    found.element = doc ? FindSignedElement(doc) : nullptr;
    if (!found.element) {
        found.error =
            QStringLiteral("O documento não tem elemento a assinar (infNFe, infCanc, infInut, infDPEC ou infEvento).");
        return found;
    }
    found.idAttribute = FindIdAttribute(found.element);
    if (found.idAttribute) {
        xmlChar *value = xmlNodeListGetString(doc, found.idAttribute->children, 1);
        found.id = value ? QByteArray(reinterpret_cast<const char *>(value)) : QByteArray();
        xmlFree(value);
    }
    if (found.id.isEmpty()) {
        found.element = nullptr;
        found.error = QStringLiteral("O elemento a assinar não tem o atributo Id.");
    }
    return found;
}

// Base64 as xmlsec writes it into the signature: the line size set at start-up, so one line.
void SetBase64Content(xmlNodePtr node, const unsigned char *bytes, std::size_t size) {
    xmlChar *text = xmlSecBase64Encode(bytes, size, xmlSecBase64GetDefaultLineSize());
    xmlNodeSetContent(node, nullptr);
    xmlNodeAddContent(node, text);
    xmlFree(text);
}

xmlNodePtr DSigChild(xmlNodePtr parent, const char *name) {
    return parent ? xmlSecFindChild(parent, X(name), xmlSecDSigNs) : nullptr;
}

// Fills DigestValue and SignatureValue of the template `signature` (one reference to `signedElement`,
// enveloped-signature and Canonical XML 1.0, SHA-1, RSA-SHA1), the values xmlsec's signing gives:
// the reference's nodes are the signed element's subtree without comments and without the
// signature, SignedInfo's its subtree. xmlsec's own node sets ask every node's ancestors of each
// set, which costs more than the canonicalisation itself on a document of many items. Returns the
// reason when it cannot sign.
QString SignTemplate(xmlDocPtr doc, xmlNodePtr signedElement, xmlNodePtr signature, EVP_PKEY *key) {
    xmlNodePtr signedInfo = DSigChild(signature, "SignedInfo");
    xmlNodePtr digestValue = DSigChild(DSigChild(signedInfo, "Reference"), "DigestValue");
    xmlNodePtr signatureValue = DSigChild(signature, "SignatureValue");
    if (!digestValue || !signatureValue) return QStringLiteral("Falha ao criar a assinatura: modelo incompleto");

    ERR_clear_error();
    const EvpMdCtxPtr digest(EVP_MD_CTX_new());
    auto digestSink = [&](const char *bytes, int length) {
        return EVP_DigestUpdate(digest.get(), bytes, static_cast<std::size_t>(length)) == 1;
    };
    unsigned char digestBytes[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha1(), nullptr) != 1 ||
        !Canonicalise(doc, CoveredNodes{signedElement, signature, false}, digestSink) ||
        EVP_DigestFinal_ex(digest.get(), digestBytes, &digestSize) != 1)
        return QStringLiteral("Erro ao assinar: resumo do elemento assinado: ") + OpenSslErrors();
    SetBase64Content(digestValue, digestBytes, digestSize);

    QByteArray canonicalSignedInfo;
    auto signedInfoSink = [&](const char *bytes, int length) {
        canonicalSignedInfo.append(bytes, length);
        return true;
    };
    if (!Canonicalise(doc, CoveredNodes{signedInfo, nullptr, true}, signedInfoSink))
        return QStringLiteral("Erro ao assinar: SignedInfo não canonicalizado");
    const EvpMdCtxPtr signer(EVP_MD_CTX_new());
    std::size_t signatureSize = 0;
    const auto *data = reinterpret_cast<const unsigned char *>(canonicalSignedInfo.constData());
    if (!signer || EVP_DigestSignInit(signer.get(), nullptr, EVP_sha1(), nullptr, key) != 1 ||
        EVP_DigestSign(signer.get(), nullptr, &signatureSize, data, canonicalSignedInfo.size()) != 1)
        return QStringLiteral("Erro ao assinar: ") + OpenSslErrors();
    std::vector<unsigned char> signatureBytes(signatureSize);
    if (EVP_DigestSign(signer.get(), signatureBytes.data(), &signatureSize, data, canonicalSignedInfo.size()) != 1)
        return QStringLiteral("Erro ao assinar: ") + OpenSslErrors();
    SetBase64Content(signatureValue, signatureBytes.data(), signatureSize);
    return {};
}

struct DSigCtxDeleter {
    void operator()(xmlSecDSigCtxPtr ctx) const { xmlSecDSigCtxDestroy(ctx); }
};

}  // namespace

void AssinarDocumentoXML(IXMLDocument &document, const CertificateWithKey &certificate) {
    TXMLDocument *concrete = Concrete(document);
    if (!concrete || !concrete->DomDocument()) throw ErroAssinatura(QStringLiteral("Documento XML vazio."));
    InitXmlSec();
    tXmlSecErrors.clear();
    xmlDocPtr doc = concrete->DomDocument();
    xmlNodePtr root = xmlDocGetRootElement(doc);
    if (!root) throw ErroAssinatura(QStringLiteral("Documento XML vazio."));

    const SignedElement target = LocateSignedElement(doc);
    if (!target.element) throw ErroAssinatura(target.error);
    xmlAttrPtr idAttribute = target.idAttribute;
    const QByteArray &id = target.id;

    if (!certificate.certificate || !certificate.privateKey)
        throw ErroAssinatura(QStringLiteral("O certificado não possui chave privada."));
    if (EVP_PKEY_get_base_id(certificate.privateKey.get()) != EVP_PKEY_RSA)
        throw ErroAssinatura(QStringLiteral("A chave do certificado não é RSA."));

    // Without a DTD nothing marks the attribute as an ID, and the reference could not be resolved.
    if (xmlAttrPtr registered = xmlGetID(doc, X(id.constData()))) {
        if (registered != idAttribute)
            throw ErroAssinatura(QStringLiteral("O Id \"%1\" aparece em mais de um elemento.").arg(QString::fromUtf8(id)));
    } else if (!xmlAddID(nullptr, doc, X(id.constData()), idAttribute)) {
        throw ErroAssinatura(QStringLiteral("O Id \"%1\" não pôde ser registrado.").arg(QString::fromUtf8(id)));
    }

    // A document signed before (a step run again) keeps one signature: the new one. The old ones
    // go once the new one is made; they lie outside the signed element, so they do not change it.
    std::vector<xmlNodePtr> earlierSignatures;
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, X("Signature")) && child->ns &&
            xmlStrEqual(child->ns->href, xmlSecDSigNs))
            earlierSignatures.push_back(child);
    }

    xmlNodePtr signature = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    if (!signature)
        throw ErroAssinatura(QStringLiteral("Falha ao criar a assinatura: ") + tXmlSecErrors.join(QLatin1Char('\n')));
    xmlAddChild(root, signature);
    std::unique_ptr<xmlSecDSigCtx, DSigCtxDeleter> ctx;
    // The half-made signature leaves the document before the reason is thrown.
    auto discard = [&](const QString &text) {
        ctx.reset();
        xmlUnlinkNode(signature);
        xmlFreeNode(signature);
        return ErroAssinatura(text + tXmlSecErrors.join(QLatin1Char('\n')));
    };

    const QByteArray uri = '#' + id;
    xmlNodePtr reference =
        xmlSecTmplSignatureAddReference(signature, xmlSecTransformSha1Id, nullptr, X(uri.constData()), nullptr);
    if (!reference || !xmlSecTmplReferenceAddTransform(reference, xmlSecTransformEnvelopedId) ||
        !xmlSecTmplReferenceAddTransform(reference, xmlSecTransformInclC14NId))
        throw discard(QStringLiteral("Falha ao criar a referência da assinatura: "));
    xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(signature, nullptr);
    if (!keyInfo || !xmlSecTmplKeyInfoAddX509Data(keyInfo)) throw discard(QStringLiteral("Falha ao criar KeyInfo: "));
    StripBlankText(signature);

    // The key holds only the signer's certificate, so that X509Data carries it and not its chain.
    EVP_PKEY *pkey = certificate.privateKey.get();
    EVP_PKEY_up_ref(pkey);
    xmlSecKeyDataPtr keyValue = xmlSecOpenSSLEvpKeyAdopt(pkey);
    if (!keyValue) {
        EVP_PKEY_free(pkey);
        throw discard(QStringLiteral("Falha ao usar a chave privada: "));
    }
    xmlSecKeyPtr key = xmlSecKeyCreate();
    if (!key || xmlSecKeySetValue(key, keyValue) < 0) {
        xmlSecKeyDataDestroy(keyValue);
        if (key) xmlSecKeyDestroy(key);
        throw discard(QStringLiteral("Falha ao usar a chave privada: "));
    }
    ctx.reset(xmlSecDSigCtxCreate(nullptr));
    if (!ctx) {
        xmlSecKeyDestroy(key);
        throw discard(QStringLiteral("Falha ao criar o contexto de assinatura: "));
    }
    ctx->signKey = key;  // the context frees it
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(key, xmlSecOpenSSLKeyDataX509Id);
    if (!x509) throw discard(QStringLiteral("Falha ao usar o certificado: "));
    // The key data takes references, not copies: it only writes the certificate out.
    X509 *keyCertificate = certificate.certificate.get();
    X509_up_ref(keyCertificate);
    if (xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, keyCertificate) < 0) {
        X509_free(keyCertificate);
        throw discard(QStringLiteral("Falha ao usar o certificado: "));
    }
    X509_up_ref(keyCertificate);
    if (xmlSecOpenSSLKeyDataX509AdoptCert(x509, keyCertificate) < 0) {
        X509_free(keyCertificate);
        throw discard(QStringLiteral("Falha ao usar o certificado: "));
    }

    const QString failure = SignTemplate(doc, target.element, signature, pkey);
    if (!failure.isEmpty()) throw discard(failure);
    if (xmlSecKeyInfoNodeWrite(keyInfo, key, &ctx->keyInfoWriteCtx) < 0)
        throw discard(QStringLiteral("Erro ao assinar: "));
    for (xmlNodePtr earlier : earlierSignatures) {
        xmlUnlinkNode(earlier);
        // Node objects of the binding may point at it: the document frees it with them.
        concrete->KeepDetached(earlier);
    }
}

std::shared_ptr<IXMLDocument> prcCarregaXML(const QString &path) {
    try {
        return LoadXMLDocument(path);
    } catch (const XmlError &e) {
        ErroAssinatura failure(QStringLiteral("O arquivo não pôde ser lido: ") + path);
        failure.setNotice({QStringLiteral("Error: ") + e.message(), UserQuestions::Icon::Error});
        throw failure;
    }
}

void prcAssinaXML(IXMLDocument &document, CertificateChooser &chooser) {
    // What can be checked without a certificate is checked before the user is asked for one.
    TXMLDocument *concrete = Concrete(document);
    const SignedElement target = LocateSignedElement(concrete ? concrete->DomDocument() : nullptr);
    if (!target.element) throw ErroAssinatura(target.error);

    CertificateStore store;
    const CertificateChoice choice = chooseCertificate(store, chooser);
    if (!choice) {
        ErroAssinatura failure(choice.reason);
        if (choice.outcome == CertificateChoice::Outcome::Failed)
            failure.setNotice({choice.reason, UserQuestions::Icon::Warning});
        throw failure;
    }
    AssinarDocumentoXML(document, *choice.certificate);
}

void prcSalvaXML(const IXMLDocument &document, const QString &path, QByteArray *gravado) {
    try {
        if (gravado)
            *gravado = document.SaveToFile(path, std::move(*gravado));
        else
            document.SaveToFile(path);
    } catch (const XmlError &e) {
        ErroAssinatura failure(QStringLiteral("O arquivo assinado não pôde ser gravado: ") + path);
        failure.setNotice({QStringLiteral("Error: ") + e.message(), UserQuestions::Icon::Error});
        throw failure;
    }
}

void fncAssinarXMLFrm_(const QString &path, CertificateChooser &chooser) {
    const std::shared_ptr<IXMLDocument> document = prcCarregaXML(path);
    try {
        prcAssinaXML(*document, chooser);
    } catch (const ErroAssinatura &e) {
        qWarning().noquote() << "Not signed:" << path << "::" << e.message();
        throw;
    }
    prcSalvaXML(*document, path);
}

int AssinarArquivoXML(const QString &path, CertificateChooser &chooser, QString *error, std::optional<Notice> *notice) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) return kAssinaturaSemArquivo;
    try {
        fncAssinarXMLFrm_(path, chooser);
        return kAssinaturaOk;
    } catch (const ErroAssinatura &e) {
        if (error) *error = e.message();
        if (notice) *notice = e.notice();
        return kAssinaturaErro;
    }
}

int AssinarArquivoXML(const QString &path, QString *error, std::optional<Notice> *notice) {
    return AssinarArquivoXML(path, CertificateChooser::current(), error, notice);
}
