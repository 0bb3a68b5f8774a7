// What the register pages (issuer, customer and carrier, product) share: their result grids, the
// digit filters of their fields, the search that fills a grid, the opening of a page from the
// menu, the required-field check's ending and the save behind "Salvando...".
#pragma once

#include "engine/database/list_queries.h"
#include "engine/database/register_field_rules.h"
#include "ui/deferred_save.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

class ListModel;
class PageFrame;
class QLineEdit;
class QObject;
class QSqlRecord;
class QTableView;
class QValidator;
class QWidget;

namespace registers {

extern const QString kAtencao;
// The required-field messages: the issuer's fields are marked red, the others bold.
extern const QString kFaltaVermelho;
extern const QString kFaltaNegrito;

// A grid over `list` that shows `columns` (column name, title), in the list's order; the rest of
// the result row stays hidden.
void setGridColumns(QTableView *grid, ListModel *list, QList<std::pair<QString, QString>> columns);
// Shows the grid's columns with the given widths, narrowed alike when they would not fit its panel.
void showColumns(QTableView *grid, QList<int> widths);
// A result panel `width` wide (0: the field's width), 220 high, under `field`, left at `leftOf`,
// its grid's columns with `widths`.
std::function<void()> panelPlacer(QWidget *panel, QWidget *field, QWidget *leftOf, int width, QTableView *grid,
                                  QList<int> widths);

// A key filter as a validator, so that pasted text is filtered too.
QValidator *digits(QObject *parent, const QString &pattern = QStringLiteral("[0-9]*"));

// A CPF or CNPJ field's filter: digits and letters (an alphanumeric CNPJ), letters turned to upper
// case as they are typed or pasted.
QValidator *documentChars(QObject *parent);
// The same, also taking the punctuation of "NN.NNN.NNN/NNNN-NN": the order's fields show the
// documents as the registers and the configuration hand them over.
QValidator *punctuatedDocumentChars(QObject *parent);

// Runs a register search of the field's text; then the search family shows the result panel.
void search(PageFrame &frame, ListModel &query, const ListQuery &search, QLineEdit *field);

// The municipalities of the state `codUf` into the frame's list.
void fillMunicipios(PageFrame &frame, const QVariant &codUf);

// The menu's opening of a register page: the page shown with the button bar, emptied.
void openRegisterPage(PageFrame &frame, int page);

// A required-field check's ending over (field, missing) pairs and the fields whose value is refused,
// each with its reason.
bool requiredFilled(PageFrame &frame, const QList<std::pair<QWidget *, bool>> &fields, const QString &message,
                    const QList<std::pair<QWidget *, QString>> &refused = {});

// The layout's check of a register's values ending as the required-field check does: the captions
// of the `refused` fields marked, one box naming each with its reason; `fields` are the page's
// fields of the rule.
bool layoutAccepts(PageFrame &frame, const QList<CampoRecusado> &refused,
                   const QList<std::pair<CampoCadastro, QWidget *>> &fields);

// Asks `check` what the save would refuse of the values (Conferir*) and tells it; then runs the
// register's `save` behind "Salvando..." in mode "Browse"; on a failure the page stays in its mode
// (`novo`: "Novo", else "Editar").
bool saveRecord(PageFrame &frame, const std::function<void()> &check, DeferredSave save, bool wholeDraw,
                ListModel &results, bool novo);

}  // namespace registers
