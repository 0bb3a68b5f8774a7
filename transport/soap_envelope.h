// The SOAP 1.2 envelope of the authority's web services and the handling of their answers.
//
// Texts are UTF-8 throughout: the envelope is sent as UTF-8 and the answer is read as the XML it is,
// with its own encoding declaration, so accented letters survive and no code page is involved.
#pragma once

#include <QByteArray>
#include <QString>

// The envelope around `sDados` (the body of nfeDadosMsg, inserted unchanged: it must carry no XML
// declaration of its own), with the nfeCabecMsg header of state `iUF` and data version
// `sVersaoDados`; header and body in the service's WSDL namespace. No blank or line break is added.
QString MontarEnvelopeSoap(const QString &sNamespaceWsdl, const QString &sDados, int iUF, const QString &sVersaoDados);

// The authority's servers have been seen to write accented letters as HTML entities ("&ccedil;"),
// which XML does not know and which make an answer unreadable. They become the letters themselves
// (UTF-8). The five entities of XML itself are left to the XML parser, so each layer of escaping is
// decoded exactly once: "&amp;lt;" stays the text "&lt;", and "&amp;" in a text stays well-formed.
QByteArray TratarEntidades(const QByteArray &resposta);

// The first element named `sNome` in namespace `sNamespace` (any prefix) of the answer, as UTF-8
// markup: its tags, attributes and content, with the namespace declarations it inherits from the
// elements around it, so that it stands on its own. Where an authority sends the element, or its
// content, escaped as text ("&lt;retConsStatServ ...&gt;"), that text is read as markup, once. Empty
// when the answer is not well-formed XML or holds no such element.
QByteArray ExtrairElemento(const QByteArray &resposta, const QString &sNome, const QString &sNamespace);

// Puts the UTF-8 byte-order mark in front of a text about to be written to a file. True when done.
bool IncluirBOM(QByteArray &texto);
