/*
 * Maps the columns of a row onto one stored server: reading derives the cell text from the server,
 * and writing changes the server and then announces the change through the tree. The display and
 * edit roles differ for the credentials, so the placeholders and the mask do not end up in an
 * editor.
 */
#include "profiles/pedserverlistitem.h"

#include <QCoreApplication>
#include <QTreeWidget>

PEDServerListItem::PEDServerListItem(const OmServer &server)
    : m_server(server)
{
    setFlags(flags() | Qt::ItemIsEditable);
}

QVariant PEDServerListItem::data(int column, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QTreeWidgetItem::data(column, role);
    const bool edit = role == Qt::EditRole;
    const bool blank = m_server.isNull();
    const QUrl url = m_server.url();
    switch (column) {
    case 0:
        return m_server.name();
    case 1:
        // The user name and password are cut out, since the address column would otherwise show
        // the password in plain text.
        return url.host().isEmpty() ? QString() : url.toString(QUrl::RemoveUserInfo);
    case 2:
        if (edit)
            return url.userName(QUrl::FullyDecoded);
        // A blank row stays empty here; the placeholder is for real servers without a user name of
        // their own.
        if (blank || !url.userName().isEmpty())
            return url.userName();
        return QCoreApplication::translate("PEDServerList", "<Profile's name>");
    case 3:
        if (edit)
            return url.password(QUrl::FullyDecoded);
        if (blank)
            return QString();
        // Three asterisks whatever the length, so the cell does not reveal how long the password
        // is.
        return url.password().isEmpty()
                   ? QCoreApplication::translate("PEDServerList", "<Profile's password>")
                   : QStringLiteral("***");
    default:
        return QTreeWidgetItem::data(column, role);
    }
}

void PEDServerListItem::setData(int column, int role, const QVariant &value)
{
    if (role != Qt::EditRole) {
        QTreeWidgetItem::setData(column, role, value);
        return;
    }
    const QString text = value.toString();
    QUrl url = m_server.url();
    switch (column) {
    case 0:
        m_server.setName(text);
        break;
    case 1:
        // The whole address is replaced, credentials typed before included.
        if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://")))
            m_server.setUrl(value.toUrl());
        else
            m_server.setUrl(QUrl(QStringLiteral("http://%1").arg(text), QUrl::TolerantMode));
        break;
    case 2:
        // DecodedMode takes the text literally, so a typed percent sign is not read as the start
        // of an escape.
        url.setUserName(text, QUrl::DecodedMode);
        m_server.setUrl(url);
        break;
    case 3:
        url.setPassword(text, QUrl::DecodedMode);
        m_server.setUrl(url);
        break;
    default:
        break;
    }
    // The receiver may rebuild the rows, this one included: nothing may follow this line.
    if (QTreeWidget *tree = treeWidget())
        emit tree->itemChanged(this, column);
}
