#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

class QWidget;

// Answers the message boxes that come up while a test runs, in order, from a
// timer, so no modal box is ever left waiting.
class MessageBoxAnswerer : public QObject
{
    Q_OBJECT

public:
    explicit MessageBoxAnswerer(QList<QMessageBox::StandardButton> answers, QObject *parent = nullptr);

    QStringList seenTexts;
    QStringList seenTitles;

private:
    void poll();

    QList<QMessageBox::StandardButton> pending;
    QTimer timer;
};

// Puts a copy of the built chip database at <application folder>/data/tavro.db
// with the given "software_ver".
bool installFixtureDatabase(const QString &softwareVersion);

// A copy of the built chip database at path, changed by the SQL statements.
bool makeDataFile(const QString &path, const QStringList &statements);

// The text of a child label found by object name.
QString labelText(QWidget *parent, const QString &name);
