#pragma once

#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QVariant>

// Base of every settings store: values addressed by small integer keys, with a table of key
// names and a table of change-signal names supplied by the subclass. Setting a value emits the
// signal named for its key.
class Settings : public QObject
{
    Q_OBJECT

public:
    Settings(const char *const *keyNames, const char *const *signalNames, int keyCount,
             QObject *parent = nullptr);

    QVariant value(int key, const QVariant &defaultValue = QVariant()) const;
    void setValue(int key, const QVariant &value);

    template <typename T>
    T valueAs(int key, const QVariant &defaultValue = QVariant()) const
    {
        const QVariant v = value(key, defaultValue);
        if (v.metaType() == QMetaType::fromType<T>())
            return v.value<T>();
        T result{};
        if (v.isValid())
            QMetaType::convert(v.metaType(), v.constData(), QMetaType::fromType<T>(), &result);
        return result;
    }

    QString fileName() const { return m_fileName; }
    virtual void setFileName(const QString &fileName);

    QString keyName(int key) const;
    QString signalName(int key) const;
    int indexOf(const QString &name) const;
    int keyCount() const { return m_keyCount; }

protected:
    QHash<int, QVariant> m_values;

private:
    QString m_fileName;
    const char *const *m_keyNames;
    const char *const *m_signalNames;
    int m_keyCount;
};
