#pragma once

// The exit statuses of tavro-cli.
inline constexpr int kExitSuccess = 0;
// The operation failed: a board failed, a file's content was refused, the
// output could not be written.
inline constexpr int kExitFailure = 1;
// The command line asks for something that is not there or not allowed: an
// unknown command, option, chip or setting, a value the page refuses, a file
// that cannot be read. Nothing was sent or written.
inline constexpr int kExitUsage = 2;
