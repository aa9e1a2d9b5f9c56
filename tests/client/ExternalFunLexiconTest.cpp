/*
 * Exercises a word filter in three stages: parsing a table text into a set of keys, loading
 * public/badwords.txt into a shared lexicon, and searching cleaned text for its words. The parser
 * is tried on strings alone; the other stages use the environment's resource folder, where a test
 * writes the file before it loads. The lexicon is global, so a load replaces the words of the one
 * before and the fixture unloads it after each test. The last tests tie loading to the client
 * module and parse the shipped file.
 */
#include "client/external/ExternalFunLexicon.h"

#include "base/ModuleRegistry.h"
#include "client/Modules.h"
#include "engine/FileUtils.h"
#include "tests/support/ClientEnvironment.h"

#include <gtest/gtest.h>

namespace {

namespace fun = client::ExternalFun;
using Words = std::set<std::string>;

TEST(LexiconFormat, ReadsOnlyTheKeysOfTheTable) {
    struct Case {
        const char* text;
        // No value means the text was refused; an empty set means it was read but holds no usable
        // word.
        std::optional<Words> words;
    };
    // The raw strings use the delimiter ~ because a text holding "(.*)" contains the two
    // characters that would end a plain one. The decimal escapes 229, 157 and 143 are the three
    // UTF-8 bytes of 坏.
    const Case cases[] = {
        {"{}", Words{}},
        {R"~({["坏词"]=1,["脏话"]=true})~", Words{"坏词", "脏话"}},
        {"{name=1; other = 'x'}", Words{"name", "other"}},
        {R"~({"alone", ["词"]=1, true})~", Words{"词"}}, // entries without a key are skipped
        {R"~({[1]="x", [2.5]=1})~", Words{}},            // numbered keys are no words
        {R"~({["(.*)"]=1})~", Words{"(.*)"}},            // kept as the plain text it is
        {R"~({["嵌"]={1,2,{x=1}}, ["后"]=1})~", Words{"嵌", "后"}},
        {R"~({["esc\"aped"]=1, ['\229\157\143']=1})~", Words{"esc\"aped", "坏"}},
        {"{ [\"a\"] = 1 , }", Words{"a"}},
        {R"~({[""]=1})~", Words{}}, // an empty word would match every text
        {"{}\n", std::nullopt},     // the last character must be "}"
        {" {}", std::nullopt},
        {"", std::nullopt},
        {R"~({"a"=1})~", std::nullopt},
        {R"~({["a"]})~", std::nullopt},
        {"{a=1 b=2}", std::nullopt},
        {R"~({["open=1})~", std::nullopt},
        {"{os.exit()}", std::nullopt},
        {"{a=1}}", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fun::parseLexicon(c.text), c.words) << c.text;
    }
}

class LexiconTest : public ::testing::Test {
protected:
    void SetUp() override { engine::FileUtils::getInstance().addSearchPath(env.resources() + "client/res/"); }
    void TearDown() override { fun::unloadLexicon(); }
    void writeLexicon(const std::string& text) {
        testsupport::writeFile(env.resources() + "client/res/public/badwords.txt", text);
    }
    testsupport::ClientEnvironment env;
};

TEST_F(LexiconTest, MatchesWordsLiterallyInTheCleanedText) {
    // Read as patterns, "(.*)" would match any text and "[好]" a lone 好, so "hello world" and "好"
    // must both come out false.
    writeLexicon(R"~({["坏词"]=1,["骂人"]=1,["(.*)"]=1,["[好]"]=1,["%坏"]=1})~");
    fun::loadLexicon();
    EXPECT_FALSE(env.logged("load lexicon error"));
    EXPECT_TRUE(env.logged("load time ==> "));
    struct Case {
        const char* text;
        bool bad;
    };
    const Case cases[] = {
        {"坏词", true},         {"abc坏词123", true}, {"坏 词", true}, // blanks go before the search
        {"好，坏。词", true},                                          // and so do the four marks
        {"不要骂人", true},                        // 骂 holds the byte 0x82, which the marks share
        {"坏", false},          {"坏\t词", false}, // tabs stay
        {"hello world", false},                    // a pattern-like word does not match everything
        {"好", false},          {"100%坏", true},     {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fun::isContainBadWords(c.text), c.bad) << c.text;
    }
    env.clearLines();
    fun::isContainBadWords("好，坏。词");
    EXPECT_TRUE(env.logged("origin ==> 好，坏。词"));
    EXPECT_TRUE(env.logged("gsub ==> 好坏词"));
    EXPECT_TRUE(env.logged("excute time ==> "));
}

TEST_F(LexiconTest, AMissingOrMalformedFileLeavesTheLexiconEmptyWithAWarning) {
    fun::loadLexicon();
    EXPECT_TRUE(env.logged("[WARN] load lexicon error!!!"));
    EXPECT_TRUE(fun::lexiconWords().empty());

    writeLexicon(R"~({["坏词"]=1})~");
    fun::loadLexicon();
    EXPECT_TRUE(fun::isContainBadWords("坏词"));

    env.clearLines();
    // The line break after the brace makes the text malformed. The word loaded before must be gone
    // too, as a failed load does not keep the old lexicon.
    writeLexicon("{[\"坏词\"]=1}\n");
    fun::loadLexicon();
    EXPECT_TRUE(env.logged("[WARN] load lexicon error!!!"));
    EXPECT_FALSE(fun::isContainBadWords("坏词"));

    env.clearLines();
    // An empty table is valid, so no warning is given although no words result.
    writeLexicon("{}");
    fun::loadLexicon();
    EXPECT_FALSE(env.logged("load lexicon error"));
}

TEST_F(LexiconTest, LoadsWithTheToolkitModuleAndGoesWithIt) {
    // The file has to exist before require, which loads the lexicon without a call to loadLexicon
    // here.
    writeLexicon(R"~({["坏词"]=1})~");
    client::registerClientModules();
    auto& registry = base::ModuleRegistry::instance();
    registry.require("client.src64.external.ExternalFun");
    EXPECT_TRUE(fun::isContainBadWords("坏词"));
    registry.unload("client.src64.external.ExternalFun");
    EXPECT_FALSE(fun::isContainBadWords("坏词"));
}

TEST(LexiconPackage, TheShippedLexiconReads) {
    const std::string text =
        testsupport::readFile(testsupport::sourceRoot() + "client/res/public/badwords.txt");
    const auto words = fun::parseLexicon(text);
    ASSERT_TRUE(words.has_value());
    EXPECT_FALSE(words->empty());
}

} // namespace
