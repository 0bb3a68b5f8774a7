// The authority's web services as a test sees them: an HTTPS server on 127.0.0.1 (sefaz_test_server.py,
// run with Debian's /usr/bin/python3) with a test server certificate, requiring a client certificate
// of a given test CA, answering each path as the test scripts it and recording what it received. A
// POST that is not a well-formed SOAP 1.2 envelope gets HTTP 400, as from the authority. It ends with
// this object, or by itself when the test process is gone.
#pragma once

#include "tests/support/loopback_script.h"
#include "tests/support/test_certificates.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <utility>

class SefazTestServer {
public:
    struct Answer {
        Answer() = default;
        Answer(int status_, QByteArray contentType_, QByteArray body_)
            : status(status_), contentType(std::move(contentType_)), body(std::move(body_)) {}
        // Reads the request and never answers.
        static Answer Hanging() {
            Answer answer;
            answer.hang = true;
            return answer;
        }
        // Reads the request and closes the connection without an answer.
        static Answer Dropped() {
            Answer answer;
            answer.drop = true;
            return answer;
        }

        int status = 200;
        QByteArray contentType = "application/soap+xml; charset=utf-8";
        QByteArray body;
        bool hang = false;  // read the request, never answer
        bool drop = false;  // read the request, close the connection without an answer
        QString location;   // a Location header, for redirects
    };
    struct Request {
        QString method;
        QString path;
        QMap<QString, QByteArray> headers;  // names in lower case
        QByteArray body;
        QByteArray clientSha256;  // fingerprint of the client certificate, lower-case hexadecimal
        QString envelope;         // a POST's body: "ok", or "malformed: " and the parser's reason
    };

    // Starts the server with `certificate` (and its key) and waits (bounded) until it listens. Client
    // certificates must come from `clientCa`. False with the reason otherwise.
    bool start(const testsupport::TestCertificate &certificate, const testsupport::TestCertificate &clientCa,
               QString *error);
    void stop() { script_.stop(); }

    quint16 port() const { return script_.port(); }
    // "127.0.0.1:<port>", as the host table takes it.
    QString host() const;
    // A host table (sefaz_hosts_3.10.csv) that sends the homologação services of `uf`'s authority
    // here and has no other.
    QByteArray hostTable(const QString &uf = QStringLiteral("BA")) const;

    // The status service as the tests call it: its path, a request of BA in homologação, and the
    // answer "107" to script for the path.
    static QString statusPath();
    static QByteArray statusMessage();
    static Answer statusAnswer();

    // The inutilização service as the tests call it: its path and a scripted retInutNFe that echoes
    // the range ("102" carries `nProt` and a receipt time; other codes are rejections).
    struct InutRange {
        QString tpAmb, cUF, ano, CNPJ, mod, serie, nNFIni, nNFFin;
    };
    static QString inutilizacaoPath();
    static Answer inutilizacaoAnswer(const QString &cStat, const QString &xMotivo, const InutRange &range,
                                     const QString &nProt = QString(),
                                     const QString &dhRecbto = QStringLiteral("2015-12-10T09:31:02-02:00"));
    // A status answer of any code ("107" in operation, "108" paralysed for a while ...).
    static Answer statusAnswer(const QString &cStat, const QString &xMotivo);

    // The event service as the tests call it: its path and a scripted retEnvEvento with the batch's
    // cStat ("128" processed, another code a refusal of the whole batch) and one retEvento per
    // event result ("135" carries `nProt` and `dhRegEvento`; "573" is the duplicate).
    struct EventResult {
        QString chNFe, tpEvento, nSeqEvento, cStat, xMotivo, nProt, dhRegEvento;
    };
    static QString recepcaoEventoPath();
    static Answer recepcaoEventoAnswer(const QString &cStat, const QString &xMotivo,
                                       const QList<EventResult> &events = {},
                                       const QString &idLote = QStringLiteral("000000000000001"));

    // The answer for `path` from the next request on (paths not set get 404 with an HTML page).
    void setAnswer(const QString &path, const Answer &answer);
    void clearAnswers();

