#pragma once

#include <QString>

// The application folder: the folder of the running executable. The program
// finds its database, configuration, documents and updater relative to it.
QString appFolder();

// Site settings kept beside the database (data/tavro.ini): server addresses,
// extra serial port names, the update signing keys.
QString settingsFilePath();
