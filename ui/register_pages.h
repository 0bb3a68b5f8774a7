// The register pages of the main window: issuer (page 0). Each page's controls, its new/save/edit
// routines, the picks from its result grid, and its members of the window's search family.
#pragma once

#include "engine/database/emitente_records.h"
#include "ui/list_model.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QTableView;
class QWidget;
class TForm2;

class RegisterPages : public QObject {
    Q_OBJECT

public:
    explicit RegisterPages(TForm2 &form);

    // Result queries of the register searches, read to their end.
    ListModel qryEmitente;

    // The loaded issuer (the last pick), the base of an edit-save.
    Emitente emitenteCarregado;

public slots:
    void NovoEmitente();
    bool TodosCamposPreenchidosEmi();
    void SalvarEmitente();
    void EditarEmitente();
    void DBGrid1DblClick();
    void ComboUFEmiClick();
    void PesquisaEmitente();

private:
    void buildEmitentePage();
    void fillMunicipios(const QVariant &codUf);
    void salvarEmitente(bool novo);
    Emitente emitenteDaTela() const;
    template <class T = QWidget>
    T *w(const QString &name) const;

    TForm2 &form_;
};
