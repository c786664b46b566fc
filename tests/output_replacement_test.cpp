// The system's outputs within one process, on real files: several outputs
// staged and placed together, a failure of any one leaving every old file
// and no temporary file, link loops refused, and which paths name one file.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "output_replacement.h"
#include "run_context.h"
#include "same_output_file.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Looks in the folder itself and not in its subfolders, so a test using a subfolder has to ask for
// that one too. Full paths are returned so that a test can remove a file it finds.
std::vector<std::string> temporaryFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".tmp.") != std::string::npos) names.push_back(entry.path().string());
    return names;
}

// Gives each test its own folder and context. A run has a fixed order: create the outputs, finish
// each stream, then call placeOutputs once for all of them. Outputs stay pending between these
// calls, so a test that creates any must end its run with placeOutputs.
class Outputs : public ::testing::Test {
protected:
    TempDir dir;
    RunContext context = systemRunContext(stdout);

    // A new output at name with text written to it; null when it cannot be created.
    std::FILE* create(const std::string& name, const std::string& text) {
        std::FILE* out = context.createOutput(name.c_str(), OutputMode::Binary);
        // Nothing is written on null, so errno stays as createOutput left it for the tests that
        // check it. The result of fputs is ignored: a failed write has to come to light in
        // finishOutput.
        if (out != nullptr) std::fputs(text.c_str(), out);
        return out;
    }
};

TEST_F(Outputs, FourOutputsAreStagedAndThenPlacedTogether) {
    const std::vector<std::string> names = {dir.file("song.wav"), dir.file("roll.txt"), dir.file("song.tap"),
                                            dir.file("new.txt")};
    // Three names have an old file and the fourth has none, which covers both replacing and
    // creating.
    for (std::size_t k = 0; k < 3; ++k) writeFile(names[k], "old " + std::to_string(k));
    std::vector<std::FILE*> streams;
    for (std::size_t k = 0; k < 4; ++k) streams.push_back(create(names[k], "new " + std::to_string(k)));
    for (std::size_t k = 0; k < 4; ++k) {
        ASSERT_NE(streams[k], nullptr) << k;
        EXPECT_TRUE(context.finishOutput(streams[k], true)) << k;
    }
    // Staged: the old files stand as they were beside the new ones.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(readText(names[k]), "old " + std::to_string(k));
    // A name that is new must not appear before placing, not even as an empty file.
    EXPECT_FALSE(fs::exists(names[3]));
    EXPECT_EQ(temporaryFiles(dir.path).size(), 4u);

    EXPECT_TRUE(context.placeOutputs(true));
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(readText(names[k]), "new " + std::to_string(k));
    EXPECT_TRUE(temporaryFiles(dir.path).empty());
}

// The ways a run can fail, by the step that shows it: MissingFolder when creating, FullDevice and
// FailingClose when finishing, GivenUp by finishing with keep false, LeftOpen by not finishing at
// all, and PlacingGivenUp by placing with false although each output is complete.
enum class Failure { MissingFolder, FullDevice, FailingClose, GivenUp, LeftOpen, PlacingGivenUp };

struct FailureCase {
    const char* name;
    std::size_t outputs;
    std::size_t failing;  // which output fails; none past the last
    Failure failure;
};

