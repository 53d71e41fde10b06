/*
 * Checks that the container types are known to Qt's meta type system by name and come back
 * unchanged from the settings store, and that the event loop returns zero once the last window
 * closes. The tests register nothing themselves, so the types have to be registered before they
 * run.
 */
#include "NimboQApplication.h"

#include <QDataStream>
#include <QMap>
#include <QMetaType>
#include <QPoint>
#include <QPointF>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The inner scope destroys the writing object, which flushes it, before a second one reads. A
// value that fails to load comes back as a default-constructed T, so pass one that differs from
// that.
template <typename T>
void expectSavedAndLoaded(const T& value)
{
    // The settings store writes user types through their stream operators.
    {
        QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
        settings.setValue("MetaTypes/value", QVariant::fromValue(value));
    }
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    EXPECT_EQ(settings.value("MetaTypes/value").template value<T>(), value);
}

}  // namespace

TEST(NimboQApplicationTest, registersTheContainerTypesByName)
{
    for (const char* name :
         {"QStringList", "QPairStrStrDef", "QVectorPairStrStrDef", "QVector<int>", "QVector<QString>",
          "QVector<QByteArray>", "QVector<QPoint>", "QVector<QPointF>", "QPolygonF", "QPairPolygonFDef",
          "QList<QPersistentModelIndex>", "QMap<QString, QString>", "QMap<int, QString>", "QPairStrByteDef",
          "QVectorPairStrByteDef"})
        EXPECT_NE(QMetaType::type(name), int(QMetaType::UnknownType)) << name;
}

TEST(NimboQApplicationTest, containerValuesPassThroughTheSettingsStore)
{
    expectSavedAndLoaded(QPairStrStrDef("key", "value"));
    expectSavedAndLoaded(QVectorPairStrStrDef{{"a", "1"}, {"b", "2"}});
    expectSavedAndLoaded(QVector<QPoint>{{1, 2}, {3, 4}});
    // The polygons hold one and two points, so swapping the pair's halves would be noticed.
    expectSavedAndLoaded(QPairPolygonFDef(QPolygonF(QVector<QPointF>{{0.5, 1.5}}),
                                          QPolygonF(QVector<QPointF>{{2.5, 3.5}, {4, 5}})));
    expectSavedAndLoaded(QMap<int, QString>{{1, "one"}, {2, "two"}});
    // The length is explicit because the data starts with a zero byte, where a plain C string
    // would end and leave an empty array.
    expectSavedAndLoaded(QVectorPairStrByteDef{{"data", QByteArray("\x00\x01\xff", 3)}});
}

TEST(NimboQApplicationTest, theEventLoopEndsWhenTheLastWindowCloses)
{
    QWidget window;
    window.show();
    // exec() blocks, so the close is scheduled beforehand and happens inside the loop.
    QTimer::singleShot(50, &window, &QWidget::close);
    // Should the loop not end, this ends it with another code.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}
