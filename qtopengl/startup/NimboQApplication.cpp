/*
 * Prepares the application object so that compiled-in images and container values held in a
 * QVariant work from the start. Construction registers the resources first, then the container
 * types by name, nearly all with their stream operators, and last ties the closing of the last
 * window to quit. It must be complete before code loads a ":/" image or reads such a value from
 * the settings.
 */
#include "NimboQApplication.h"

#include <QDataStream>
#include <QMap>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointF>
#include <QStringList>

// The resources live in a static library: nothing else references them, so they are
// registered by hand (outside any namespace, as Q_INIT_RESOURCE requires).
static void initApplicationResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace NIMBOWARE_NAMESPACE {

namespace {

// The first call makes the type known by name, the second lets QVariant save and load it through
// QDataStream. T therefore needs both stream operators, or the template does not compile.
template <typename T>
void registerStreamable(const char* name)
{
    qRegisterMetaType<T>(name);
    qRegisterMetaTypeStreamOperators<T>(name);
}

}  // namespace

NimboQApplication::NimboQApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    initApplicationResources();

    registerStreamable<QStringList>("QStringList");
    // A QVariant streams a user type together with its registered name, so changing one of these
    // strings would leave values saved under the old name unreadable.
    registerStreamable<QPairStrStrDef>("QPairStrStrDef");
    registerStreamable<QVectorPairStrStrDef>("QVectorPairStrStrDef");
    registerStreamable<QVector<int>>("QVector<int>");
    registerStreamable<QVector<QString>>("QVector<QString>");
    registerStreamable<QVector<QByteArray>>("QVector<QByteArray>");
    registerStreamable<QVector<QPoint>>("QVector<QPoint>");
    registerStreamable<QVector<QPointF>>("QVector<QPointF>");
    registerStreamable<QPolygonF>("QPolygonF");
    registerStreamable<QPairPolygonFDef>("QPairPolygonFDef");
    // Model indexes cannot be streamed.
    qRegisterMetaType<QList<QPersistentModelIndex>>("QList<QPersistentModelIndex>");
    registerStreamable<QMap<QString, QString>>("QMap<QString, QString>");
    registerStreamable<QMap<int, QString>>("QMap<int, QString>");
    registerStreamable<QPairStrByteDef>("QPairStrByteDef");
    registerStreamable<QVectorPairStrByteDef>("QVectorPairStrByteDef");

    connect(this, &QApplication::lastWindowClosed, this, &QApplication::quit);
}

}  // namespace NIMBOWARE_NAMESPACE
