// The XML signer: an enveloped XML-DSig signature (RSA-SHA1, SHA-1 digest, Canonical XML 1.0) over
// the element of a document that the authority requires to be signed (infNFe, infCanc, infInut,
// infDPEC or infEvento), made with the certificate that chooseCertificate() gives.
//
// The signed output: `Signature` without prefix (XML-DSig as default namespace) as the last child of
// the document element; one `Reference` to "#" + the signed element's `Id`, with the transforms
// enveloped-signature and Canonical XML 1.0; `KeyInfo/X509Data/X509Certificate` holding only the
// signer's own certificate; no line breaks inside base64 values and no white space between elements.
#pragma once

#include "nfe_model/xml_node.h"
#include "signing/erro_assinatura.h"
#include "signing/certificate_choice.h"

#include <QString>

#include <memory>
#include <optional>

// Results of AssinarArquivoXML.
enum CodigoAssinatura : int {
    kAssinaturaOk = 1,           // signed and written back to the same path
    kAssinaturaErro = -1,        // not signed (loading, locating, certificate, signing, saving; or cancelled)
    kAssinaturaSemArquivo = -3,  // the file does not exist; nothing was done
};

// The sign-file entry: signs the XML file at `path` in place. The certificate comes from the
// installed CertificateChooser (or `chooser`). The file is written only when signed, through a
// temporary file renamed over it, so a failure leaves it as it was. Where the layer's failures
// become the entry's codes: why it was not signed goes to `error` (when given): the signer's
// reason ("Nenhum certificado selecionado.", the element to sign not found ...), or the file's;
// the box of its own that the failure gets ahead of the caller's message goes to `notice`.
int AssinarArquivoXML(const QString &path, QString *error = nullptr, std::optional<Notice> *notice = nullptr);
int AssinarArquivoXML(const QString &path, CertificateChooser &chooser, QString *error = nullptr,
                      std::optional<Notice> *notice = nullptr);

// Load, sign, save; throws ErroAssinatura with the reason when the file is not signed.
void fncAssinarXMLFrm_(const QString &path, CertificateChooser &chooser);

// Loads the file; throws ErroAssinatura when it cannot, whose notice() gives "Error: " and the reason.
std::shared_ptr<IXMLDocument> prcCarregaXML(const QString &path);

// Signs the document in memory. The certificate is chosen only once the element to sign and its
// Id were found. Any failure throws ErroAssinatura with its reason; a failed certificate choice
// carries its reason as notice() too, a box of its own.
void prcAssinaXML(IXMLDocument &document, CertificateChooser &chooser);

// Signs the document with a certificate at hand; throws ErroAssinatura with the reason when it
// cannot. An earlier signature of the document element is replaced.
void AssinarDocumentoXML(IXMLDocument &document, const CertificateWithKey &certificate);

// Writes the document to `path`, and the bytes written to `gravado` when given, in the memory that
// `gravado` held (its content is dropped); throws ErroAssinatura when it cannot, whose notice()
// gives "Error: " and the reason.
void prcSalvaXML(const IXMLDocument &document, const QString &path, QByteArray *gravado = nullptr);