TEST_F(Outputs, AnyOutputFailingLeavesEveryOldFileAndNoTemporaryFile) {
    const FailureCase cases[] = {
        {"a missing folder, second of two", 2, 1, Failure::MissingFolder},
        {"/dev/full, first of three", 3, 0, Failure::FullDevice},
        {"a failing close, last of three", 3, 2, Failure::FailingClose},
        {"a failing close, first of two", 2, 0, Failure::FailingClose},
        {"finished without keep, second of three", 3, 1, Failure::GivenUp},
        {"never finished, first of two", 2, 0, Failure::LeftOpen},
        {"all complete but placed without keep", 3, 3, Failure::PlacingGivenUp},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> names;
        for (std::size_t k = 0; k < c.outputs; ++k) {
            names.push_back(dir.file("out" + std::to_string(k)));
            writeFile(names.back(), "old " + std::to_string(k));
        }
        // The old files are already written, so pointing one name elsewhere leaves the others' old
        // contents to be checked.
        if (c.failure == Failure::MissingFolder) names[c.failing] = dir.file("no-such-folder/out");
        if (c.failure == Failure::FullDevice) names[c.failing] = "/dev/full";

        std::vector<std::FILE*> streams;
        for (std::size_t k = 0; k < c.outputs; ++k) {
            // Cleared first, so that a value left by an earlier call cannot pass the check.
            errno = 0;
            streams.push_back(create(names[k], std::string(10000, 'n')));
            if (k == c.failing && c.failure == Failure::MissingFolder) {
                EXPECT_EQ(streams.back(), nullptr);
                EXPECT_EQ(errno, ENOENT);
            } else {
                ASSERT_NE(streams.back(), nullptr) << k;
            }
        }
        for (std::size_t k = 0; k < c.outputs; ++k) {
            if (streams[k] == nullptr) continue;
            if (k != c.failing) {
                // One output's failure does not spread here: with the first of three failing, the
                // second and third still finish with true. Only placing turns the whole run down.
                EXPECT_TRUE(context.finishOutput(streams[k], true)) << k;
                continue;
            }
            if (c.failure == Failure::LeftOpen) continue;
            // The descriptor closed under the stream: flushing it and closing it fail.
            if (c.failure == Failure::FailingClose) close(fileno(streams[k]));
            // For GivenUp the stream itself is sound, and the result is false just because keep is
            // false.
            EXPECT_FALSE(context.finishOutput(streams[k], c.failure != Failure::GivenUp)) << k;
        }
        // Placing is asked for with true except in the PlacingGivenUp case, so in the others the
        // refusal must come from the failure remembered since creating or finishing.
        EXPECT_FALSE(context.placeOutputs(c.failure != Failure::PlacingGivenUp));

        for (std::size_t k = 0; k < c.outputs; ++k) {
            // The failing output is skipped because its name may now be /dev/full or lie in a
            // missing folder.
            if (k == c.failing) continue;
            EXPECT_TRUE(readText(names[k]) == "old " + std::to_string(k)) << k;
        }
        EXPECT_TRUE(temporaryFiles(dir.path).empty());

        // Nothing of the failed run is pending: the next one places its output.
        std::FILE* next = create(dir.file("next"), "next");
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(context.finishOutput(next, true));
        EXPECT_TRUE(context.placeOutputs(true));
        EXPECT_EQ(readText(dir.file("next")), "next");
        EXPECT_TRUE(temporaryFiles(dir.path).empty());
    }
}

// Covers a failure in the middle of placing, when earlier outputs already have their new contents.
// Undoing means two things: "replaced" gets its old text back, and "created", which had no old
// file, is removed again.
TEST_F(Outputs, ARenameThatFailsPutsBackTheOutputsPlacedBeforeIt) {
    fs::create_directory(dir.path / "other");
    // The last output lies in a subfolder so that its temporary file can be told from the other
    // two.
    const std::string replaced = dir.file("replaced"), created = dir.file("created"), last = dir.file("other/last");
    writeFile(replaced, std::string("old replaced"));
    writeFile(last, std::string("old last"));
    // The order matters: the output whose rename fails has to come last, or there would be nothing
    // to put back.
    for (const std::string& name : {replaced, created, last}) {
        std::FILE* out = create(name, "new");
        ASSERT_NE(out, nullptr);
        ASSERT_TRUE(context.finishOutput(out, true));
    }
    // The last output's temporary file vanishes before it is placed: its rename fails.
    const std::vector<std::string> lastTemporary = temporaryFiles(dir.path / "other");
    // The temporary file lies in the folder of its target, since a rename works only within one
    // file system.
    ASSERT_EQ(lastTemporary.size(), 1u);
    fs::remove(lastTemporary[0]);
    errno = 0;
    EXPECT_FALSE(context.placeOutputs(true));
    // The reason for the failed rename must survive the putting back and clearing away that follow
    // it.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(readText(replaced), "old replaced");
    EXPECT_FALSE(fs::exists(created));
    EXPECT_EQ(readText(last), "old last");
    EXPECT_TRUE(temporaryFiles(dir.path).empty());
    EXPECT_TRUE(temporaryFiles(dir.path / "other").empty());
}

TEST_F(Outputs, ErrnoTellsWhyAnOutputFailed) {
    errno = 0;
    EXPECT_EQ(create(dir.file("no-such-folder/out"), ""), nullptr);
    EXPECT_EQ(errno, ENOENT);
    fs::create_directory(dir.path / "folder");
    errno = 0;
    EXPECT_EQ(create(dir.file("folder"), ""), nullptr);
    EXPECT_EQ(errno, EISDIR);
    // No stream was ever opened in this run, yet the two failed creations are enough to refuse it.
    EXPECT_FALSE(context.placeOutputs(true));

    // Held in the stream's buffer, the bytes meet the full device as it closes.
    std::FILE* full = create("/dev/full", "new");
    ASSERT_NE(full, nullptr);
    errno = 0;
    EXPECT_FALSE(context.finishOutput(full, true));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(context.placeOutputs(true));
    // Not cleared since finishOutput, so this checks that placing does not overwrite the reason
    // with another one.
    EXPECT_EQ(errno, ENOSPC);
}

