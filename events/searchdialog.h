#pragma once

#include "events/searchcriterion.h"
#include "events/searchfield.h"

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QPair>

class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;

// The criteria editor of a metadata history search: one row per criterion, added from the
// fields the server describes, each a field, a comparator and a value. "Search" builds the
// criteria and emits accepted; the dialog stays where it is, inside its cell.
class SearchDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SearchDialog(QWidget *parent = nullptr);
    ~SearchDialog() override;

    // The searchable fields of the server's criteria description, in its order; labels receives
    // (column key, description) for every described field, added or not.
    static QList<SearchField> readSearchFields(const QJsonObject &description,
                                               QList<QPair<QString, QString>> *labels = nullptr);

    void setSearchFields(const QList<SearchField> &fields);
    QList<SearchField> searchFields() const { return m_fields; }
    // Category key to display name: the headers of the fields menu, from the next
    // setSearchFields on.
    void setCategoryLabels(const QMap<QString, QString> &labels) { m_categoryLabels = labels; }
    QMap<QString, QString> categoryLabels() const { return m_categoryLabels; }

    void buildCriteria();
    QList<SearchCriterion> criteria() const { return m_criteria; }
    void clearRows();

    QMenu *fieldsMenu() const { return m_menu; }
    QGridLayout *grid() const { return m_grid; }
    QLabel *hintLabel() const { return m_hint; }

public slots:
    void accept() override;

protected:
    virtual void applyFontSizes();

private:
    void addRow(QAction *action);
    void removeRow();
    void takeItem(int index);

    QGridLayout *m_grid = nullptr;
    QLabel *m_hint = nullptr;
    QMenu *m_menu = nullptr;
    QPushButton *m_addButton = nullptr;
    QList<SearchField> m_fields;
    QList<SearchCriterion> m_criteria;
    QMap<QString, QString> m_categoryLabels;
    QMap<QWidget *, int> m_fontSizes;
    QMetaObject::Connection m_fontConnection;
};