    // The simulated authority of the issuing road (see sefaz_test_server.py): BA's batch and
    // receipt services answered from the batches received, with scripted plans, and its event
    // service registering the events of the keys it knows (135; 573 for an event registered
    // before, 218 for a key cancelled already, 217 for an unknown key) unless the event path has a
    // scripted answer. Each NF-e, event and inutilização is checked as the authority checks it
    // (sefaz_rules.py: signature, key, state, environment, CNPJs, certificate, dates, payment,
    // totals) and refused with the authority's code. Setting it starts a new state (no batches,
    // receipts, used keys, numbers or events).
    struct Authority {
        QStringList batchPlan;  // per batch: "accept", "215", "http500", "process_hang", "hang", "drop",
                                // "async", "long_receipt", "long_status"
        QStringList queryPlan;         // per query: "105", "106", "656", "http500", "hang"; then the answer
        // per NF-e processed: its protocol's cStat ("100" when none left), or an answer that contradicts
        // itself: "other_amb", "other_digval", "long_nprot", "rejected_long_nprot", "no_protocol"
        QStringList protocolPlan;
        // per event batch: "answer", "process_hang", "process_drop", "hang", "http500"; "136", "155"
        // registered with that answer; "long_nprot" registered, its protocol of 30 digits
        QStringList eventPlan;
        QStringList eventKeys;         // keys known as authorised besides those it authorised itself
        QStringList cancelledKeys;     // keys cancelled already (by a way other than its event service)
        int tMed = 1;                  // the batch answer's tMed, in seconds
        double processingSeconds = 0;  // a receipt queried sooner after its batch answers 105
        bool otherKeyFirst = false;
        bool duplicateNamesReceipt = true;
        QString signCertificate;  // PEM files that sign the protocols; none: unsigned
        QString signKey;
        // BA: the batch, receipt and (unless scripted) event services at BA's paths, the others as
        // scripted. SP: every service at SP's paths, status and inutilização answered from the
        // request. Either: the six services of layout 4.00 at the state's 4.00 paths (path400()),
        // unless scripted.
        QString uf = QStringLiteral("BA");
        // The authority of today: its 3.10 services answer every message 239 (version not taken).
        // Its 4.00 services refuse a message of another version with 239 whatever this says.
        bool refuse310 = false;
        // Checks the contingency fields as the authority does: 556, 557, 558.
        bool contingencyRules = false;
        // The authority's clock, which the emission dates are checked against (703 after it, 228
        // more than 30 days before it): a dated fixture names its day; invalid: the machine's clock.
        QDateTime now;
        // The environment of the services (1 produção, 2 homologação); a document of the other is
        // refused with 252.
        QString tpAmb = QStringLiteral("2");
        // 806 for an item with ICMS-ST and no CEST, as every authority refuses it; off only for a
        // test of what the program sends when the authority would not look.
        bool checkCest = true;
    };
    static QString autorizacaoPath();
    static QString retAutorizacaoPath();
    void setAuthority(const Authority &authority);
    // Changes how the authority behaves from the next request on, its plans read from their first
    // item again; what it registered (keys, events) stays.
    void changeAuthority(const Authority &authority);
    // The simulated authority's clock from the next request on; its plans go on where they are.
    void setNow(const QDateTime &now);

    // Layout 4.00. The services by the names of the address table ("NFeStatusServico4",
    // "NFeAutorizacao4", "NFeRetAutorizacao4", "NFeInutilizacao4", "NFeConsultaProtocolo4",
    // "NFeRecepcaoEvento4"): the path of each at the simulated authority of `uf` (BA or SP), and the
    // SOAP action its WSDL names.
    static QString path400(const QString &servico, const QString &uf = QStringLiteral("BA"));
    static QString action400(const QString &servico);
    static QStringList services400();
    // An address table (sefaz_urls_4.00.csv) that sends the homologação services of `autorizador`
    // here, at the 4.00 paths of the simulated authority's state, and has no other row.
    QByteArray addressTable400(const QString &autorizador = QStringLiteral("BA")) const;
    // The 4.00 requests the simulated authority refused with 225 because the request was not as the
    // authority takes it (a SOAP header, the action, the message against its schema): "<path>:
    // <reason>", in order. A test of the 4.00 services checks that it stays empty.
    QStringList invalidRequests() const;

    // What arrived so far, in order, and the connections accepted (with their handshake outcome).
    QList<Request> requests() const;
    QStringList connections() const;
    // The paths of the requests held without an answer so far (a simulated authority's held batch
    // is processed by then).
    QStringList held() const;
    // Forgets what was recorded.
    void clearRecords();
    // The folder where each request is recorded (req-<n>.json) as it arrives.
    QString recordFolder() const;

private:
    void writeScript();

    std::unique_ptr<QTemporaryDir> dir_;
    LoopbackScript script_;
    QMap<QString, Answer> answers_;
    void writeAuthority(const Authority &authority, const QString &id);

    QByteArray authority_;  // the "authority" object of the script, as JSON; empty for none
    QString authorityId_;
    int plans_ = 0;  // a new number: the plans start again
    QString authorityUf_ = QStringLiteral("BA");
};
