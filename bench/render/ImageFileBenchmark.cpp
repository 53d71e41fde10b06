// Reading texture and picture files through qelImageFile (the header checks,
// then OpenCV's decoder in the worker process, or stb_image here) against
// OpenCV's cv::imread in this process and Debian's stb_image library, on
// 2048 by 2048 colour pictures of each format.
#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <stb_image.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "RatioReporter.h"
#include "qel/render/qelImageFile.h"
#include "support/TgaImage.h"

using QVD::qelImageFile;

namespace {

// Makes its test pictures on demand and times pairs of readers on the same file. Each benchmark
// asks file() for its path before the loop, and file() encodes the one image from picture() if
// that format is not there yet, so encoding is not timed. main registers an "ours" and a peer run
// per format, looks the ratios up by the same names, and deletes the folder last. The folder is in
// /dev/shm where that exists, a file system in memory, which keeps disk speed out of the times.
const std::string& folder()
{
    static const std::string dir = [] {
        const std::filesystem::path root =
            std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        const std::string path = (root / "qel_bench_images").string();
        std::filesystem::create_directories(path);
        return path;
    }();
    return dir;
}

// A picture with smooth areas and fine detail, as textures have.
const cv::Mat& picture()
{
    static const cv::Mat image = [] {
        cv::Mat m(2048, 2048, CV_8UC3);
        cv::Mat noise(2048, 2048, CV_8UC3);
        // The upper bound is exclusive, so the noise adds 0 to 23 to each channel.
        cv::randu(noise, 0, 24);
        // The divisors fit the gradients to a byte: column 2047 gives 2047 / 8 = 255, and the far
        // corner gives 4094 / 16 = 255, so no cast wraps.
        for (int r = 0; r < m.rows; ++r)
            for (int c = 0; c < m.cols; ++c)
                m.at<cv::Vec3b>(r, c) = cv::Vec3b(static_cast<uchar>(c / 8), static_cast<uchar>(r / 8),
                                                  static_cast<uchar>((r + c) / 16));
        // OpenCV's addition saturates: 250 + 20 becomes 255 and does not wrap round to 14.
        return cv::Mat(m + noise);
    }();
    return image;
}

std::string file(const std::string& name)
{
    const std::string path = folder() + "/" + name;
    if (!std::filesystem::exists(path)) {
        // imwrite chooses its encoder by the extension and has none for TGA, so the test support
        // encodes that one.
        if (name == "picture.tga") {
            std::FILE* f = std::fopen(path.c_str(), "wb");
            const std::string bytes = qeltest::encodeTga(picture(), false);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        } else {
            cv::imwrite(path, picture());
        }
    }
    return path;
}

void ours(benchmark::State& state, const std::string& name)
{
    const std::string path = file(name);
    for (auto _ : state) {
        std::string reason;
        const cv::Mat image = qelImageFile::read(path, reason);
        // An empty matrix has 0 columns, so this catches a failed read as well as a wrong width.
        if (image.cols != 2048)
            state.SkipWithError(reason.c_str());
        benchmark::DoNotOptimize(image.data);
    }
}

void openCV(benchmark::State& state, const std::string& name)
{
    const std::string path = file(name);
    for (auto _ : state) {
        // Keeps the channels and depth as stored, without a conversion to BGR that would add to
        // the time.
        const cv::Mat image = cv::imread(path, cv::IMREAD_UNCHANGED);
        benchmark::DoNotOptimize(image.data);
    }
}

void stb(benchmark::State& state, const std::string& name)
{
    const std::string path = file(name);
    for (auto _ : state) {
        int w = 0, h = 0, n = 0;
        // The final 0 asks for the file's own channel count. The buffer is freed inside the loop,
        // as the matrices are in the other two benchmarks.
        stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 0);
        benchmark::DoNotOptimize(data);
        stbi_image_free(data);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Started before the first timing: the worker process lives as long as the program.
    std::string reason;
    qelImageFile::read(file("picture.png"), reason);
    for (const char* name : {"picture.png", "picture.jpg", "picture.tif", "picture.bmp"}) {
        benchmark::RegisterBenchmark((std::string(name) + "/ours").c_str(), ours, std::string(name))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string(name) + "/opencv").c_str(), openCV, std::string(name))
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("picture.tga/ours", ours, std::string("picture.tga"))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("picture.tga/stb", stb, std::string("picture.tga"))
        ->Unit(benchmark::kMillisecond);
    qelbench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Our time is on top here, so below 1 means we are faster: 30 ms against 25 ms prints 1.20x.
    std::printf("\nOurs / peer (time):\n");
    for (const char* name : {"picture.png", "picture.jpg", "picture.tif", "picture.bmp"})
        std::printf("  %-12s %5.2fx of cv::imread\n", name,
                    reporter.ratio(std::string(name) + "/ours", std::string(name) + "/opencv"));
    std::printf("  %-12s %5.2fx of stbi_load\n", "picture.tga",
                reporter.ratio("picture.tga/ours", "picture.tga/stb"));
    // Must follow the last run, since the benchmarks read from here. It also makes the next run
    // encode its pictures afresh, because file() reuses what it finds.
    std::filesystem::remove_all(folder());
    benchmark::Shutdown();
    return 0;
}
