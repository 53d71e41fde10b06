#include "getAppDocumentsPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace QVD {

std::string getAppDocumentsPath(const QString& subFolder)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/" +
                           QCoreApplication::applicationName() + "/" + subFolder;
    // The whole chain: a user without a Documents folder still gets a place for the files.
    QDir().mkpath(folder);
    return (folder + "/").toStdString();
}

}  // namespace QVD
