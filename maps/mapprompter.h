#pragma once

#include <QString>

class QWidget;

// The questions a map cell asks its operator, behind one seam so that they can be answered
// without a modal dialog.
class MapPrompter
{
public:
    enum CloseAnswer { Save, Discard, Cancel };

    virtual ~MapPrompter() = default;

    // "Map has been modified." with Save, Discard and Cancel.
    virtual CloseAnswer askSaveChanges(QWidget *parent);
    // A text dialog; false when cancelled.
    virtual bool askText(QWidget *parent, const QString &title, const QString &label, QString &text);
    // A warning with OK and Cancel; true for OK.
    virtual bool confirm(QWidget *parent, const QString &title, const QString &text);
    virtual void warn(QWidget *parent, const QString &title, const QString &text);
    // The file chosen to open; empty when cancelled.
    virtual QString openFile(QWidget *parent, const QString &caption, const QString &filter);

    // The prompter in use; a test installs its own (null restores the dialogs).
    static MapPrompter *instance();
    static void setInstance(MapPrompter *prompter);
};
