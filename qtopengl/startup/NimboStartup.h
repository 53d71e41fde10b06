#pragma once
// The process-wide set-up that start-up runs around the application object.
#include "NimboNamespace.h"

#include <QString>
#include <QtGlobal>

namespace NIMBOWARE_NAMESPACE {

// High-DPI pixmaps and scaling on, icons in menus, UTF-8 as the locale's codec. Must run
// before the application object exists.
void setApplicationAttributes();

// Installs qtMessageHandler for all of Qt's logging.
void installMessageHandler();
// Drops debug texts (the program's own chatter); info, warnings, errors and fatal messages go
// to the standard error stream, formatted by Qt's message pattern. Safe from any thread.
void qtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// Organisation "ORLIX" and its domain, application "Orlix Scanner V3", version "3.0.304" and
// the window icon. Needs the application object.
void setApplicationIdentity();

// The update feed: the maker's update host and the fixed feed path.
QString getUpdateFeedUrl();
// Gives the update service its feed, the application's details, and starts it.
void startUpdateService();

}  // namespace NIMBOWARE_NAMESPACE
