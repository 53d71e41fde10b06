#pragma once
#include "NimboNamespace.h"

#include <QApplication>
#include <QByteArray>
#include <QPair>
#include <QPolygonF>
#include <QString>
#include <QVector>

// Container types that travel through QVariant, queued signals and the settings store.
typedef QPair<QString, QString> QPairStrStrDef;
typedef QVector<QPairStrStrDef> QVectorPairStrStrDef;
typedef QPair<QPolygonF, QPolygonF> QPairPolygonFDef;
typedef QPair<QString, QByteArray> QPairStrByteDef;
typedef QVector<QPairStrByteDef> QVectorPairStrByteDef;

namespace NIMBOWARE_NAMESPACE {

// The application object: loads the compiled-in resources, registers the container
// metatypes with their stream operators and quits when the last window has closed.
class NimboQApplication : public QApplication
{
    Q_OBJECT

public:
    NimboQApplication(int& argc, char** argv);
};

}  // namespace NIMBOWARE_NAMESPACE
