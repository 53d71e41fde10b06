/*
 * Runs Assimp's importers in a helper process, so that a crash or runaway read ends the helper and
 * not the caller. read sends the import flags followed by the path, and serve answers with a
 * status byte followed by the finished scene in Assimp's binary format or by a reason. read then
 * loads that dump into the caller's importer. Both sides must agree on these two layouts.
 */
#include "qel/meshio/qelAssimpIsolatedReader.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "qel/util/getHelperProgramPath.h"
#include "qel/util/qelIsolatedWorker.h"

namespace QVD {

namespace {

// What the helper hands back: a status byte, then the scene's dump or the reason.
constexpr char kScene = 'S';
// Any other first byte, or an empty reply, is taken by read as no result.
constexpr char kRefused = 'R';

// One worker is shared by all reads; it is constructed on the first call and kept until the
// program ends.
qelIsolatedWorker& reader()
{
    static qelIsolatedWorker helper(getHelperProgramPath("OrlixScannerModelHelper"), {});
    return helper;
}

}  // namespace

void qelAssimpIsolatedReader::serve(const qelIsolatedService::Request& request,
                                    qelIsolatedService::Reply& reply)
{
    const std::string_view bytes = request.bytes();
    std::uint32_t flags = 0;
    if (bytes.size() < sizeof flags)
        throw std::runtime_error("the request names no file");
    // Copied instead of cast, since the request's bytes need not be aligned for a 32-bit value.
    std::memcpy(&flags, bytes.data(), sizeof flags);
    const std::string path(bytes.substr(sizeof flags));
    Assimp::Importer importer;
    // The post-processing steps in flags run here too, so their crashes also stay in the helper.
    const aiScene* scene = importer.ReadFile(path, flags);
    if (!scene) {
        reply.write(std::string(1, kRefused) + importer.GetErrorString());
    } else if ((scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !scene->mRootNode) {
        reply.write(std::string(1, kRefused) + "the scene Assimp read is incomplete");
    } else {
        Assimp::Exporter exporter;
        // The exporter owns the blob, so it has to stay alive until the reply is written.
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

int qelAssimpIsolatedReader::getTimeLimit(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // Ten seconds plus one for each full MiB, at most 300: a 25 MiB file gets 35 seconds. A file
    // whose size cannot be read gets 10.
    return static_cast<int>(std::min<std::uintmax_t>(300, 10 + (error ? 0 : size >> 20)));
}

std::uint64_t qelAssimpIsolatedReader::getMemoryAllowance(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // Grows with the file's size; an unreadable size leaves the base amount alone.
    return kBaseMemory + (error ? 0 : kMemoryPerFileByte * static_cast<std::uint64_t>(size));
}

// The returned scene belongs to the importer passed in and lives only as long as that does. On
// null, reason says why; on success it is left untouched.
const aiScene* qelAssimpIsolatedReader::read(Assimp::Importer& importer, const std::string& path,
                                             unsigned int flags, std::string& reason)
{
    const std::uint64_t allowance = getMemoryAllowance(path);
    // The helper may have another working folder by the time it reads.
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).string();
    // Fixes the width at 32 bits, which is what serve takes off the front of the request.
    const std::uint32_t flagBits = flags;
    std::string request(reinterpret_cast<const char*>(&flagBits), sizeof flagBits);
    request += error ? path : absolute;
    const int seconds = getTimeLimit(path);
    const qelIsolatedWorker::Result result = reader().call(request, seconds, allowance);
    switch (result.outcome) {
    case qelIsolatedWorker::Outcome::NotStarted:
        reason = "cannot start the reader: " + result.text;
        return nullptr;
    case qelIsolatedWorker::Outcome::TimedOut:
        reason = "Assimp did not finish reading the file within " + std::to_string(seconds) + " seconds";
        return nullptr;
    case qelIsolatedWorker::Outcome::Crashed:
        reason = "Assimp's importer crashed on the file (" + result.text + ")";
        return nullptr;
    case qelIsolatedWorker::Outcome::OutOfMemory:
        reason = "Assimp's importer ran out of the memory it is allowed (" +
                 qelIsolatedWorker::sizeText(result.allowance) + " for this file)";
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
    // The flags are 0 because the helper has already run all the steps. The hint names the format,
    // as bytes in memory have no file extension to tell it by.
    const aiScene* scene = importer.ReadFileFromMemory(message.data() + 1, message.size() - 1, 0, "assbin");
    if (!scene)
        reason = std::string("the scene could not be taken over: ") + importer.GetErrorString();
    return scene;
}

}  // namespace QVD
