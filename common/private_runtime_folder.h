// The user's own folder for the files a running program keeps beside itself (the embedded database
// engine's lock files, the single-instance socket): nobody else may make, read or replace them.
#pragma once

#include <QString>

// $XDG_RUNTIME_DIR when it is a folder (not a link) of the user's, closed to others; else
// "qvnfe-runtime" in the user's cache folder, made 0700 by the program. Empty, with the reason in
// `problem` (when given), when no such folder can be had: a name there that belongs to someone else,
// is no folder, or a cache folder that others may write in.
QString privateRuntimeFolder(QString *problem = nullptr);
