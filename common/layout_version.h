// The layouts of the NF-e that the program writes and reads: 3.10, as the program was first built,
// and 4.00, the one every authority takes today. The configuration names one by its version text
// ([NFe] VersaoXML); a document carries its own in infNFe/@versao.
//
// What differs between the layouts is one record per layout (RegistroLeiaute), read by the
// generation, the road, the events, the transport, the import and the layout check; no code
// compares the layout itself. Adding a layout is adding its enumerator and its record.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

enum class Leiaute { V310, V400 };

struct RegistroLeiaute {
    Leiaute leiaute;
    const char *versao;  // infNFe/@versao and the version of the messages: "3.10", "4.00"
    // The built-in schema package that checks a document of the layout: its type files, then the
    // document's own schema.
    QStringList esquemas;

    // The document.
    bool indPagNaIde;  // ide/indPag: the payment's form in the identification
    bool detPag;       // pag/detPag: the payment's form, means and value (3.10's pag has tPag alone)
    bool indIntermed;  // ide/indIntermed for a sale not made in person
    bool fcp;          // the FCP's values in the totals, with vIPIDevol
    bool semGtin;      // a product without a barcode says "SEM GTIN"
    bool cBenef;       // the item's fiscal benefit code
    bool cest;         // the item's CEST, the goods' code under tax substitution
    bool infRespTec;   // infRespTec: the company that keeps the issuing program
    bool rastro;       // prod/rastro: the item's batches (lot, quantity, dates, aggregation code)
    bool medAnvisa;    // prod/med as one group of the ANVISA code and maximum price (3.10 repeats it by batch)
    int digitosNDup;   // the duplicatas' numbers in this many digits (001, 002 ...); 0: as the order keeps them
    bool ibscbs;       // the reform's IBS and CBS: imposto/IBSCBS, det/vItem, total/IBSCBSTot and vNFTot

    // The road.
    bool indSinc;                 // the batch asks for the synchronous answer: a 104 carries the protocol
    bool consultaPorChave;        // consSitNFe: a batch whose answer was lost, a duplicate and an event's
                                  // letters are settled by the invoice's key
    bool emissaoPorServico;       // only the emission types that the transmission mode's service takes
                                  // (no SCAN, no FS-IA, EPEC or FS-DA)
    bool aceitoPelasAutoridades;  // false: a refusal of its version (239) or of its addresses tells the
                                  // clerk to choose another layout
    bool soVersaoDoLeiaute;       // its services take messages of the layout's own version only (the
                                  // inutilização's configured version is not used)
    bool procInutNFe;             // an accepted inutilização leaves its procInutNFe beside the answer

    // The transport.
    bool enderecoPorServico;      // a full address per authority, environment and service (the 4.00
                                  // address table); otherwise the host table and fixed paths
    bool cabecalhoSoap;           // the envelope carries the nfeCabecMsg header
    bool acaoNoTipoDeConteudo;    // the SOAP action in the content type (SOAP 1.2), not in SOAPAction
    bool respostaEmNfeResultMsg;  // the batch services answer inside nfeResultMsg
    bool tls12OuMais;             // TLS 1.2 or later
};

// Every layout the program knows, oldest first.
inline const QList<RegistroLeiaute> &RegistrosLeiaute() {
    static const QList<RegistroLeiaute> registros = {
        {Leiaute::V310,
         "3.10",
         {QStringLiteral(":/qvnfe/leiaute/tiposBasico_v3.10.xsd"),
          QStringLiteral(":/qvnfe/leiaute/leiauteNFe_v3.10.xsd")},
         /*indPagNaIde*/ true,
         /*detPag*/ false,
         /*indIntermed*/ false,
         /*fcp*/ false,
         /*semGtin*/ false,
         /*cBenef*/ false,
         /*cest*/ false,
         /*infRespTec*/ false,
         /*rastro*/ false,
         /*medAnvisa*/ false,
         /*digitosNDup*/ 0,
         /*ibscbs*/ false,
         /*indSinc*/ false,
         /*consultaPorChave*/ false,
         /*emissaoPorServico*/ false,
         /*aceitoPelasAutoridades*/ false,
         /*soVersaoDoLeiaute*/ false,
         /*procInutNFe*/ false,
         /*enderecoPorServico*/ false,
         /*cabecalhoSoap*/ true,
         /*acaoNoTipoDeConteudo*/ false,
         /*respostaEmNfeResultMsg*/ false,
         /*tls12OuMais*/ false},
        {Leiaute::V400,
         "4.00",
         {QStringLiteral(":/qvnfe/leiaute/tiposBasico_v4.00.xsd"),
          QStringLiteral(":/qvnfe/leiaute/DFeTiposBasicos_v1.00.xsd"),
          QStringLiteral(":/qvnfe/leiaute/leiauteNFe_v4.00.xsd")},
         /*indPagNaIde*/ false,
         /*detPag*/ true,
         /*indIntermed*/ true,
         /*fcp*/ true,
         /*semGtin*/ true,
         /*cBenef*/ true,
         /*cest*/ true,
         /*infRespTec*/ true,
         /*rastro*/ true,
         /*medAnvisa*/ true,
         /*digitosNDup*/ 3,
         /*ibscbs*/ true,
         /*indSinc*/ true,
         /*consultaPorChave*/ true,
         /*emissaoPorServico*/ true,
         /*aceitoPelasAutoridades*/ true,
         /*soVersaoDoLeiaute*/ true,
         /*procInutNFe*/ true,
         /*enderecoPorServico*/ true,
         /*cabecalhoSoap*/ false,
         /*acaoNoTipoDeConteudo*/ true,
         /*respostaEmNfeResultMsg*/ true,
         /*tls12OuMais*/ true},
    };
    return registros;
}

inline const RegistroLeiaute &RegistroDoLeiaute(Leiaute leiaute) {
    for (const RegistroLeiaute &registro : RegistrosLeiaute())
        if (registro.leiaute == leiaute) return registro;
    return RegistrosLeiaute().last();  // unreachable: every enumerator has its record
}

// The layout whose version is `versao` (blanks around it ignored); nothing for any other text.
inline std::optional<Leiaute> LeiauteDaVersao(const QString &versao) {
    const QString v = versao.trimmed();
    for (const RegistroLeiaute &registro : RegistrosLeiaute())
        if (v == QLatin1String(registro.versao)) return registro.leiaute;
    return std::nullopt;
}

inline QString VersaoDoLeiaute(Leiaute leiaute) { return QLatin1String(RegistroDoLeiaute(leiaute).versao); }
