/*
 * Checks the file packages of the platform: their manifests, zip archives, version numbers and the
 * paths under which they are served. The tests read files over the routes the updater uses, then
 * unzip() and entries() turn archives and manifests into maps that can be compared whole.
 * Publishing or editing a project file must show up in the manifest, the archive and the version
 * together. The last test checks the path rule on its own, without a running platform.
 */
#include "localplatform/Packages.h"

#include "Fixture.h"

#include <zip.h>

#include <map>

namespace {

using lptest::json;
using lptest::PlatformTest;

// Entry name to content of a zip archive given as bytes.
std::map<std::string, std::string> unzip(const std::string& bytes) {
    std::map<std::string, std::string> out;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from bytes, which must stay
    // alive until the archive is closed.
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = src ? zip_open_from_source(src, ZIP_CHECKCONS, &error) : nullptr;
    if (!archive) {
        // A failed open leaves the source with the caller; after a successful one the archive owns
        // it and zip_close releases it.
        if (src) {
            zip_source_free(src);
        }
        zip_error_fini(&error);
        // A fatal assertion can't be used in a function that returns a value, so the failure is
        // recorded and the caller gets an empty map.
        ADD_FAILURE() << "not a valid archive";
        return out;
    }
    const zip_int64_t n = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        std::string content(st.size, '\0');
        zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        EXPECT_TRUE(f) << st.name;
        if (f) {
            // zip_fread returns the number of bytes read, or -1 on error, so a short read fails
            // here too.
            EXPECT_EQ(zip_fread(f, content.data(), st.size), static_cast<zip_int64_t>(st.size)) << st.name;
            zip_fclose(f);
        }
        out[st.name] = content;
    }
    zip_close(archive);
    zip_error_fini(&error);
    return out;
}

// Entry (path + name) to digest of a manifest.
std::map<std::string, std::string> entries(const json& manifest) {
    std::map<std::string, std::string> out;
    for (const auto& e : manifest["listdata"]) {
        // Plain joining works because the path ends in a slash: "client/res/plaza/" and "fox.txt"
        // give "client/res/plaza/fox.txt".
        out[e["path"].get<std::string>() + e["name"].get<std::string>()] = e["md5"].get<std::string>();
    }
    return out;
}

TEST_F(PlatformTest, ManifestsListEveryFileWithItsDigestWhereTheUpdaterLooksForThem) {
    const json config = init()["data"];
    const std::string mirror = config["res_downloadUrl"][0];
    ASSERT_EQ(mirror, platform.filesBase());

    // Entries of base and client start with the package's own folder. A game's entries start with
    // its id, without the "download/" that its manifest's address has.
    const std::map<std::string, std::map<std::string, std::string>> expected{
        {"base/res/filemd5List.json", {{"base/res/a.txt", lptest::kMd5Abc}}},
        {"client/res/filemd5List.json",
         {{"client/res/a.txt", lptest::kMd5Empty}, {"client/res/plaza/fox.txt", lptest::kMd5Fox}}},
        {"download/201/res/filemd5List.json", {{"201/res/cards/fox.txt", lptest::kMd5Fox}}},
        {"download/211/res/filemd5List.json", {}}, // no project folder: an empty tree
    };
    for (const auto& [manifestPath, files] : expected) {
        const auto text = getFile(manifestPath);
        ASSERT_TRUE(text) << manifestPath;
        const json manifest = json::parse(*text);
        // Comparing whole maps catches a missing file, a wrong digest and an entry too many, such
        // as a hidden file or the manifest itself.
        EXPECT_EQ(entries(manifest), files) << manifestPath;
        for (const auto& e : manifest["listdata"]) {
            EXPECT_TRUE(e["path"].get<std::string>().ends_with("/"));
        }
    }

    // The launcher fetches mirror + "/" + path + name; a game's files come from mirror + "/download/" +
    // path + name.
    EXPECT_EQ(getFile("base/res/a.txt"), "abc");
    EXPECT_EQ(getFile("client/res/plaza/fox.txt"), lptest::kFox);
    EXPECT_EQ(getFile("download/201/res/cards/fox.txt"), lptest::kFox);
}

TEST_F(PlatformTest, ArchivesHoldTheTreeWhereUnpackingPutsIt) {
    const auto clientZip = getFile("client.zip");
    ASSERT_TRUE(clientZip);
    const auto client = unzip(*clientZip);
    const std::map<std::string, std::string> files{{"client/res/a.txt", ""},
                                                   {"client/res/plaza/fox.txt", lptest::kFox}};
    for (const auto& [name, content] : files) {
        ASSERT_TRUE(client.contains(name)) << name;
        EXPECT_EQ(client.at(name), content) << name;
    }
    ASSERT_TRUE(client.contains("client/res/filemd5List.json"));
    EXPECT_EQ(client.at("client/res/filemd5List.json"), getFile("client/res/filemd5List.json"))
        << "the unpacked manifest is the served one, so the next update compares against it";
    EXPECT_FALSE(client.contains("client/res/.hidden"));
    // Two project files and the manifest.
    EXPECT_EQ(client.size(), 3u);

    const auto game = unzip(*getFile("download/201.zip"));
    EXPECT_EQ(game.at("201/res/cards/fox.txt"), lptest::kFox);
    EXPECT_TRUE(game.contains("201/res/filemd5List.json"));
    int status = 0;
    getFile("base.zip", &status);
    EXPECT_EQ(status, 404) << "the base package is only updated file by file";
}

