/*
 * Checks one tree row that stands for one mesh: text built from the id and label, an eye icon in
 * column 0, a tick in column 1 and a tool bar of checkable rendering features. Tests build a mesh
 * list and a row over it, drive the row through click() or its actions, and read the outcome back
 * from the mesh. The last two tests cover rows whose getMesh() is null, either from the start or
 * because the mesh or its list has gone. Icons are rendered to pixels, so a GUI application and
 * the image resources must be in place.
 */
#include "qelQShellsItems.h"

#include "qel/mesh/qelMesh.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelGLProperty.h"
#include "qel/render/qelMaterial.h"
#include "qel/widgets/qelBoudingBoxWidget.h"

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace QVD;

namespace {

// QIcon has no equality operator, so icons are compared as rendered pixels. Both sides of a
// comparison must go through this same 16 by 16 request.
QImage iconImage(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage();
}

// Looks an action up by its exact text. The result is null when nothing matches, and the tests
// dereference it at once, so they must pass texts that the tool bar really has.
QAction* feature(qelQShellsItems& row, const QString& text)
{
    for (QAction* action : row.getToolBar()->actions()) {
        if (action->text() == text)
            return action;
    }
    // The fatal ASSERT macros work only in functions returning void, hence a non-fatal failure
    // followed by a null return.
    ADD_FAILURE() << "no feature " << text.toStdString();
    return nullptr;
}

struct MeshFixture
{
    std::shared_ptr<qelMeshList> meshes = std::make_shared<qelMeshList>();
    // Members are initialised in declaration order, so meshes must stay above mesh, whose
    // initialiser calls add() on it. The pointer is borrowed and must not be used after the list
    // has removed and deleted the mesh.
    qelMesh* mesh = meshes->add(12, "scan.ply");
};

}  // namespace

TEST(qelQShellsItemsTest, showsIdAndLabelWithTheShellToolTipsAndFiveCheckableFeatures)
{
    MeshFixture scene;
    qelQShellsItems row(scene.meshes, scene.mesh);
    EXPECT_EQ(row.text(1), "12 scan.ply");
    EXPECT_EQ(row.toolTip(0), "Toggle visibility of this shell 12 scan.ply");
    EXPECT_EQ(row.toolTip(1), "Toggle selection of this shell 12 scan.ply");
    EXPECT_EQ(row.toolTip(2), "Toggle rendering features of this shell 12 scan.ply");
    EXPECT_EQ(row.checkState(1), Qt::Unchecked);
    EXPECT_EQ(row.type(), 0);
    EXPECT_EQ(row.getMesh(), scene.mesh);

    // Pairs of action text and tool tip, in tool bar order. Only the last pair differs between the
    // two.
    const std::pair<const char*, const char*> features[] = {
        {"Bounding Box", "Bounding Box"},
        {"Wireframe", "Wireframe"},
        {"Flat Lines", "Flat Lines"},
        {"Points", "Points"},
        {"Vertex Color", "Per-Vertex Color / Material Color"},
    };
    const QList<QAction*> actions = row.getToolBar()->actions();
    // Fatal, because the loop below indexes entries 0 to 4 and would run past the end of a shorter
    // list.
    ASSERT_EQ(actions.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(actions[i]->text(), features[i].first);
        EXPECT_EQ(actions[i]->toolTip(), features[i].second);
        EXPECT_TRUE(actions[i]->isCheckable());
        EXPECT_FALSE(actions[i]->icon().isNull()) << features[i].first;
    }
    EXPECT_EQ(row.getToolBar()->iconSize(), QSize(14, 14));
}

// Switches on one feature per case and compares every action with it, so each case proves one
// check mark and the absence of the other four.
TEST(qelQShellsItemsTest, featuresStartCheckedAfterTheMesh)
{
    struct Case
    {
        const char* feature;
        std::function<void(qelMesh&)> set;
    };
    const Case cases[] = {
        {"Bounding Box", [](qelMesh& m) { m.getBBox()->setEnabled(true); }},
        {"Wireframe",
         [](qelMesh& m) { m.getGLProperty().setPolygonModeFront(qelGLProperty::PolygonHiddenLine); }},
        {"Flat Lines", [](qelMesh& m) { m.setFlatLinesEnabled(true); }},
        {"Points", [](qelMesh& m) { m.getGLProperty().setRenderMode(qelGLProperty::RenderPoints); }},
        {"Vertex Color", [](qelMesh& m) { m.getMaterial()->setPerVertexColor(true); }},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.feature);
        MeshFixture scene;
        // Cleared by hand so that the result does not hang on a new mesh's defaults. This has to
        // come before entry.set(), which would otherwise be undone in the Bounding Box and Vertex
        // Color cases.
        scene.mesh->getBBox()->setEnabled(false);
        scene.mesh->getMaterial()->setPerVertexColor(false);
        entry.set(*scene.mesh);
        // Built only after the mesh has its state, since the check marks a new row starts with are
        // what is tested.
        qelQShellsItems row(scene.meshes, scene.mesh);
        for (QAction* action : row.getToolBar()->actions())
            EXPECT_EQ(action->isChecked(), action->text() == entry.feature) << action->text().toStdString();
    }
}

