#pragma once
// Names of camera snapshots.
#include <string>

namespace QVD {

// The current local time, in whole seconds, formatted with a strftime format; empty when the
// text would not fit 255 characters.
std::string getCurrentDateTimeString(const std::string& format);

// A new snapshot's file in the user's Pictures folder: "Photo ", the local date and 24-hour
// time as "yyyy-mm-dd hh-mm-ss" (a file name may not hold a colon), then ".jpg". A name
// already handed out, or taken by a file, gets " (2)", " (3)" and so on before ".jpg", so
// that snapshots of one second do not overwrite each other. Empty when there is no Pictures
// folder.
std::string getSnapshotFilePath();

}  // namespace QVD
