// A saved NF-e through the document model in a process of its own: loaded, every item read through
// the binding's getters as the DANFE reads it, and saved to another file.
//
//   bench_run_model <file> <saved file>
#include "bench/bench_reading.h"
#include "nfe_model/nfe_v310.h"

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_run_model <file> <saved file>\n");
        return 1;
    }
    try {
        const std::shared_ptr<IXMLTNFe> nfe = LoadNFe(QString::fromLocal8Bit(argv[1]));
        if (bench::ReadItems(*nfe) == 0) {
            std::fprintf(stderr, "bench_run_model: no item read\n");
            return 1;
        }
        nfe->OwnerDocument()->SaveToFile(QString::fromLocal8Bit(argv[2]));
    } catch (const XmlError &e) {
        std::fprintf(stderr, "bench_run_model: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
