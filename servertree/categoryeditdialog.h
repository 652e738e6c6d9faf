#pragma once

#include <QDialog>

class QLineEdit;
class QSpinBox;

// Names a category of a grouping and gives its display order.
class CategoryEditDialog : public QDialog
{
    Q_OBJECT

public:
    CategoryEditDialog(const QString &name, int weight, QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return m_name; }
    QSpinBox *weightEdit() const { return m_weight; }

public slots:
    void accept() override;
    QString name() const;
    int weight() const;

private:
    QLineEdit *m_name = nullptr;
    QSpinBox *m_weight = nullptr;
};
