// The kinds the table of tax groups and its readers name: the ICMS groups, the IPI and PIS/COFINS
// group kinds, and the item editor's ICMS fields. Kept apart so that the table and the rules over
// it can each include them without including one another.
#pragma once

// The ICMS groups the document can carry. Several situations share a group: 40, 41 and 50 write
// ICMS40; 102, 103, 300 and 400 ICMSSN102; 202 and 203 ICMSSN202.
enum class GrupoICMS {
    ICMS00,
    ICMS10,
    ICMS20,
    ICMS30,
    ICMS40,
    ICMS51,
    ICMS60,
    ICMS70,
    ICMS90,
    ICMSSN101,
    ICMSSN102,
    ICMSSN201,
    ICMSSN202,
    ICMSSN500,
    ICMSSN900
};

// The IPI group a situation writes: IPITrib (with vBC and vIPI), IPINT, or none.
enum class GrupoIPI { Nenhum, Tributado, NaoTributado };

// The PIS or COFINS group a situation writes; `Recusada` is a code the document cannot carry.
enum class GrupoContribuicao { Nenhum, Aliquota, Quantidade, NaoTributada, Outras, Recusada };

// The item editor's designed ICMS fields.
enum class CampoICMS {
    ModalidadeBC,       // modBC
    ReducaoBC,          // pRedBC
    BaseICMS,           // vBC
    AliquotaICMS,       // pICMS (of 201 the own operation's rate its ST deducts)
    ValorICMS,          // vICMS
    ValorDesonerado,    // vICMSDeson
    MotivoDesoneracao,  // motDesICMS
    DeduzDesonerado,    // indDeduzDeson
    ValorOperacao,      // vICMSOp
    Diferimento,        // pDif
    ValorDiferido,      // vICMSDif
    GrupoST,            // modBCST, pMVAST, pRedBCST, vBCST, pICMSST, vICMSST
    BaseSTRetido,       // vBCSTRet
    AliquotaSTRetido,   // pST
    ICMSSubstituto,     // vICMSSubstituto
    ICMSSTRetido,       // vICMSSTRet
    BaseFCP,            // vBCFCP
    AliquotaFCP,        // pFCP
    ValorFCP,           // vFCP
    BaseFCPST,          // vBCFCPST
    AliquotaFCPST,      // pFCPST
    ValorFCPST,         // vFCPST
    BaseFCPSTRetido,    // vBCFCPSTRet
    AliquotaFCPSTRetido,  // pFCPSTRet
    ValorFCPSTRetido,   // vFCPSTRet
    AliquotaCreditoSN,  // pCredSN
    ValorCreditoSN,     // vCredICMSSN
};
