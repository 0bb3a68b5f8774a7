// The user's side of a report run in the tests: records what was offered and draws it the way the
// preview would, on a paged device (a PDF in memory here).
#pragma once

#include "reports/erro_relatorio.h"
#include "reports/layout_renderer.h"
#include "reports/report_output.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QStringList>

namespace testsupport {

class RecordingOutput : public ReportOutput {
public:
    struct Offer {
        QString title;
        int pages = 0;
        bool drawn = false;
    };
    void offer(const QString &title, const LayoutRenderer &report) override {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter device(&buffer);
        bool drawn = true;
        try {
            report.render(device);
        } catch (const ErroRelatorio &) {
            drawn = false;
        }
        offers.append({title, report.pageCount(), drawn});
    }
    QList<Offer> offers;
};

}  // namespace testsupport