TEST(qelQShellsItemsTest, featureTogglesSetTheMeshsRenderStates)
{
    MeshFixture scene;
    qelMesh& mesh = *scene.mesh;
    qelQShellsItems row(scene.meshes, scene.mesh);

    // Points back off gives triangles, whatever the mode was before.
    mesh.getGLProperty().setRenderMode(qelGLProperty::RenderLines);
    // setChecked() emits toggled() but not triggered(), so the row has to react to the change of
    // state and not just to a user's click.
    feature(row, "Points")->setChecked(true);
    EXPECT_EQ(mesh.getGLProperty().getRenderMode(), qelGLProperty::RenderPoints);
    feature(row, "Points")->setChecked(false);
    EXPECT_EQ(mesh.getGLProperty().getRenderMode(), qelGLProperty::RenderTriangles);

    // Wireframe off is fill, also from line or point mode.
    for (auto before : {qelGLProperty::PolygonLine, qelGLProperty::PolygonPoint}) {
        mesh.getGLProperty().setPolygonModeFront(before);
        feature(row, "Wireframe")->setChecked(true);
        EXPECT_EQ(mesh.getGLProperty().getPolygonModeFront(), qelGLProperty::PolygonHiddenLine);
        feature(row, "Wireframe")->setChecked(false);
        EXPECT_EQ(mesh.getGLProperty().getPolygonModeFront(), qelGLProperty::PolygonFill);
    }

    const std::pair<const char*, std::function<bool()>> flags[] = {
        {"Bounding Box", [&] { return mesh.getBBox()->isEnabled(); }},
        {"Flat Lines", [&] { return mesh.isFlatLinesEnabled(); }},
        {"Vertex Color", [&] { return mesh.getMaterial()->isPerVertexColorEnabled(); }},
    };
    for (const auto& [text, read] : flags) {
        SCOPED_TRACE(text);
        QAction* action = feature(row, text);
        // The starting value is read, not assumed. trigger() flips a checkable action, so the
        // first call must invert the flag and the second restore it.
        const bool before = read();
        action->trigger();
        EXPECT_EQ(read(), !before);
        action->trigger();
        EXPECT_EQ(read(), before);
    }
}

TEST(qelQShellsItemsTest, theEyeAndTheTickSwitchShownAndPicked)
{
    MeshFixture scene;
    scene.mesh->setEnabled(true);
    scene.mesh->setPicked(true);
    qelQShellsItems row(scene.meshes, scene.mesh);
    row.showObjectState();
    const QImage open = iconImage(QIcon(":/images/images/eye_open.png"));
    const QImage closed = iconImage(QIcon(":/images/images/eye_close.png"));
    // If the images could not be loaded, both would be empty and equal, and the icon checks below
    // would prove nothing.
    ASSERT_NE(open, closed);
    EXPECT_EQ(iconImage(row.icon(0)), open);
    EXPECT_EQ(row.checkState(1), Qt::Checked);

    // One click has to change the mesh and the icon together; showObjectState() is not called
    // again in between.
    EXPECT_TRUE(row.click(0));
    EXPECT_FALSE(scene.mesh->isEnabled());
    EXPECT_EQ(iconImage(row.icon(0)), closed);
    EXPECT_TRUE(row.click(0));
    EXPECT_TRUE(scene.mesh->isEnabled());
    EXPECT_EQ(iconImage(row.icon(0)), open);

    // The tick applies the state the click left; a partial state changes nothing.
    row.setCheckState(1, Qt::Unchecked);
    row.click(1);
    EXPECT_FALSE(scene.mesh->isPicked());
    // The mesh is unpicked at this point, so a partial state wrongly taken for a checked one would
    // show.
    row.setCheckState(1, Qt::PartiallyChecked);
    row.click(1);
    EXPECT_FALSE(scene.mesh->isPicked());
    row.setCheckState(1, Qt::Checked);
    row.click(1);
    EXPECT_TRUE(scene.mesh->isPicked());
    // Other columns change nothing.
    row.click(2);
    EXPECT_TRUE(scene.mesh->isEnabled());
}

TEST(qelQShellsItemsTest, aRowWithoutMeshSaysUntitledAndIgnoresClicksAndToggles)
{
    qelQShellsItems row(std::make_shared<qelMeshList>(), nullptr);
    EXPECT_EQ(row.text(1), "0 Untitled");
    EXPECT_EQ(row.toolTip(2), "Toggle rendering features of this shell 0 Untitled");
    EXPECT_FALSE(row.hasObject());
    for (QAction* action : row.getToolBar()->actions()) {
        EXPECT_FALSE(action->isChecked());
        action->trigger();
    }
    EXPECT_FALSE(row.click(0));
    EXPECT_FALSE(row.click(1));
    // None of the five tool bar actions is a texture one, so this callback is called directly.
    row.p_texture_action_cb(true);
}

TEST(qelQShellsItemsTest, aRowWhoseMeshWasRemovedOrWhoseDocumentWentTouchesNothing)
{
    // Run under the address sanitizer: any use of the freed mesh fails the test.
    MeshFixture removed;
    qelQShellsItems first(removed.meshes, removed.mesh);
    removed.meshes->removeAndDelete(removed.mesh);

    auto meshes = std::make_shared<qelMeshList>();
    qelQShellsItems second(meshes, meshes->add(4, "gone.stl"));
    // A row that kept the list alive itself would still find its mesh after this.
    meshes.reset();

    for (qelQShellsItems* row : {&first, &second}) {
        EXPECT_EQ(row->getMesh(), nullptr);
        EXPECT_FALSE(row->hasObject());
        EXPECT_FALSE(row->click(0));
        // Asks for a pick, so that click(1) would have something to apply if a mesh were still
        // there.
        row->setCheckState(1, Qt::Checked);
        EXPECT_FALSE(row->click(1));
        for (QAction* action : row->getToolBar()->actions())
            action->trigger();
        row->p_texture_action_cb(true);
        row->showObjectState();
    }
}
