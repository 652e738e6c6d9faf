#pragma once

#include <QWidget>

class QToolButton;

// The delete and edit glyph buttons of one row of a server-side list editor.
class EditorRowButtons : public QWidget
{
    Q_OBJECT

public:
    explicit EditorRowButtons(QWidget *parent = nullptr);

    QToolButton *deleteButton() const { return m_delete; }
    QToolButton *editButton() const { return m_edit; }

private:
    QToolButton *m_delete = nullptr;
    QToolButton *m_edit = nullptr;
};
