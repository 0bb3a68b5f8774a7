// The company that keeps the issuing program (infRespTec of layout 4.00): the settings keep it in
// [RespTec] and every 4.00 document carries it once filled. No CSRT: the authorities have issued
// none to the program.
#pragma once

#include <QList>
#include <QString>

struct ResponsavelTecnico {
    QString CNPJ;
    QString xContato;
    QString email;
    QString fone;

    // Nothing filled: the document leaves the group out.
    bool vazio() const;
};

// A field the settings page refuses, with its caption there and why, as the clerk reads them.
struct CampoRespTecRecusado {
    QString legenda;
    QString motivo;

    bool operator==(const CampoRespTecRecusado &) const = default;
};

// What no document would take, in the page's order: once any field is filled, every one is asked;
// a CNPJ with right check digits, a contact of 2 to 60 characters, an e-mail address of 6 to 60
// with its "@", a telephone of 6 to 14 digits (punctuation aside). Nothing filled is no refusal.
QList<CampoRespTecRecusado> RecusasDoResponsavelTecnico(const ResponsavelTecnico &r);

// The telephone as the document writes it: the number without its blanks, brackets, points, dashes
// and plus sign.
QString FoneDoResponsavelTecnico(const QString &fone);
