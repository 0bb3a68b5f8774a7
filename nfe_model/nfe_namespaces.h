#pragma once

// Namespace of every NF-e document and of the authority's messages.
inline constexpr const char NFE_NAMESPACE[] = "http://www.portalfiscal.inf.br/nfe";
// Namespace of the XML signature (W3C XML-DSig).
inline constexpr const char XMLDSIG_NAMESPACE[] = "http://www.w3.org/2000/09/xmldsig#";
