#pragma once
#include <QString>

#include <string>

namespace QVD {

// The folder `subFolder` inside the application's folder in the user's Documents folder, as
// UTF-8 ending in "/"; the folders are created when missing ("images" holds the scan files).
std::string getAppDocumentsPath(const QString& subFolder);

}  // namespace QVD
