// Cost of what resolves names through the search paths on every call: a label's new text (its font)
// and a layout whose images are missing, with one search path and with eight.

#include "engine/CSLoader.h"
#include "engine/Clock.h"
#include "engine/Completions.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/TextMetrics.h"
#include "tests/support/TestFiles.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace engine;
namespace fs = std::filesystem;

// `paths` empty search folders, the last of which holds the font "fonts/round.ttf".
class SearchPaths {
public:
    explicit SearchPaths(int paths) {
        Clock::instance().reset();
        Completions::instance().clear();
        Director::getInstance().reset();
        auto& files = FileUtils::getInstance();
        files.reset();
        files.setResourceRoot(root_.path());
        files.setWritablePath(root_.path());
        files.setMissingFileNotice(false);
        std::vector<std::string> list;
        for (int i = 0; i < paths; ++i) {
            list.push_back(root_.path() + "p" + std::to_string(i) + "/");
            fs::create_directories(list.back());
        }
        fs::create_directories(list.back() + "fonts");
        fs::copy_file(TextMetrics::kFallbackFont, list.back() + "fonts/round.ttf");
        files.setSearchPaths(list);
        TextMetrics::getInstance().reset();
        setLogSink([](LogLevel, std::string_view, const std::source_location&) {});
    }
    ~SearchPaths() {
        resetLogSink();
        FileUtils::getInstance().reset();
    }

private:
    testsupport::TempFolder root_;
};

const char* const kTexts[] = {"12,345,678", "12,345,679", "Player 1024 wins", "99.5%"};

// Arguments: the number of search paths; whether the font is found (1) or missing, measured with the
// fallback (0).
void BM_LabelSetString(benchmark::State& state) {
    SearchPaths paths(static_cast<int>(state.range(0)));
    const std::string font = state.range(1) ? "fonts/round.ttf" : "fonts/missing.ttf";
    auto label = Label::createWithTTF("0", font, 24);
    size_t i = 0;
    for (auto _ : state) {
        label->setString(kTexts[i++ % 4]);
        benchmark::DoNotOptimize(label->getContentSize());
    }
}
BENCHMARK(BM_LabelSetString)->ArgNames({"paths", "found"})->ArgsProduct({{1, 8}, {1, 0}});

// A layout of 20 image views and 20 buttons whose images are all missing.
std::string missingImagesLayout() {
    std::string children;
    for (int i = 0; i < 20; ++i) {
        const std::string n = std::to_string(i);
        children += std::string(i ? "," : "") + R"({ "type": "ImageView", "name": "img_)" + n +
                    R"(", "image": "plaza/missing_)" + n + R"(.png", "position": [10, 10] }, )" +
                    R"({ "type": "Button", "name": "btn_)" + n + R"(", "size": [100, 40], )" +
                    R"("images": { "normal": "plaza/btn_)" + n + R"(.png", "pressed": "plaza/btn_p_)" + n +
                    R"(.png" } })";
    }
    return R"({ "root": { "type": "Layer", "name": "root", "children": [ )" + children + " ] } }";
}

void BM_LayoutWithMissingImages(benchmark::State& state) {
    SearchPaths paths(static_cast<int>(state.range(0)));
    const std::string text = missingImagesLayout();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CSLoader::createNodeFromText(text, "bench.csb"));
    }
}
BENCHMARK(BM_LayoutWithMissingImages)->ArgName("paths")->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