TEST_F(PlatformTest, PublishingBumpsTheVersionAndChangesManifestAndArchive) {
    auto& publisher = platform.publisher();
    ASSERT_EQ(init()["data"]["resversion"], 1);
    // A text writes a file and nullopt deletes one. Three changes in one call make one step of the
    // version, from 1 to 2.
    const int64_t v = publisher.publish(
        "client", {{"plaza/new.txt", "abc"}, {"a.txt", std::nullopt}, {"plaza/fox.txt", "changed"}});
    EXPECT_EQ(v, 2);
    const json data = init()["data"];
    EXPECT_EQ(data["resversion"], 2);
    // Each package counts for itself, so publishing client leaves base at 1.
    EXPECT_EQ(data["baseversion"], 1);

    const auto now = entries(json::parse(*getFile("client/res/filemd5List.json")));
    EXPECT_EQ(now.count("client/res/a.txt"), 0u);
    EXPECT_EQ(now.at("client/res/plaza/new.txt"), lptest::kMd5Abc);
    EXPECT_NE(now.at("client/res/plaza/fox.txt"), lptest::kMd5Fox);
    int status = 0;
    getFile("client/res/a.txt", &status);
    EXPECT_EQ(status, 404) << "a deleted file is no longer served";
    const auto archive = unzip(*getFile("client.zip"));
    EXPECT_EQ(archive.at("client/res/plaza/fox.txt"), "changed");
    EXPECT_FALSE(archive.contains("client/res/a.txt"));

    // A game's version is its game-list entry's ResVersion.
    publisher.publish("201", {{"cards/ace.txt", "A"}});
    EXPECT_EQ(init()["data"]["gamelist"][0]["ResVersion"], 2);
    EXPECT_EQ(init()["data"]["gamelist"][1]["ResVersion"], 1);
    // Raises the version without touching a file and returns the new number.
    EXPECT_EQ(publisher.bumpVersion("base"), 2);
    EXPECT_EQ(init()["data"]["baseversion"], 2);

    // Paths that climb out of the tree, absolute ones, backslashes, a drive prefix and the empty
    // name are refused. So is the manifest's name, since that file is generated from the tree.
    for (const char* bad :
         {"../escape.txt", "/abs.txt", "a/../../b", "a\\b", "C:x", "filemd5List.json", ""}) {
        EXPECT_THROW(publisher.publish("client", {{bad, "x"}}), std::invalid_argument) << bad;
    }
    // An unknown package is refused even when there is nothing to change.
    EXPECT_THROW(publisher.publish("nope", {}), std::invalid_argument);
}

TEST_F(PlatformTest, ARestartPublishesChangedProjectFilesUnderANewVersion) {
    platform.publisher().bumpVersion("base"); // 2
    restart();
    EXPECT_EQ(init()["data"]["baseversion"], 2) << "versions survive restarts";
    EXPECT_EQ(init()["data"]["resversion"], 1) << "an unchanged tree keeps its version";

    // Written straight into the project folder, past the publisher, so the next start has to
    // notice the difference by itself.
    lptest::writeFile(project / "client/res/plaza/fox.txt", "edited");
    restart();
    const json data = init()["data"];
    EXPECT_EQ(data["resversion"], 2);
    // Still the 2 from the bump above: the edit was in client, so base gets no new version.
    EXPECT_EQ(data["baseversion"], 2);
    EXPECT_NE(entries(json::parse(*getFile("client/res/filemd5List.json"))).at("client/res/plaza/fox.txt"),
              lptest::kMd5Fox);
}

TEST_F(PlatformTest, OnlyServedFilesAreReachable) {
    // The parent folder written plainly and percent-encoded, a hidden file, a missing file and a
    // folder. None may answer 200, whichever refusal is chosen.
    for (const char* target :
         {"/packages/../localplatform.sqlite", "/packages/%2e%2e/localplatform.sqlite",
          "/packages/client/res/.hidden", "/packages/client/res/missing.txt", "/packages/client/res"}) {
        auto c = client();
        auto res = c.Get(target);
        ASSERT_TRUE(res) << target;
        EXPECT_NE(res->status, 200) << target;
        // A SQLite database file begins with the text "SQLite format 3", so this finds leaked
        // content whatever the status.
        EXPECT_EQ(res->body.find("SQLite"), std::string::npos) << target;
    }
}

TEST(SafePaths, OnlyPlainRelativeNamesAreSafe) {
    struct Case {
        const char* path;
        bool safe;
    };
    // Dots inside a name are fine, as in "c..d", but no segment may begin with one. Empty
    // segments, which "a//b" and "a/" have, backslashes and colons are refused as well.
    const Case cases[] = {
        {"a.txt", true},    {"res/plaza/a.png", true},
        {"", false},        {"/a", false},
        {"a//b", false},    {"a/", false},
        {"./a", false},     {"a/../b", false},
        {"..", false},      {"a\\b", false},
        {"C:/a", false},    {".git/config", false},
        {"a/.b", false},    {"..a", false},
        {"a.b/c..d", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(localplatform::isSafeRelativePath(c.path), c.safe) << c.path;
    }
}

} // namespace
