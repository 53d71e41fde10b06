#include "getAppDocumentsPath.h"

#include "qelUserFolders.h"

#include <QCoreApplication>
#include <QDir>

namespace QVD {

QString getAppDocumentsFolderName(const QString& subFolder)
{
    return QString::fromStdString(qelUserFolders::getDocumentsFolder()) + "/" +
           QCoreApplication::applicationName() + "/" + subFolder;
}

std::string getAppDocumentsPath(const QString& subFolder)
{
    if (qelUserFolders::getDocumentsFolder().empty())
        return {};
    const QString folder = getAppDocumentsFolderName(subFolder);
    // The whole chain: a user without a Documents folder still gets a place for the files.
    if (!QDir().mkpath(folder))
        return {};
    return (folder + "/").toStdString();
}

}  // namespace QVD
