/*
 * Builds the path of a folder under Documents and creates its two levels parent first, since mkdir
 * makes one level at a time.
 */
#include "getAppDocumentsPath.h"

#include "qelUserFolders.h"

#include <QCoreApplication>
#include <QDir>

namespace QVD {

std::string getAppDocumentsPath(const QString& subFolder)
{
    const std::string documents = qelUserFolders::getDocumentsFolder();
    // Going on with an empty name would put the application's folder at the root.
    if (documents.empty())
        return {};
    const QString base = QString::fromStdString(documents) + "/" + QCoreApplication::applicationName();
    if (!QDir(base).exists())
        QDir().mkdir(base);
    const QString folder = base + "/" + subFolder;
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
    return (folder + "/").toStdString();
}

}  // namespace QVD
