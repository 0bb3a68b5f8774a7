// Pages that scroll when their content does not fit the window (a notebook's 1366 x 768 screen).
#pragma once

class QWidget;

// A page whose content may not fit the window scrolls: the content, its layout and the panels that
// float over it, move into a scroll area that fills the page. Everything stays within the window
// while it moves, so names, Tags and the focus order are kept.
void RolarQuandoNaoCouber(QWidget *pagina);
