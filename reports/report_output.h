// How a finished report reaches the user: the window shows it in a print preview (from which it
// may be printed); tests record what was offered.
#pragma once

#include <QString>

class LayoutRenderer;

class ReportOutput {
public:
    virtual ~ReportOutput() = default;
    // Called after the PDF is on disk. `report` is laid out; render() draws it on a QPrinter.
    virtual void offer(const QString &title, const LayoutRenderer &report) = 0;
};
