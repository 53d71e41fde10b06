#pragma once
#include <QString>

#include <string>

namespace QVD {

// The folder `subFolder` inside the application's folder in the user's Documents folder, the
// whole chain created when missing, as UTF-8 with "/" at the end. Empty when there is no
// Documents folder or the folders cannot be created. Callable from any thread.
std::string getAppDocumentsPath(const QString& subFolder);

// The folder getAppDocumentsPath would make, whether or not it exists, for messages that
// name it.
QString getAppDocumentsFolderName(const QString& subFolder);

}  // namespace QVD
