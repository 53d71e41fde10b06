#include "qel/meshio/qelAssimpIsolatedReader.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <filesystem>

#include "qel/util/qelIsolatedWorker.h"

namespace QVD {

namespace {

// What the worker hands back: a status byte, then the scene's dump or the reason.
constexpr char kScene = 'S';
constexpr char kRefused = 'R';

void readInChild(const std::string& path, unsigned int flags, qelIsolatedWorker::Reply& reply)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, flags);
    if (!scene) {
        reply.write(std::string(1, kRefused) + importer.GetErrorString());
    } else if ((scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !scene->mRootNode) {
        reply.write(std::string(1, kRefused) + "the scene Assimp read is incomplete");
    } else {
        Assimp::Exporter exporter;
        const aiExportDataBlob* blob = exporter.ExportToBlob(scene, "assbin");
        if (blob) {
            reply.write(&kScene, 1);
            reply.write(blob->data, blob->size);
        } else {
            reply.write(std::string(1, kRefused) +
                        "the scene cannot be handed over: " + exporter.GetErrorString());
        }
    }
}

}  // namespace

std::uint64_t qelAssimpIsolatedReader::getMemoryAllowance(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return kBaseMemory + (error ? 0 : kMemoryPerFileByte * static_cast<std::uint64_t>(size));
}

const aiScene* qelAssimpIsolatedReader::read(Assimp::Importer& importer, const std::string& path,
                                             unsigned int flags, std::string& reason)
{
    const std::uint64_t allowance = getMemoryAllowance(path);
    // A worker of its own for this file: the next file may be of another kind.
    qelIsolatedWorker worker(
        [&path, flags](std::string_view, const std::string&, qelIsolatedWorker::Reply& reply) {
            readInChild(path, flags, reply);
        });
    const qelIsolatedWorker::Result result = worker.call({}, kMaxSeconds, allowance);
    switch (result.outcome) {
    case qelIsolatedWorker::Outcome::NotStarted:
        reason = "cannot start the reader: " + result.text;
        return nullptr;
    case qelIsolatedWorker::Outcome::TimedOut:
        reason = "Assimp did not finish reading the file within " + std::to_string(kMaxSeconds) + " seconds";
        return nullptr;
    case qelIsolatedWorker::Outcome::Crashed:
        reason = "Assimp's importer crashed on the file (" + result.text + ")";
        return nullptr;
    case qelIsolatedWorker::Outcome::OutOfMemory:
        reason = "Assimp's importer ran out of the memory it is allowed (" +
                 qelIsolatedWorker::sizeText(allowance) + " for this file)";
        return nullptr;
    case qelIsolatedWorker::Outcome::Failed:
        reason = "Assimp's importer failed: " + result.text;
        return nullptr;
    case qelIsolatedWorker::Outcome::Done:
        break;
    }
    const std::string_view message = result.bytes();
    if (message.empty() || (message[0] != kScene && message[0] != kRefused)) {
        reason = "Assimp's importer ended without a result";
        return nullptr;
    }
    if (message[0] == kRefused) {
        reason = std::string(message.substr(1));
        return nullptr;
    }
    const aiScene* scene = importer.ReadFileFromMemory(message.data() + 1, message.size() - 1, 0, "assbin");
    if (!scene)
        reason = std::string("the scene could not be taken over: ") + importer.GetErrorString();
    return scene;
}

}  // namespace QVD
