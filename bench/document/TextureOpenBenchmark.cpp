// The first open of a textured model in a fresh program, through the document's import
// dispatch (qelMainDoc::importMesh, without a GL context): Assimp's Collada duck with its
// texture as a PNG, and an OBJ model of eight quads with a 1024 x 1024 PNG texture each.
// The peer is the same open with the textures read by cv::imread in the program: the model
// opened from a folder without its textures (so that no picture is read), and cv::imread of
// each texture. Each open runs in a process of its own (this program started again), ours
// and the peer's taking turns; medians over the rounds (first argument, default 7).
//
// Beside it, in a fresh process too: writing every vertex of a mesh of 2 million triangles
// before the program's first picture read, and right after it, when the helper that reads
// pictures runs: its memory is its own, so the writes cost what they cost before.
//
//   bench_document_textures [rounds]
#include "Stopwatch.h"
#include "qel/document/qelMainDoc.h"
#include "qel/mesh/qelMeshList.h"
#include "qel/render/qelImageFile.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace QVD;

namespace {

struct Model
{
    std::string name;
    std::string path;
    // The same model in a folder without its textures.
    std::string bare;
    std::vector<std::string> textures;
};

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string folder()
{
    const fs::path shm = "/dev/shm";
    const fs::path dir = (fs::is_directory(shm) ? shm : fs::temp_directory_path()) / "qel_texture_open_bench";
    fs::create_directories(dir / "bare");
    return dir.string();
}

// The duck of Assimp's test models, its TGA texture as a PNG.
Model duck(const std::string& dir)
{
    const std::string source = "/usr/share/assimp/models/Collada/";
    std::string reason;
    const cv::Mat texture = qelImageFile::read(source + "duckCM.tga", reason);
    if (texture.empty()) {
        std::fprintf(stderr, "cannot read the duck's texture (%s); run scripts/setup.sh\n", reason.c_str());
        std::exit(1);
    }
    Model m{"duck, 512 x 512 PNG", dir + "/duck.dae", dir + "/bare/duck.dae", {dir + "/duckCM.png"}};
    cv::imwrite(m.textures[0], texture);
    std::string collada = readText(source + "duck.dae");
    for (std::size_t at = collada.find("duckCM.tga"); at != std::string::npos;
         at = collada.find("duckCM.tga"))
        collada.replace(at, 10, "duckCM.png");
    writeText(m.path, collada);
    writeText(m.bare, collada);
    return m;
}

// Eight quads, each with a 1024 x 1024 texture of its own: smooth noise, as photographs compress.
Model eightTextures(const std::string& dir)
{
    Model m{"8 x 1024 x 1024 PNG", dir + "/eight.obj", dir + "/bare/eight.obj", {}};
    std::string materials, obj = "mtllib eight.mtl\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    cv::RNG random(8);
    for (int i = 0; i < 8; ++i) {
        cv::Mat noise(1024, 1024, CV_8UC3);
        random.fill(noise, cv::RNG::UNIFORM, 0, 256);
        cv::GaussianBlur(noise, noise, cv::Size(0, 0), 3);
        const std::string name = "texture" + std::to_string(i) + ".png";
        m.textures.push_back(dir + "/" + name);
        cv::imwrite(m.textures.back(), noise);
        materials += "newmtl m" + std::to_string(i) + "\nmap_Kd " + name + "\n";
        const float x = static_cast<float>(i);
        for (const char* corner : {" 0 0\n", " 1 0\n", " 1 1\n", " 0 1\n"}) {
            std::istringstream uv(corner);
            float u = 0, v = 0;
            uv >> u >> v;
            obj += "v " + std::to_string(x + u) + " " + std::to_string(v) + " 0\n";
        }
        const int first = 4 * i + 1;
        obj += "usemtl m" + std::to_string(i) + "\nf " + std::to_string(first) + "/1 " +
               std::to_string(first + 1) + "/2 " + std::to_string(first + 2) + "/3 " +
               std::to_string(first + 3) + "/4\n";
    }
    writeText(dir + "/eight.mtl", materials);
    writeText(dir + "/bare/eight.mtl", materials);
    writeText(m.path, obj);
    writeText(m.bare, obj);
    return m;
}

// One open in this process, timed: the model (and, for the peer, each texture by cv::imread).
int childOpen(const std::string& model, const std::vector<std::string>& imread)
{
    const auto start = qelbench::Clock::now();
    qelMainDoc doc;
    if (!doc.importMesh(model))
        return 1;
    std::size_t pixels = 0;
    for (const std::string& texture : imread)
        pixels += cv::imread(texture, cv::IMREAD_UNCHANGED).total();
    std::printf("%.3f\n", qelbench::msSince(start));
    return imread.empty() || pixels > 0 ? 0 : 1;
}

// Writes every vertex of a mesh of 2 million triangles (a grid of a million vertices) before
// and after this process's first picture read.
int childWrite(const std::string& picture)
{
    const int side = 1000;
    std::vector<float> vertices(3u * side * side);
    std::vector<unsigned int> triangles(6u * (side - 1) * (side - 1));
    for (std::size_t i = 0; i < vertices.size(); ++i)
        vertices[i] = static_cast<float>(i % 997);
    for (std::size_t i = 0; i < triangles.size(); ++i)
        triangles[i] = static_cast<unsigned int>(i % vertices.size());
    const auto write = [&] {
        const auto start = qelbench::Clock::now();
        for (float& v : vertices)
            v += 1.0f;
        for (unsigned int& t : triangles)
            t ^= 1u;
        return qelbench::msSince(start);
    };
    const double before = write();
    std::string reason;
    if (qelImageFile::read(picture, reason).empty())
        return 1;
    const double after = write();
    std::printf("%.3f %.3f\n", before, after);
    return 0;
}

std::vector<double> runChild(const std::string& self, const std::vector<std::string>& arguments)
{
    std::string command = "'" + self + "'";
    for (const std::string& a : arguments)
        command += " '" + a + "'";
    std::vector<double> values;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return values;
    double value = 0;
    while (std::fscanf(pipe, "%lf", &value) == 1)
        values.push_back(value);
    if (pclose(pipe) != 0)
        values.clear();
    return values;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--open")
        return childOpen(argv[2], std::vector<std::string>(argv + 3, argv + argc));
    if (argc == 3 && std::string(argv[1]) == "--write")
        return childWrite(argv[2]);

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string dir = folder();
    const std::vector<Model> models{duck(dir), eightTextures(dir)};
    std::vector<std::vector<double>> ours(models.size()), peer(models.size());
    std::vector<double> before, after;
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t m = 0; m < models.size(); ++m) {
            const std::vector<double> o = runChild(self, {"--open", models[m].path});
            std::vector<std::string> arguments{"--open", models[m].bare};
            arguments.insert(arguments.end(), models[m].textures.begin(), models[m].textures.end());
            const std::vector<double> p = runChild(self, arguments);
            if (o.size() != 1 || p.size() != 1) {
                std::fprintf(stderr, "an open of %s failed\n", models[m].name.c_str());
                return 1;
            }
            ours[m].push_back(o[0]);
            peer[m].push_back(p[0]);
        }
        const std::vector<double> w = runChild(self, {"--write", models[0].textures[0]});
        if (w.size() != 2) {
            std::fprintf(stderr, "the write run failed\n");
            return 1;
        }
        before.push_back(w[0]);
        after.push_back(w[1]);
    }
    std::printf("First open in a fresh program, medians of %d rounds (ms):\n", rounds);
    std::printf("  %-22s %10s %16s %8s\n", "model", "ours", "cv::imread peer", "ratio");
    for (std::size_t m = 0; m < models.size(); ++m) {
        const double o = qelbench::medianOf(ours[m]), p = qelbench::medianOf(peer[m]);
        std::printf("  %-22s %10.1f %16.1f %7.2fx\n", models[m].name.c_str(), o, p, o / p);
    }
    std::printf(
        "Writing a mesh of 2 million triangles (ms): before the first picture read %.1f, after it %.1f\n",
        qelbench::medianOf(before), qelbench::medianOf(after));
    fs::remove_all(dir);
    return 0;
}
