#pragma once

#include <QString>

#include <functional>

// The two log functions of the program. Both may be called from any thread.
//
// A text logged from a thread other than the application's main thread is
// handed to the main thread through its event queue, so the sink (the log
// console in the windowed program) only ever runs in the GUI thread. Texts
// from one thread arrive in the order they were logged.
void logText(const QString &text);

// printf-style logging into a buffer of 5120 bytes; longer output is cut to
// 5119 bytes. The bytes are read as UTF-8.
void logFormat(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Where logged texts go. The windowed program installs the log console here at
// start; without a sink (tools, tests) texts go to standard error. The sink is
// called in the main thread only.
using LogSink = std::function<void(const QString &text)>;
void setLogSink(LogSink sink);
