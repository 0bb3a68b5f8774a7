// The signature of one document file in place, as the road's signing step does it, in a process of
// its own: the default certificate read from its .pfx file with its password from the keyring.
//
//   bench_run_sign <file>
#include "bench/worker.h"
#include "signing/xml_signer.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_run_sign <file>\n");
        return 1;
    }
    bench::ReportingQuestions questions;
    ScopedUserQuestions questionsInUse(questions);
    const int result = AssinarArquivoXML(QString::fromLocal8Bit(argv[1]));
    if (result != kAssinaturaOk || questions.told()) {
        std::fprintf(stderr, "bench_run_sign: not signed (%d)\n", result);
        return 1;
    }
    return 0;
}
