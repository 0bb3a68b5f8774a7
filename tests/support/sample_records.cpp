#include "tests/support/sample_records.h"

namespace testsupport {

Decimal amount(const char *text) { return *Decimal::parse(QString::fromLatin1(text)); }

Pedido SampleOrder(int codEmitente) {
    Pedido p;
    p.MODELO_NF = QStringLiteral("55");
    p.SERIE_NF = QStringLiteral("1");
    p.NATUREZA_OP = QStringLiteral("Venda de mercadoria adquirida de terceiros");
    p.DATAHORA_EMISSAO = QDateTime(QDate(2015, 12, 5), QTime(14, 7, 9));
    p.DATAHORA_EMISSAO_DIGITADA = 1;  // the documents the tests compare carry this moment
    p.DATAHORA_SAIDAENTRADA = QDateTime(QDate(2016, 3, 5), QTime(8, 0, 0));
    p.TP_NF = 1;
    p.FORMA_PGT = 1;
    p.TIPO_EMIS_NFE = 1;
    p.FIN_NFE = 1;
    p.IDDEST = 2;
    p.INDFINAL = 0;
    p.INDPRESS = 1;
    p.UF_EMITENTE_NFE = 35;
    p.COD_MUNFG = 3550308;
    p.AUTXML_CNPJCPF = QStringLiteral("99999999000191");

    p.COD_EMITENTE = codEmitente;
    p.NOME_EMITENTE = QStringLiteral("Indústria Açoriana Ltda");
    p.NOME_FANTASIA_EMITENTE = QStringLiteral("Açoriana");
    p.CNPJ_EMITENTE = QStringLiteral("11.222.333/0001-81");
    p.IE_EMITENTE = QStringLiteral("110.042.490.114");
    p.IM_EMITENTE = QStringLiteral("998877");
    p.CNAE_EMITENTE = QStringLiteral("4751201");
    p.CRT_EMITENTE = 3;
    p.FONE_EMITENTE = QStringLiteral("1122223333");
    p.ENDERECO_EMITENTE = QStringLiteral("Avenida Paulista");
    p.NRO_EMITENTE = QStringLiteral("1000");
    p.COMPLEMENTO_EMITENTE = QStringLiteral("Conjunto 5");
    p.BAIRRO_EMITENTE = QStringLiteral("Bela Vista");
    p.CEP_EMITENTE = QStringLiteral("01310-100");
    p.CIDADE_EMITENTE = QStringLiteral("São Paulo");
    p.COD_MUN_EMITENTE = 3550308;
    p.UF_EMITENTE = QStringLiteral("SP");
    p.COD_UF_EMITENTE = 35;
    p.PAIS_EMITENTE = QStringLiteral("BRASIL");
    p.COD_PAIS_EMITENTE = 1058;

    p.END_RETIRADA_DIF = true;
    p.CPFCNPJ_RETIRADA = QStringLiteral("44.555.666/0001-77");
    p.LOGRADOURO_RETIRADA = QStringLiteral("Rua do Depósito");
    p.NUMERO_RETIRADA = QStringLiteral("77");
    p.BAIRRO_RETIRADA = QStringLiteral("Industrial");
    p.MUN_RETIRADA = QStringLiteral("Guarulhos");
    p.COD_MUN_RETIRADA = 3518800;
    p.UF_RETIRADA = QStringLiteral("SP");

    p.COD_CLI_DESTINATARIO = 7;
    p.NOME_DESTINATARIO = QStringLiteral("João da Silva Ávila");
    p.CNPJ_DESTINATARIO = QStringLiteral("12.345.678/0001-95");
    p.IE_DESTINATARIO = QStringLiteral("81.234.567-ME");
    p.INDIE_DESTINATARIO = 1;
    p.FONE_DESTINATARIO = QStringLiteral("2133334444");
    p.EMAIL_DESTINATARIO = QStringLiteral("compras@cliente.com.br");
    p.ENDERECO_DESTINATARIO = QStringLiteral("Rua São Bento");
    p.NRO_DESTINATARIO = QStringLiteral("120");
    p.COMPLEMENTO_DESTINATARIO = QStringLiteral("Sala 3");
    p.BAIRRO_DESTINATARIO = QStringLiteral("Centro");
    p.CEP_DESTINATARIO = QStringLiteral("20.010-000");
    p.CIDADE_DESTINATARIO = QStringLiteral("Rio de Janeiro");
    p.COD_MUN_DESTINATARIO = 3304557;
    p.UF_DESTINATARIO = QStringLiteral("RJ");
    p.COD_UF_DESTINATARIO = 33;
    p.PAIS_DESTINATARIO = QStringLiteral("BRASIL");
    p.COD_PAIS_DESTINATARIO = 1058;

    p.END_ENTREGA_DIF = true;
    p.CPFCNPJ_ENTREGA = QStringLiteral("987.654.321-00");
    p.LOGRADOURO_ENTREGA = QStringLiteral("Rua da Entrega");
    p.NUMERO_ENTREGA = QStringLiteral("9");
    p.COMPLEMENTO_ENTREGA = QStringLiteral("Fundos");
    p.BAIRRO_ENTREGA = QStringLiteral("Lapa");
    p.MUN_ENTREGA = QStringLiteral("Niterói");
    p.COD_MUN_ENTREGA = 3303302;
    p.UF_ENTREGA = QStringLiteral("RJ");

    p.TRANSP_FRETE_CONTA = 0;
    p.TRANSP_NOME = QStringLiteral("Transportes Rápidos Ltda");
    p.TRANSP_CNPJ_CPF = QStringLiteral("33.444.555/0001-81");
    p.TRANSP_IE = QStringLiteral("ISENTO");
    p.TRANSP_ENDER = QStringLiteral("Rodovia Anhanguera km 20");
    p.TRANSP_MUNICIPIO = QStringLiteral("Jundiaí");
    p.TRANSP_UF = QStringLiteral("SP");
    p.TRANSP_PLACA_VEICULO = QStringLiteral("ABC1234");
    p.TRANSP_UF_VEICULO = QStringLiteral("SP");
    p.TRANSP_REBOQUE_P1 = QStringLiteral("DEF5678");
    p.TRANSP_UF_P1 = QStringLiteral("SP");
    p.TRANSP_REBOQUE_P2 = QStringLiteral("GHI9012");
    p.TRANSP_UF_P2 = QStringLiteral("MG");
    p.TRANSP_QNT = QStringLiteral("3");
    p.TRANSP_ESPECIE = QStringLiteral("Caixa");
    p.TRANSP_MARCA = QStringLiteral("Açoriana");
    p.TRANSP_NRO = 12;
    p.TRANSP_PESO_L = amount("10.125");
    p.TRANSP_PESO_B = amount("11.5");

    p.BASE_ICMS = amount("290.5");
    p.VALOR_ICMS = amount("34.86");
    p.VALOR_TOTALPRODUTO = amount("250");
    p.VALOR_FRETE = amount("0.125");
    p.DESCONTO = amount("10");
    p.VALOR_TOTAL_II = amount("10");
    p.VALOR_IPI = amount("7.5");
    p.VALOR_PIS = amount("2.48");
    p.VALOR_COFINS = amount("11.4");
    p.VALOR_TOTAL_OUTROS = amount("0.5");
    p.VALOR_TOTALNF = amount("10.125");
    p.VTOTTRIB = amount("45.97");

    p.NUMERO_FATURA = QStringLiteral("555");
    p.VALOR_ORIGINAL_FATURA = amount("200");
    p.VALOR_DESCONTO_FATURA = amount("0.5");
    p.VALOR_LIQUIDO_FATURA = amount("199.5");
    p.INFADFISCO = QStringLiteral("Redução de base conforme convênio");
    p.INFO_COMPLEMENTAR = QStringLiteral("Pedido nº 123\nentrega às 8h");
    return p;
}

}  // namespace testsupport
