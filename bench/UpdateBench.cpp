// A many-file manifest update through the real updater against localplatform's file server on
// loopback, beside curl + md5sum fetching and checking the same files.
//
// The update is timed twice: with the director stepped as the desktop program steps it (one frame every
// 1/60 s), and with frames run as soon as a completion waits (the floor of the updater's own cost).

#include "base/app/controllers/HallUpdate.h"
#include "engine/Completions.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "localplatform/HttpServer.h"
#include "localplatform/Packages.h"
#include "localplatform/Store.h"
#include "native/Digest.h"
#include "tests/support/ClientEnvironment.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// 2000 files of 25 * 1024 = 25600 bytes make 51,200,000 bytes per update. The count also decides
// whether a run succeeded and sets the files/s rates, so it must stay the number of files the
// mirror really writes.
constexpr int kFiles = 2000;
constexpr size_t kFileBytes = 25 * 1024;
// No single run may go on for longer than this.
constexpr auto kRunLimit = std::chrono::seconds(240);

// The served package: kFiles files of kFileBytes under client/res/, in 20 folders.
class Mirror {
public:
    // Built on the first call and then shared by both benchmarks and all repetitions. Callers
    // fetch it before their timed loop, so writing and publishing the files is not measured.
    static Mirror& instance() {
        static Mirror mirror;
        return mirror;
    }

    // The port is known once the server has started. The address ends in "/" because callers
    // append relative paths straight to it.
    std::string base() const { return "http://127.0.0.1:" + std::to_string(http_.port()) + "/packages/"; }
    const std::string& manifest() const { return manifest_; }
    const std::string& root() const { return root_.path(); }

private:
    Mirror() {
        const fs::path source = fs::path(root_.path()) / "source" / "client" / "res";
        // The fixed seed gives the same bytes on every run, so timings and digests can be compared
        // between runs.
        std::mt19937 random(7);
        for (int i = 0; i < kFiles; ++i) {
            std::string bytes(kFileBytes, '\0');
            for (auto& c : bytes) {
                c = static_cast<char>(random() & 0xff);
            }
            // i % 20 spreads the files evenly, 100 to a folder: file0.bin, file20.bin and
            // file40.bin go to f0, file1999.bin to f19.
            testsupport::writeFile((source / ("f" + std::to_string(i % 20)) / ("file" + std::to_string(i) + ".bin")).string(),
                                   bytes);
        }
        store_ = std::make_unique<localplatform::Store>(fs::path(root_.path()) / "store.sqlite");
        localplatform::PackageSpec spec{"client", source, "client/res/", "", "", 1};
        publisher_ = std::make_unique<localplatform::Publisher>(*store_, fs::path(root_.path()) / "served",
                                                                std::vector<localplatform::PackageSpec>{spec});
        // The package is built before the server starts, so no request can meet a half-built
        // package.
        publisher_->buildAll();
        http_.servePackages(publisher_.get());
        // Port 0 lets the system pick a free port, which base() then reads back.
        http_.start("127.0.0.1", 0);
        manifest_ = publisher_->manifestPath("client");
    }

    // Members are destroyed in reverse order: the server goes before the publisher it points to,
    // the publisher before its store, and the folder holding their files last.
    testsupport::TempFolder root_;
    std::unique_ptr<localplatform::Store> store_;
    std::unique_ptr<localplatform::Publisher> publisher_;
    localplatform::HttpServer http_;
    std::string manifest_;
};

class Listener : public engine::Node, public base::UpdateListener {
public:
    // Empty until the result arrives, so it doubles as the end signal for the loop in runUpdate.
    std::optional<bool> good;
    std::optional<int> count;
    void onUpdateProgress(double, const std::string&, double) override {}
    void onUpdateResult(bool ok, const std::string&, std::optional<int> n) override {
        good = ok;
        count = n;
    }
};

