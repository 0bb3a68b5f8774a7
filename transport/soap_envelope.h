// The SOAP 1.2 envelope of the authority's web services and the handling of their answers.
//
// Texts are UTF-8 throughout: the envelope is sent as UTF-8 and the answer is read as the XML it is,
// with its own encoding declaration, so accented letters survive and no code page is involved.
#pragma once

#include <QByteArray>
#include <QString>

// The envelope around `sDados` (the body of nfeDadosMsg, inserted unchanged but for a leading
// byte-order mark and XML declaration, which a message file saved by the signer carries and which
// would make the envelope malformed), with the nfeCabecMsg header of state `iUF` and data version
// `sVersaoDados`; header and body in the service's WSDL namespace. No blank or line break is added.
QString MontarEnvelopeSoap(const QString &sNamespaceWsdl, const QString &sDados, int iUF, const QString &sVersaoDados);
// The envelope of layout 4.00: the same without a header (the version travels in the message, the
// state in the address), nfeDadosMsg in the service's own WSDL namespace.
QString MontarEnvelopeSoap400(const QString &sNamespaceWsdl, const QString &sDados);

// The authority's servers have been seen to write letters as HTML entities ("&ccedil;", "&nbsp;"),
// which XML does not know and which make an answer unreadable. Every HTML named entity becomes a
// character reference ("&#231;"), which the XML parser reads as the letter whatever encoding the
// answer declares. XML's own entities, character references, names HTML does not know and the
// insides of CDATA sections, comments and processing instructions are left as they are, so each
// layer of escaping is decoded exactly once: "&amp;lt;" stays the text "&lt;".
QByteArray TratarEntidades(const QByteArray &resposta);

// The result element of a SOAP answer, as UTF-8 markup standing on its own (its tags, attributes
// and content, with the namespace declarations it inherits): the first element named `sNome` in
// namespace `sNamespace` (any prefix) that is either the operation's result (the first element of
// soap:Body) or a child of it. Nothing in soap:Header counts, and a soap:Fault is no result. Where
// an authority sends the operation result's content escaped as text ("&lt;retEnviNFe ...&gt;"),
// that content is read as markup once; texts inside it, and texts of the answer's elements, stay
// texts. The answer is read as a stream, node by node. Empty when the answer is not a well-formed
// SOAP envelope or holds no such element.
QByteArray ExtrairElemento(const QByteArray &resposta, const QString &sNome, const QString &sNamespace);

// Puts the UTF-8 byte-order mark in front of a text about to be written to a file. True when done.
bool IncluirBOM(QByteArray &texto);
