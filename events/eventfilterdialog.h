#pragma once

#include "events/eventcriterion.h"
#include "events/searchfield.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QPair>

class QAction;
class QComboBox;
class QGridLayout;
class QMenu;
class QPushButton;

// The editor of the alarm filter, shown inside the console in place of the preview: rows of a
// field, an operator and a value, joined by AND or OR. "Apply" and "Reset" keep the criteria
// and emit accepted, "Close" emits rejected; the console hides the dialog.
class EventFilterDialog : public QDialog
{
    Q_OBJECT

public:
    explicit EventFilterDialog(QWidget *parent = nullptr);
    ~EventFilterDialog() override;

    // The fields the rows may use; rows made earlier keep their field by its name.
    void setSearchFields(const QList<SearchField> &fields);
    QList<EventCriterion> criteria() const { return m_appliedCriteria; }

    QMenu *fieldMenu() const { return m_fieldMenu; }
    QGridLayout *criteriaLayout() const { return m_criteriaLayout; }

public slots:
    void onApply();
    void onExit();
    void onReset();
    void onRemoveCriteria();
    void onAddCriteria(QAction *action);

private:
    void buildForm();
    void addFieldRow(int fieldIndex);
    void onLinkActivated(QComboBox *link);
    // The link box of the last row, null without rows.
    QComboBox *lastLink() const;
    // The index of a row's field among the fields offered now, by its name and type; -1 when
    // it is offered no more.
    int fieldIndexOf(const QWidget *editor) const;
    QList<EventCriterion> buildCriteria() const;
    void applyFontSizes();

    QGridLayout *m_criteriaLayout = nullptr;
    QPushButton *m_addFieldButton = nullptr;
    QPushButton *m_applyButton = nullptr;
    QPushButton *m_resetButton = nullptr;
    QPushButton *m_exitButton = nullptr;
    QMenu *m_fieldMenu = nullptr;
    QList<SearchField> m_searchFields;
    QMap<int, QList<QPair<QString, int>>> m_operators;
    QList<EventCriterion> m_appliedCriteria;
    QMetaObject::Connection m_fontConnection;
};
