/*
 * Keeps values in a hash by integer key and announces each set through a signal looked up by name
 * at run time. The names come from the tables given to the constructor, which are kept by pointer
 * and must outlive the store.
 */
#include "core/settings.h"

#include <QMetaMethod>

Settings::Settings(const char *const *keyNames, const char *const *signalNames, int keyCount,
                   QObject *parent)
    : QObject(parent), m_keyNames(keyNames), m_signalNames(signalNames), m_keyCount(keyCount)
{
}

QVariant Settings::value(int key, const QVariant &defaultValue) const
{
    return m_values.value(key, defaultValue);
}

void Settings::setValue(int key, const QVariant &value)
{
    // A null value removes the entry, so later reads give the caller's default again.
    if (value.isNull())
        m_values.remove(key);
    else
        m_values.insert(key, value);

    const QString name = signalName(key);
    if (name.isEmpty())
        return;
    // The lookup needs a full signature: "fooChanged" becomes "fooChanged()", so the signal must
    // be callable without arguments.
    const QByteArray signature = QMetaObject::normalizedSignature((name + QStringLiteral("()")).toUtf8());
    const QMetaObject *meta = metaObject();
    const int index = meta->indexOfSignal(signature.constData());
    // Direct slots run before setValue() returns and already read the new value; setting an equal
    // value signals again.
    if (index >= 0)
        meta->method(index).invoke(this, Qt::DirectConnection);
}

void Settings::setFileName(const QString &fileName)
{
    m_fileName = fileName;
}

QString Settings::keyName(int key) const
{
    if (key < 0 || key >= m_keyCount || !m_keyNames || !m_keyNames[key])
        return QString();
    return QString::fromUtf8(m_keyNames[key]);
}

QString Settings::signalName(int key) const
{
    if (key < 0 || key >= m_keyCount || !m_signalNames || !m_signalNames[key])
        return QString();
    return QString::fromUtf8(m_signalNames[key]);
}

int Settings::indexOf(const QString &name) const
{
    for (int key = 0; key < m_keyCount; ++key) {
        if (m_keyNames && m_keyNames[key] && name == QString::fromUtf8(m_keyNames[key]))
            return key;
    }
    return -1;
}
