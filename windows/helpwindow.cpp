/*
 * Shows one shared window with the keyboard and mouse shortcuts as a web page, and can save that
 * page as a PDF. instance() creates the window on first use and returns the same one afterwards.
 * The constructor fills the web view with the text that pageHtml joins from the table of lines.
 * The print button leads to printToPdf, which works on the page held by the view, so the PDF has
 * the same content as the window.
 */
#include "windows/helpwindow.h"

#include "core/utils.h"
#include "session/webview.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The pointer clears itself when the window is deleted, so a later instance() call would build a
// new window instead of returning a dangling address.
QPointer<HelpWindow> theWindow;

// One entry is one line of the page, and an empty entry is a blank line between groups. The macro
// merely marks the text for the translation tools; the lookup happens in pageHtml. The entries are
// inserted as HTML without escaping, so tags and entities such as &emsp;, used here as
// indentation, take effect, and a literal "<" or "&" in a new entry must be written as an entity.
const char *const HelpLines[] = {
    QT_TRANSLATE_NOOP("HelpWindow", "<b>I - Raccourcis globaux</b>"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;i ==> Sur la Cellule active, affichage des informations relatives au flux vidéo (dimension, débit, encodage, perte de paquets…)"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;shift + i ==> Idem que ci-dessus, mais l'action porte sur les Cellules de la Mosaïque"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;5 ==> Permet de sélectionner la Cellule active"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;s ==> Snapshot dans la Cellule active"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;shift + s ==> Snapshot des Cellules de la Mosaïque"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;o ==> Afficher les objets de la caméra"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;shift + o ==> Afficher les objets des caméras des Cellules de la Mosaïque"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;* ==> Affiche le nom de la caméra en grand"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;/CODEVUECAMERA/ ==> Appel d’une caméra dans la Cellule active"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;/CODEVUEMOSAIQUE/ ==> Appel d'une Mosaique par son Code Vue"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;/+CODEVUEMOSAIQUE/ ==> Appel d'une Mosaique depuis une autre Mosaique"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;/CODEVUECAMERA-CODEVUEECRANPASSIF/ ==> Affecte une vue caméra à un écran passif"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;/CODEVUEMOSAIQUE-CODEVUEECRANPASSIF/ ==> Affecte une Mosaique à un écran passif"),
    "",
    QT_TRANSLATE_NOOP("HelpWindow", "<b>II - Mode Live</b>"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;p ==> Mode Player de la Cellule active"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;shift + p ==> Mode Player Synchronisé des Cellules de la Mosaïque"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;r ==> Forcer l'enregistrement régulier Cellule active (on/off)"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;shift + r ==> Forcer l'enregistrement régulier des Cellules de la Mosaïque (on/off)"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;m ==> Affichage de la loupe numérique (puis zoom avec la molette de souris)"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;shift + m ==> Affichage de la loupe numérique dans les Cellules de la Mosaïque"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;ctrl + l ==> Démarrer/arrêter l'affichage du Flux live"),
    "",
    QT_TRANSLATE_NOOP("HelpWindow", "• PTZ:"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;+ ==> Zoom"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;- ==> Dézoom"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;0 ==> Dézoom max ou position initiale"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;1,2,3,6,9,8,7,4 ==> Déplacement PTZ"),
    "",
    QT_TRANSLATE_NOOP("HelpWindow", "<b>III - Mode Player</b>"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;l ==> Mode Live de la Cellule active"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;shift + l ==> Mode Live des Cellules de la Mosaïque"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;r ==> Basculer sur la relecture des Enregistrements Régulier"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;a ==> Basculer sur la relecture des Enregistrements d'Alarmes"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;ctrl + Flèche droite ==> Lecture avant"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;ctrl + Flèche gauche ==> Lecture arrière"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;ctrl + Flèche haute ==> Accélération de la relecture"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;ctrl + Flèche bas ==> Ralentissement de la relecture"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;ctrl + Barre d'espace ==> Revenir 5 secondes en arrière"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;0 ==> Retour à la vitesse de relecture par défaut (x1)"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;Barre d'espace ==> Lecture/Pause"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;Molette de souris ==> Zoom numérique"),
    "",
    QT_TRANSLATE_NOOP("HelpWindow", "• Si le curseur de souris est positionné sur la Timeline :"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;Molette de souris ==> Zoom/dézoom de l'intervalle"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;ctrl + molette de souris ==> Zoom/dézoom rapide de l'intervalle"),
    QT_TRANSLATE_NOOP("HelpWindow", "&emsp;Clic-droit ==> Options avancées de l'intervalle"),
    "",
};

} // namespace

// The window has no parent, so no other window deletes it; it goes when the application quits,
// through the connection made in the constructor.
HelpWindow *HelpWindow::instance()
{
    if (!theWindow) {
        theWindow = new HelpWindow;
        // Placed on the screen by the client: left to the window manager, it may open with its
        // foot below the screen's edge.
        Utils::fitWindowToScreen(theWindow, theWindow->sizeHint());
    }
    return theWindow;
}

QString HelpWindow::pageHtml()
{
    QString text;
    // Testing the first character finds the empty entries, which skip the translation lookup and
    // add just a line break. The other entries are translated on each call, but the window calls
    // this once, in its constructor, so a language installed later does not change a page already
    // shown.
    for (const char *line : HelpLines)
        text += (*line ? tr(line) : QString()) + QStringLiteral("<br/>");
    return QStringLiteral("<!DOCTYPE html><html></head><body><div>%1</div></body></html>").arg(text);
}

HelpWindow::HelpWindow()
{
    setWindowTitle(tr("Help"));
    auto *layout = new QVBoxLayout(this);
    m_view = WebView::create(0);
    m_view->setParent(this);
    m_view->load(QUrl());
    layout->addWidget(m_view);
    auto *row = new QHBoxLayout;
    auto *print = new QPushButton(tr("Print"), this);
    // The empty stretch and the button share the row 6 to 1, which keeps the button at the right
    // edge. In a row 700 pixels wide the button gets about 100, or more if its text needs it.
    row->addStretch(6);
    row->addWidget(print, 1);
    layout->addLayout(row);
    // The page refers to no other resource, so it needs no base address to resolve relative links
    // against.
    m_view->setHtml(pageHtml(), QUrl());
    connect(print, &QPushButton::clicked, this, &HelpWindow::printToPdf);
    // The window lives for the whole run: its page must go before the web profile, which the
    // engine releases once the event loop has ended.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &QObject::deleteLater);
}

void HelpWindow::printToPdf()
{
    // Cancelling the file dialog returns an empty name, and nothing is printed.
    const QString file = QFileDialog::getSaveFileName(this, tr("Save File"), QString(), QStringLiteral("*.pdf"));
    if (file.isEmpty())
        return;
    // The engine prints in the background: this call returns before the file is complete and
    // reports no result here. The page is A4 upright with zero margins, so the spacing at the
    // edges comes from the page's own layout.
    m_view->page()->printToPdf(file, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                                 QPageLayout::Point));
}
