// Files replaced whole or not at all: a full disk, an object dropped before its commit, a
// symlinked target, and a target that is no regular file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "filesizelimit.h"
#include "platform/filewrite.h"

namespace fs = std::filesystem;

namespace {

class ReplacingFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vorlanta_filewrite_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        path = (dir / "target.txt").string();
        std::ofstream(path, std::ios::binary) << "earlier contents\r\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Text(const std::string& file) const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    size_t Entries() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }

    fs::path dir;
    std::string path;
};

// Written in pieces, as the exports write: small ones that go out at the commit, and one
// larger than the buffer that goes out at once.
TEST_F(ReplacingFiles, AFullDiskKeepsTheEarlierFileAndLeavesNoPart) {
    const std::string line(100, 'x');
    const std::string large(3 << 20, 'y');
    for (const std::string* piece : {&line, &large}) {
        ReplacingFile file;
        ASSERT_TRUE(file.Open(path));
        bool written = true, committed = true;
        {
            FileSizeLimit fullDisk(1000);
            for (int i = 0; i < 20; ++i) written = file.Write(piece->data(), piece->size()) && written;
            committed = file.Commit();
        }
        EXPECT_FALSE(committed);
        EXPECT_EQ(written, piece == &line);  // small pieces fail only when they go out
        EXPECT_EQ(file.Error(), EFBIG);
        EXPECT_EQ(Text(path), "earlier contents\r\n");
        EXPECT_EQ(Entries(), 1u);
    }
    int error = 0;
    {
        FileSizeLimit fullDisk(1000);
        EXPECT_FALSE(WriteFileReplacing(path, large, &error));
    }
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(Text(path), "earlier contents\r\n");
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(ReplacingFiles, OnlyACommitReplaces) {
    {
        ReplacingFile file;
        ASSERT_TRUE(file.Open(path));
        file.Write("new", 3);
        EXPECT_EQ(Text(path), "earlier contents\r\n");
    }
    EXPECT_EQ(Text(path), "earlier contents\r\n");
    EXPECT_EQ(Entries(), 1u);
    {
        ReplacingFile file;
        ASSERT_TRUE(file.Open(path));
        file.Write("new", 3);
        file.Fail(EINVAL);
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.Error(), EINVAL);
    }
    EXPECT_EQ(Text(path), "earlier contents\r\n");
    EXPECT_EQ(Entries(), 1u);

    // The replaced file keeps its permissions, and a link to it stays a link.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string link = (dir / "link.txt").string();
    fs::create_symlink(path, link);
    ReplacingFile file;
    ASSERT_TRUE(file.Open(link));
    EXPECT_TRUE(file.Write("new\r\n", 5));
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(file.Error(), 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Text(path), "new\r\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(Entries(), 2u);
    EXPECT_FALSE(file.Write("more", 4));
    EXPECT_FALSE(file.Commit());

    // No folder to put the new file in: nothing is created.
    EXPECT_FALSE(file.Open((dir / "none" / "x.txt").string()));
    EXPECT_EQ(file.Error(), ENOENT);
}

// A pipe cannot be replaced: it gets the bytes and stays a pipe.
TEST_F(ReplacingFiles, APipeIsWrittenInPlace) {
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = Text(fifo); });
    EXPECT_TRUE(WriteFileReplacing(fifo, "through the pipe"));
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Entries(), 2u);
}

}  // namespace
