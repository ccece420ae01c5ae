#pragma once

#include <QString>

// The five switches of data/config.xml (config.xml in the user's configuration
// folder in a read-only install, see configFilePath()), read once at start.
// Constructing the singleton validates the file, writes the default document
// when there is no usable one and reads the switches. (The program stamps its
// version into the chip database right after, see main.)
class AppConfig
{
public:
    static AppConfig *instance();

    bool showTestMenu = false;
    bool showDataUpdate = false;
    bool showItemId = false;
    bool showDebugConsole = false;
    bool mainTest = false;

    // Validates the file at path, writes the default document when it is not
    // usable, and reads the switches from it.
    static AppConfig load(const QString &path);

    static bool isValidFile(const QString &path);
    static void writeDefaultFile(const QString &path);

private:
    AppConfig() = default;
    void readSwitches(const QString &path);
};
