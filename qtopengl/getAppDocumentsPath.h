#pragma once
#include <QString>

#include <string>

namespace QVD {

// The folder `subFolder` inside the application's folder in the user's Documents folder, both
// created when missing, as UTF-8 with "/" at the end. Empty when there is no Documents folder;
// a folder that cannot be created shows when its files fail to be written. Callable from any
// thread.
std::string getAppDocumentsPath(const QString& subFolder);

}  // namespace QVD
