#pragma once
// Names of camera snapshots.
#include <string>

namespace QVD {

// The current local time, in whole seconds, formatted with a strftime format; empty when the
// text would not fit 255 characters.
std::string getCurrentDateTimeString(const std::string& format);

// A new snapshot's file in the user's Pictures folder: "Photo " and the date and time
// ("%Y-%m-%d %X" with every ":" made "-", as a file name may not hold one), then ".jpg".
// Empty when there is no Pictures folder.
std::string getSnapshotFilePath();

}  // namespace QVD