// One whole update into an empty writable folder; gives false when it did not succeed in time.
bool runUpdate(bool paced) {
    Mirror& mirror = Mirror::instance();
    testsupport::ClientEnvironment env;
    // Log lines are swallowed so that printing them does not count towards the measured time.
    base::Logger::instance().setSink([](std::string_view) {});
    auto scene = engine::Scene::create();
    auto& director = engine::Director::getInstance();
    director.runWithScene(scene);
    auto listener = std::make_shared<Listener>();
    scene->addChild(listener);
    auto updater = base::ClientUpdate::create(mirror.base() + mirror.manifest(), env.writable(),
                                              env.writable() + "client/res/filemd5List.json", mirror.base());
    updater->upDateClient(listener);

    using steady = std::chrono::steady_clock;
    const auto frame = std::chrono::microseconds(16667);
    const auto start = steady::now();
    // The deadline advances by whole frames from the start, not from the end of the last step.
    // After a 10 ms step the sleep is about 6.7 ms; after one longer than a frame it returns at
    // once until the schedule is caught up.
    auto deadline = start;
    // The limit is looked at between steps, so one long step can overrun it.
    while (!listener->good && steady::now() - start < kRunLimit) {
        if (paced) {
            deadline += frame;
            std::this_thread::sleep_until(deadline);
            director.step(1.0 / 60);
        } else {
            director.step(0);
            // The short wait keeps the loop from spinning while nothing has arrived, and brings it
            // back to check the limit.
            engine::Completions::instance().waitForWork(std::chrono::milliseconds(5));
        }
    }
    // An empty count never equals kFiles, so a good result without a count, or with fewer files
    // than were served, is a failure.
    return listener->good.value_or(false) && listener->count == kFiles;
}

void BM_ManifestUpdate(benchmark::State& state) {
    const bool paced = state.range(0) != 0;
    Mirror::instance();
    for (auto _ : state) {
        if (!runUpdate(paced)) {
            state.SkipWithError("the update did not succeed");
            return;
        }
    }
    // The rate is the count times the iterations divided by the time: 2000 files in 4 s give 500
    // files/s.
    state.counters["files/s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
}
// One iteration is one whole update, repeated three times for each mode. Real time is used because
// the sleeps and waits of an update take hardly any CPU time.
BENCHMARK(BM_ManifestUpdate)->ArgName("paced")->Arg(1)->Arg(0)->Iterations(1)->Repetitions(3)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The same files fetched over one kept-alive connection by one curl process, then checked by md5sum.
void BM_CurlMd5sum(benchmark::State& state) {
    Mirror& mirror = Mirror::instance();
    // The manifest is read from the served folder on disk before the loop, so fetching and parsing
    // it is not part of this time.
    const std::string listing = mirror.root() + "served/" + mirror.manifest();
    std::ifstream in(listing);
    const auto manifest = nlohmann::json::parse(in);
    for (auto _ : state) {
        testsupport::TempFolder out;
        std::ofstream config(out / "curl.cfg");
        std::ofstream sums(out / "sums.md5");
        for (const auto& entry : manifest["listdata"]) {
            const std::string rel = entry["path"].get<std::string>() + entry["name"].get<std::string>();
            // Each url line is paired with the output line after it, which keeps the manifest's
            // folder layout under the temporary folder.
            config << "url = \"" << mirror.base() << rel << "\"\noutput = \"" << out.path() << rel << "\"\n";
            // The md5sum check format: digest, two spaces, path.
            sums << entry["md5"].get<std::string>() << "  " << out.path() << rel << "\n";
        }
        // Both files must be closed here, or the tail still in the stream buffers would be missing
        // when curl and md5sum read them.
        config.close();
        sums.close();
        // With -f an HTTP error is not saved as a file, and md5sum also fails on a listed file
        // that is absent. Either kind of failure gives a non-zero status.
        const std::string command = "curl -sf --create-dirs -K " + out.path() + "curl.cfg && md5sum --quiet -c " +
                                    out.path() + "sums.md5";
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("curl + md5sum failed");
            return;
        }
    }
    state.counters["files/s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
}
// The work happens in child processes, whose CPU time is not this process's own, so real time is
// the figure to compare.
BENCHMARK(BM_CurlMd5sum)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
