#pragma once

#include "model/omselection.h"

#include <QDateTime>
#include <QList>
#include <QSharedPointer>
#include <QWidget>

class Context;
class QButtonGroup;
class QHBoxLayout;
class QPushButton;
class QStackedLayout;

// The bar of a server panel's groupings: the server's own button, then one button per grouping
// of the server; a click chooses what the server tree shows.
class SelectionsBar : public QWidget
{
    Q_OBJECT

public:
    SelectionsBar(const QSharedPointer<Context> &context, QWidget *parent = nullptr);

    OmSelection currentSelection() const { return m_current; }
    QPushButton *serverButton() const { return m_serverButton; }
    QList<QPushButton *> selectionButtons() const { return m_buttons; }
    // The "Wait..." page shows until the groupings were first read.
    bool isWaiting() const;

public slots:
    // Rebuilds the buttons when the server's groupings were read again since the last time.
    void refresh();
    void onServerChanged();
    void clearButtons();

signals:
    void selectionChanged(OmSelection selection);
    void selectionCount(int count);

private:
    QPushButton *newButton(const QString &text);
    void showAll();
    void onFolderClicked(const OmSelection &selection);
    // Asks the context for the connection and refreshes once it exists, unless the bar is
    // gone by then.
    void refreshWithConnection();

    QSharedPointer<Context> m_context;
    QList<QPushButton *> m_buttons;
    QHBoxLayout *m_buttonsLayout = nullptr;
    QPushButton *m_serverButton = nullptr;
    QButtonGroup *m_group = nullptr;
    QStackedLayout *m_pages = nullptr;
    OmSelection m_current;
    QDateTime m_shownUpdate;
};
