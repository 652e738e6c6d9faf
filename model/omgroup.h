/*
 * Carries one mosaic as a copyable value: its grid, levels, display settings and the connection it
 * belongs to. Setters only store what they are given, so rows, cols and layout are not kept in
 * step and callers set each of them. Equality compares every field; a field added here must be
 * added there too, or a change to it will go unnoticed when maps are compared.
 */
#pragma once

#include "model/layout.h"
#include "model/level.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>

class OmConnection;

// A mosaic defined on the server: its grid, its levels and the content of every slot.
class OmGroup
{
public:
    explicit OmGroup(OmConnection *connection = nullptr);

    bool operator==(const OmGroup &other) const;
    bool operator!=(const OmGroup &other) const { return !(*this == other); }
    // Needs no connection, an id of 0 or less and an empty name all at once.
    bool isNull() const;

    OmConnection *connection() const { return m_connection; }
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int displayCode() const { return m_displayCode; }
    void setDisplayCode(int code) { m_displayCode = code; }
    Layout layout() const { return m_layout; }
    void setLayout(const Layout &layout) { m_layout = layout; }
    // Gives a copy, so editing the returned list does not alter the group; setLevels or addLevel
    // does.
    QList<Level> levels() const { return m_levels; }
    void setLevels(const QList<Level> &levels) { m_levels = levels; }
    void addLevel(const Level &level) { m_levels.append(level); }
    bool pushMode() const { return m_pushMode; }
    void setPushMode(bool on) { m_pushMode = on; }
    bool fullScreen() const { return m_fullScreen; }
    void setFullScreen(bool on) { m_fullScreen = on; }
    int rows() const { return m_rows; }
    void setRows(int rows) { m_rows = rows; }
    int cols() const { return m_cols; }
    void setCols(int cols) { m_cols = cols; }
    bool stayOnTop() const { return m_stayOnTop; }
    void setStayOnTop(bool on) { m_stayOnTop = on; }
    int defaultLevelDuration() const { return m_defaultLevelDuration; }
    void setDefaultLevelDuration(int seconds) { m_defaultLevelDuration = seconds; }
    QString comments() const { return m_comments; }
    void setComments(const QString &comments) { m_comments = comments; }

private:
    OmConnection *m_connection = nullptr;
    // Stays -1 until a number is set; saving treats 0 or less as a group to create.
    int m_id = -1;
    QString m_name;
    int m_displayCode = 0;
    Layout m_layout;
    QList<Level> m_levels;
    bool m_pushMode = false;
    bool m_fullScreen = false;
    // A new group claims 2 x 2 slots, while m_layout starts from its own default.
    int m_rows = 2;
    int m_cols = 2;
    bool m_stayOnTop = false;
    int m_defaultLevelDuration = 10;
    QString m_comments;
};

using OmGroupMap = QMap<int, OmGroup>;

Q_DECLARE_METATYPE(OmGroup)
Q_DECLARE_METATYPE(OmGroupMap)
