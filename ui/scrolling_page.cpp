#include "ui/scrolling_page.h"

#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

void RolarQuandoNaoCouber(QWidget *pagina) {
    QLayout *layout = pagina->layout();
    if (!layout) return;
    auto *conteudo = new QWidget(pagina);
    conteudo->setObjectName(pagina->objectName() + QStringLiteral("_conteudo"));
    const QList<QWidget *> flutuantes = pagina->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    conteudo->setLayout(layout);  // takes it from the page, with the widgets it holds
    for (QWidget *painel : flutuantes) {
        if (painel == conteudo || painel->parentWidget() != pagina) continue;
        const bool oculto = painel->isHidden();
        painel->setParent(conteudo);
        painel->setHidden(oculto);
    }
    auto *rolagem = new QScrollArea(pagina);
    rolagem->setObjectName(pagina->objectName() + QStringLiteral("_rolagem"));
    rolagem->setFrameShape(QFrame::NoFrame);
    rolagem->setWidgetResizable(true);
    rolagem->setWidget(conteudo);
    auto *preenche = new QVBoxLayout(pagina);
    preenche->setContentsMargins(0, 0, 0, 0);
    preenche->addWidget(rolagem);
    // The sizes that the layouts above took before, of a hidden page too, no longer stand.
    for (QWidget *acima = pagina; acima; acima = acima->parentWidget()) acima->updateGeometry();
}
