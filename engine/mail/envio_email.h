// Mail of an order's documents through the program's mail account ([Email] of the configuration,
// its password in the keyring): the authorised invoice to its recipient, and the error reports of a
// refused invoice to the support mailbox.
//
// Each routine reads the order row anew, checks everything it needs before it connects (settings,
// addresses, every attachment read whole), and returns the outcome's boxes for the window to show:
// the success message once the server has taken the message, "Sem Conexão." with the reason when
// the sending failed, or why nothing was sent.
#pragma once

#include "common/clock.h"
#include "common/user_questions.h"
#include "engine/database/dm1.h"

#include <QString>

struct ResultadoEmail {
    bool enviado = false;
    QString error;         // why nothing was sent
    QList<Notice> avisos;  // the outcome as the user is told it, in order
};

// What the routines take from the main window beside the order.
struct AmbienteEmail {
    QString VersaoAplicativo;
    Clock Relogio = systemClock();  // the date of the error reports and of the message
};

// The invoice to EMAIL_DESTINATARIO (one address or a list separated by "," or ";"): the DANFE PDF
// (PDF_PATH) and the nfeProc export, written anew by GerarProcNFe first.
ResultadoEmail EnviarEmailNFe(TDM1 &dm, int codPedidos, const AmbienteEmail &ambiente);
// The error report after a refusal at the receipt query: the generated, the signed and the answer
// file (XML, XML_ASSINATURA, PATH) to [Email] EmailSuporte.
ResultadoEmail EnviarRelatorioErro(TDM1 &dm, int codPedidos, const AmbienteEmail &ambiente);
// The same after a batch was refused at reception, with the transmission answer (XML_TRANSMISSAO).
ResultadoEmail EnviarRelatorioErroTransmissao(TDM1 &dm, int codPedidos, const AmbienteEmail &ambiente);