// The output beyond the limit spoils the run for those within it: each of them finishes with true,
// but none is placed and the folder ends up empty, without even a temporary file.
TEST_F(Outputs, MoreOutputsThanTheLimitAreRefused) {
    std::vector<std::FILE*> streams;
    for (int k = 0; k < replacementLimit; ++k) {
        streams.push_back(create(dir.file("out" + std::to_string(k)), "new"));
        ASSERT_NE(streams.back(), nullptr) << k;
    }
    errno = 0;
    EXPECT_EQ(create(dir.file("one-more"), "new"), nullptr);
    EXPECT_EQ(errno, EMFILE);
    for (std::FILE* stream : streams) EXPECT_TRUE(context.finishOutput(stream, true));
    EXPECT_FALSE(context.placeOutputs(true));
    EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST_F(Outputs, ALinkLoopOrAChainTooLongIsRefusedAndStays) {
    fs::create_symlink("loop-b", dir.path / "loop-a");
    fs::create_symlink("loop-a", dir.path / "loop-b");
    errno = 0;
    EXPECT_EQ(create(dir.file("loop-a"), "new"), nullptr);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(context.placeOutputs(true));
    // The link still points where it did, so it was not replaced by a regular file.
    EXPECT_EQ(fs::read_symlink(dir.path / "loop-a"), "loop-b");

    // The system follows 40 links in a path, and so do outputs.
    writeFile(dir.file("end"), std::string("old"));
    // Makes 41 links, link0 to link40, with link40 pointing at "end". From link0 there are 41
    // links to follow, one too many; from link1 there are 40, which just fits.
    for (int k = 0; k <= 40; ++k)
        fs::create_symlink(k == 40 ? "end" : "link" + std::to_string(k + 1), dir.path / ("link" + std::to_string(k)));
    errno = 0;
    EXPECT_EQ(create(dir.file("link0"), "new"), nullptr);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(context.placeOutputs(true));
    EXPECT_TRUE(fs::is_symlink(dir.path / "link0"));
    EXPECT_EQ(readText(dir.file("end")), "old");

    std::FILE* out = create(dir.file("link1"), "new");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(context.finishOutput(out, true));
    EXPECT_TRUE(context.placeOutputs(true));
    // The output goes to the file at the end of the chain, and the link that was named stays a
    // link.
    EXPECT_TRUE(fs::is_symlink(dir.path / "link1"));
    EXPECT_EQ(readText(dir.file("end")), "new");
    EXPECT_TRUE(temporaryFiles(dir.path).empty());
}

TEST_F(Outputs, SameOutputFileFollowsLinksAndNormalisesNames) {
    fs::create_directory(dir.path / "sub");
    writeFile(dir.file("a"), std::string("a"));
    writeFile(dir.file("b"), std::string("b"));
    fs::create_symlink("a", dir.path / "link-to-a");
    fs::create_symlink("sub/../a", dir.path / "sub-link-to-a");
    // No normalising of names can match a hard link with the other name; only the identity of the
    // file tells that they are one.
    fs::create_hard_link(dir.path / "a", dir.path / "hard-a");
    // Nothing named "new" is ever created, so the cases with it must be decided from names and
    // links, without a file to look at.
    fs::create_symlink("new", dir.path / "link-to-new");
    fs::create_directory_symlink("sub", dir.path / "sub-link");
    // The cases use relative names and so need the test folder as working directory. That setting
    // belongs to the whole process, so it is put back at the end.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path);
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"a", "a", true},
        {"./a", "a", true},
        {"link-to-a", "a", true},
        {"sub-link-to-a", "link-to-a", true},
        {"hard-a", "a", true},
        {"a", "b", false},
        {"new", "./new", true},
        {"sub/../new", "new", true},
        {"sub-link/new", "sub/new", true},
        {"link-to-new", "new", true},
        {"new", "other-new", false},
        {"a", "new", false},
        {"sub/a", "a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameOutputFile(c.a, c.b), c.same) << c.a << " and " << c.b;
        // The answer must not depend on the order of the two names.
        EXPECT_EQ(sameOutputFile(c.b, c.a), c.same) << c.b << " and " << c.a;
    }
    const std::string absoluteA = (dir.path / "a").string();
    EXPECT_TRUE(sameOutputFile(absoluteA.c_str(), "a"));
    fs::current_path(before);
}

}  // namespace
