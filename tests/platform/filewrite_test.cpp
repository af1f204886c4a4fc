// Files replaced whole or not at all: a full disk, an object dropped before its commit, a
// symlinked target, and a target that is no regular file; and targets as a user's system
// presents them, written by a child process that runs as the program does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "childprocess.h"
#include "filesizelimit.h"
#include "platform/filewrite.h"

namespace fs = std::filesystem;

namespace {

class ReplacingFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TempFolderForChild() / ("vorlanta_filewrite_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        // Reachable by the unprivileged user of the tests that drop to one.
        fs::permissions(dir, fs::perms(0755));
        path = (dir / "target.txt").string();
        std::ofstream(path, std::ios::binary) << "earlier contents\r\n";
    }
    void TearDown() override {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(dir, ec))
            if (entry.symlink_status(ec).type() == fs::file_type::directory)
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir);
    }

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

// A pipe cannot be replaced: it gets the bytes and stays a pipe. The reader is there before
// the writer comes, as the writer does not wait for one.
TEST_F(ReplacingFiles, APipeIsWrittenInPlace) {
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(WriteFileReplacing(fifo, "through the pipe"));
    char received[64];
    EXPECT_EQ(::read(reader, received, sizeof received), 16);
    EXPECT_EQ(std::string(received, 16), "through the pipe");
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Entries(), 2u);
}

// What a child writing as the program reports.
struct Outcome {
    bool ok;
    int error;
    bool inPlace;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << (o.ok ? "written" : "failed") << " error " << o.error << (o.inPlace ? " in place" : "");
}

Outcome WriteAsProgram(const std::string& target, const std::string& bytes) {
    Outcome o{};
    o.ok = WriteFileReplacing(target, bytes, &o.error, &o.inPlace);
    return o;
}

// A reader that goes away while the writer waits on a full pipe: the write fails, and the
// program lives on.
TEST_F(ReplacingFiles, APipeWhoseReaderGoesAwayFailsTheWrite) {
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Read and write: the child finds a reader, and the parent's read waits for its bytes.
    const int end = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(end, 0);
    const std::string bytes(4 << 20, 'p');
    const ChildEnd<Outcome> child = RunAsProgram<Outcome>(
        {.closeFd = end}, [&] { return WriteAsProgram(fifo, bytes); },
        [&] {
            char first;
            EXPECT_EQ(::read(end, &first, 1), 1);  // the child is writing
            ::close(end);
        });
    EXPECT_EQ(child.signal, 0);
    // What the reader took before it went is told as a cut file.
    EXPECT_EQ(child.value, (Outcome{false, EPIPE, true}));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Each target as the system presents it, written by a child that leaves the signals as the
// program does, as an unprivileged user where permissions decide. Each row says what the
// writer reports and what is on the disk afterwards.
TEST_F(ReplacingFiles, TargetsAsTheSystemPresentsThem) {
    const fs::path sub = dir / "sub";
    const std::string longName(255, 'n');
    // 255 bytes that end in two-byte characters: the new file's name is cut between them.
    std::string longUtf8 = "x";
    for (int i = 0; i < 127; ++i) longUtf8 += "\xC3\xA4";
    const std::string large(3 << 20, 'y');
    auto make = [](const fs::path& file, const std::string& text, unsigned mode) {
        std::ofstream(file, std::ios::binary) << text;
        fs::permissions(file, fs::perms(mode));
    };
    auto mode = [](const fs::path& p) { return unsigned(fs::status(p).permissions() & fs::perms::all); };
    auto entries = [](const fs::path& folder) { return std::distance(fs::directory_iterator(folder), {}); };
    // A file of a name nameLength bytes long in folders deep enough that its path is
    // pathLength bytes long.
    auto deep = [&](size_t pathLength, size_t nameLength) {
        fs::path folder = dir;
        size_t need = pathLength - nameLength - 1 - folder.string().size();
        while (need > 0) {
            size_t part = std::min<size_t>(need - 1, 200);
            if (need - 1 - part == 1) part -= 10;  // no slash left without a name after it
            folder /= std::string(part, 'd');
            need -= part + 1;
        }
        fs::create_directories(folder);
        const fs::path file = folder / std::string(nameLength, 'f');
        EXPECT_EQ(file.string().size(), pathLength);
        return file;
    };
    const size_t longest = PATH_MAX - 1;  // PATH_MAX counts the terminating zero
    fs::path longPath;
    int reader = -1;  // the pipe's reader that never reads

    struct Row {
        const char* what;
        ChildSetting setting;
        std::function<std::string()> prepare;  // the target
        std::string bytes;
        Outcome outcome;
        std::function<void()> disk;
    };
    const std::vector<Row> rows = {
        {"the longest name, new", {}, [&] { return (dir / longName).string(); }, "new", {true, 0, false},
         [&] {
             EXPECT_EQ(Text((dir / longName).string()), "new");
             EXPECT_EQ(entries(dir), 2);
         }},
        {"the longest name in characters, replaced", {},
         [&] {
             make(dir / longUtf8, "earlier", 0640);
             return (dir / longUtf8).string();
         },
         "new", {true, 0, false},
         [&] {
             EXPECT_EQ(Text((dir / longUtf8).string()), "new");
             EXPECT_EQ(mode(dir / longUtf8), 0640u);
             EXPECT_EQ(entries(dir), 2);
         }},
        {"a link to a file", {},
         [&] {
             fs::create_symlink("target.txt", dir / "link");
             return (dir / "link").string();
         },
         "new", {true, 0, false},
         [&] {
             EXPECT_TRUE(fs::is_symlink(dir / "link"));
             EXPECT_EQ(Text(path), "new");
             EXPECT_EQ(entries(dir), 2);
         }},
        {"a link to a file not there yet", {},
         [&] {
             fs::create_symlink("made.txt", dir / "link");
             return (dir / "link").string();
         },
         "new", {true, 0, false},
         [&] {
             EXPECT_TRUE(fs::is_symlink(dir / "link"));
             EXPECT_EQ(Text((dir / "made.txt").string()), "new");
             EXPECT_EQ(entries(dir), 3);
         }},
        {"a chain of links, the last relative to its folder", {},
         [&] {
             fs::create_directory(sub);
             fs::create_symlink("sub/second", dir / "first");
             fs::create_symlink("../made.txt", sub / "second");
             return (dir / "first").string();
         },
         "new", {true, 0, false},
         [&] {
             EXPECT_TRUE(fs::is_symlink(dir / "first"));
             EXPECT_TRUE(fs::is_symlink(sub / "second"));
             EXPECT_EQ(Text((dir / "made.txt").string()), "new");
             EXPECT_EQ(entries(dir), 4);
             EXPECT_EQ(entries(sub), 1);
         }},
        {"links in a loop", {},
         [&] {
             fs::create_symlink("b", dir / "a");
             fs::create_symlink("a", dir / "b");
             return (dir / "a").string();
         },
         "new", {false, ELOOP, false}, [&] { EXPECT_EQ(entries(dir), 3); }},
        {"a read-only file of the user's own", {.unprivileged = true},
         [&] {
             make(path, "earlier", 0444);
             GiveToTestUser(path);
             return path;
         },
         "new", {false, EACCES, false},
         [&] {
             EXPECT_EQ(Text(path), "earlier");
             EXPECT_EQ(mode(path), 0444u);
             EXPECT_EQ(entries(dir), 1);
         }},
        {"a writable file in a folder that is not", {.unprivileged = true},
         [&] {
             fs::create_directory(sub);
             make(sub / "file", "earlier contents", 0666);
             fs::permissions(sub, fs::perms(0555));
             return (sub / "file").string();
         },
         "new", {true, 0, true},
         [&] {
             EXPECT_EQ(Text((sub / "file").string()), "new");
             EXPECT_EQ(mode(sub / "file"), 0666u);
             EXPECT_EQ(entries(sub), 1);
         }},
        {"the same beyond the file-size limit: cut", {.unprivileged = true, .fileSizeLimit = 10},
         [&] {
             fs::create_directory(sub);
             make(sub / "file", "earlier contents", 0666);
             fs::permissions(sub, fs::perms(0555));
             return (sub / "file").string();
         },
         large, {false, EFBIG, true},
         [&] {
             EXPECT_EQ(Text((sub / "file").string()), std::string(10, 'y'));
             EXPECT_EQ(entries(sub), 1);
         }},
        {"a new file in a folder that is not writable", {.unprivileged = true},
         [&] {
             fs::create_directory(sub);
             fs::permissions(sub, fs::perms(0555));
             return (sub / "file").string();
         },
         "new", {false, EACCES, false}, [&] { EXPECT_EQ(entries(sub), 0); }},
        {"the file-size limit", {.fileSizeLimit = 1000}, [&] { return path; }, large, {false, EFBIG, false},
         [&] {
             EXPECT_EQ(Text(path), "earlier contents\r\n");
             EXPECT_EQ(entries(dir), 1);
         }},
        {"a full device", {}, [] { return std::string("/dev/full"); }, "new", {false, ENOSPC, false},
         [] { EXPECT_TRUE(fs::is_character_file("/dev/full")); }},
        {"a path as long as a path may be, replaced: in place", {},
         [&] {
             longPath = deep(longest, 3);  // no room for a new name beside it
             make(longPath, "earlier contents", 0640);
             return longPath.string();
         },
         "new", {true, 0, true},
         [&] {
             EXPECT_EQ(Text(longPath.string()), "new");
             EXPECT_EQ(mode(longPath), 0640u);
             EXPECT_EQ(entries(longPath.parent_path()), 1);
         }},
        {"the same path, new", {}, [&] { return (longPath = deep(longest, 1)).string(); }, "new", {true, 0, false},
         [&] {
             EXPECT_EQ(Text(longPath.string()), "new");
             EXPECT_EQ(entries(longPath.parent_path()), 1);
         }},
        {"the same path, new, beyond the file-size limit: nothing left", {.fileSizeLimit = 10},
         [&] { return (longPath = deep(longest, 1)).string(); }, large, {false, EFBIG, false},
         [&] { EXPECT_EQ(entries(longPath.parent_path()), 0); }},
        {"a long path whose name is cut for the new one: replaced", {},
         [&] {
             longPath = deep(longest - 5, 100);
             make(longPath, "earlier contents", 0640);
             return longPath.string();
         },
         "new", {true, 0, false},
         [&] {
             EXPECT_EQ(Text(longPath.string()), "new");
             EXPECT_EQ(mode(longPath), 0640u);
             EXPECT_EQ(entries(longPath.parent_path()), 1);
         }},
        {"a pipe whose reader never reads: given up", {},
         [&] {
             ::mkfifo((dir / "pipe").c_str(), 0600);
             reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
             return (dir / "pipe").string();
         },
         large, {false, EAGAIN, true},  // the pipe holds part of it
         [&] {
             EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
             EXPECT_EQ(entries(dir), 2);
             ::close(reader);
             reader = -1;
         }},
        {"a pipe without a reader", {},
         [&] {
             ::mkfifo((dir / "pipe").c_str(), 0600);
             return (dir / "pipe").string();
         },
         "new", {false, ENXIO, false},
         [&] {
             EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
             EXPECT_EQ(entries(dir), 2);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        const std::string target = row.prepare();
        ChildSetting setting = row.setting;
        if (reader >= 0) setting.closeFd = reader;
        const ChildEnd<Outcome> child =
            RunAsProgram<Outcome>(setting, [&] { return WriteAsProgram(target, row.bytes); });
        EXPECT_EQ(child.signal, 0);
        EXPECT_EQ(child.value, row.outcome);
        row.disk();
    }

    // A file of another user's in a sticky folder of another user's: written in place, as it
    // cannot be renamed over. Only root can set that up.
    if (!RunningAsRoot()) return;
    TearDown();
    SetUp();
    fs::create_directory(sub);
    make(sub / "file", "earlier contents", 0666);
    fs::permissions(sub, fs::perms(01777));
    const ChildEnd<Outcome> child = RunAsProgram<Outcome>(
        {.unprivileged = true}, [&] { return WriteAsProgram((sub / "file").string(), "new"); });
    EXPECT_EQ(child.value, (Outcome{true, 0, true}));
    EXPECT_EQ(Text((sub / "file").string()), "new");
    EXPECT_EQ(entries(sub), 1);
}

// A wait that stands for the window and the pipe's reader: at each step the test's clock moves
// on by stepMs, and the reader takes what the row says (nothing, a byte, or all there is), or
// the wait cancels. The write's bounds are measured on that clock, so each row ends by its steps.
struct PipeReaderWait : IWriteWait {
    enum Take { Nothing, AByte, All };
    int reader = -1;
    std::function<Take(int step)> take;
    int cancelAt = 0;  // the step that cancels, none when 0
    int64_t stepMs = 0;
    std::chrono::steady_clock::time_point now{};
    std::vector<uint64_t> taken;
    std::string read;  // what the reader took
    uint64_t total = 0;
    int ended = 0;

    bool Waiting(const std::string&, uint64_t soFar, uint64_t all, int) override {
        taken.push_back(soFar);
        total = all;
        now += std::chrono::milliseconds(stepMs);
        switch (take(int(taken.size()))) {
            case Nothing: break;
            case AByte: ReadUpTo(1); break;
            case All: ReadUpTo(SIZE_MAX); break;
        }
        return int(taken.size()) != cancelAt;
    }
    void Ended() override { ++ended; }
    void ReadUpTo(size_t limit) {
        char buffer[65536];
        while (limit > 0) {
            const ssize_t n = ::read(reader, buffer, std::min(limit, sizeof buffer));
            if (n <= 0) break;
            read.append(buffer, size_t(n));
            limit -= size_t(n);
        }
    }
};

// A pipe whose reader keeps taking bytes, however slowly, is written whole; one whose reader
// takes none for the stall bound, or whose write is cancelled, ends with its own reason. The
// wait sees how far the reader came.
TEST_F(ReplacingFiles, ASlowPipeGoesOnWhileItsReaderTakesBytes) {
    using Take = PipeReaderWait::Take;
    struct Row {
        const char* what;
        int64_t stepMs;
        std::function<Take(int)> take;
        int cancelAt;
        int error;  // 0: written whole
    };
    const Row rows[] = {
        {"a byte a second for a minute, then the rest", 1000,
         [](int step) { return step <= 60 ? Take::AByte : Take::All; }, 0, 0},
        {"no bytes for the stall bound", 500, [](int) { return Take::Nothing; }, 0, EAGAIN},
        {"bytes for a while, then none for the stall bound", 500,
         [](int step) { return step <= 30 ? Take::AByte : Take::Nothing; }, 0, EAGAIN},
        {"cancelled at the third step", 1000, [](int) { return Take::AByte; }, 3, ECANCELED},
    };
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string bytes(1 << 20, 'p');
    for (size_t i = 0; i < bytes.size(); i += 997) bytes[i] = char('a' + i % 26);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PipeReaderWait wait;
        wait.reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(wait.reader, 0);
        wait.take = row.take;
        wait.cancelAt = row.cancelAt;
        wait.stepMs = row.stepMs;
        SetDeviceWriteTiming({.stalledMs = 2000, .stepMs = 1, .now = [&wait] { return wait.now; }});
        IWriteWait* before = SetWriteWait(&wait);
        ReplacingFile file;
        ASSERT_TRUE(file.Open(fifo));
        EXPECT_TRUE(file.Write(bytes.data(), bytes.size()));
        EXPECT_EQ(file.Commit(), row.error == 0);
        SetWriteWait(before);
        SetDeviceWriteTiming({});
        EXPECT_EQ(file.Error(), row.error);
        EXPECT_EQ(wait.ended, 1);
        EXPECT_EQ(wait.total, bytes.size());
        if (row.error)
            EXPECT_GT(file.BytesOut(), 0u);  // the pipe holds what was written and not taken
        else
            EXPECT_EQ(file.BytesOut(), bytes.size());
        ASSERT_FALSE(wait.taken.empty());
        if (row.error == 0) {
            wait.ReadUpTo(SIZE_MAX);
            EXPECT_TRUE(wait.read == bytes) << wait.read.size();
        }
        // What the wait was told is what the reader had taken before that step.
        if (row.take(1) == Take::AByte) {
            for (size_t s = 0; s < std::min<size_t>(wait.taken.size(), 30); ++s) EXPECT_EQ(wait.taken[s], s) << s;
        } else {
            EXPECT_EQ(wait.taken.back(), 0u);
        }
        if (row.error == EAGAIN) {
            // The stall bound counts from the last byte taken, not from the start.
            const size_t lastByte = row.take(1) == Take::AByte ? 30 : 0;
            EXPECT_EQ(wait.taken.size(), lastByte + 2000 / size_t(row.stepMs));
        }
        if (row.cancelAt) {
            EXPECT_EQ(wait.taken.size(), size_t(row.cancelAt));
        }
        ::close(wait.reader);
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// An ACL as the system stores it: version 2, then (tag, permissions, id) entries sorted by tag.
struct AclEntry {
    uint16_t tag, perm;
    uint32_t id;
};
constexpr uint16_t kAclUserObj = 0x01, kAclUser = 0x02, kAclGroupObj = 0x04, kAclMask = 0x10, kAclOther = 0x20;
constexpr uint32_t kAclNoId = 0xFFFFFFFF;

std::string Acl(std::initializer_list<AclEntry> entries) {
    std::string acl;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) acl += char((v >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const AclEntry& entry : entries) {
        put(entry.tag, 2);
        put(entry.perm, 2);
        put(entry.id, 4);
    }
    return acl;
}

// An ACL of a named user beside the owner, group and others.
std::string AclGranting(uint32_t user) {
    return Acl({{kAclUserObj, 6, kAclNoId},
                {kAclUser, 6, user},
                {kAclGroupObj, 4, kAclNoId},
                {kAclMask, 6, kAclNoId},
                {kAclOther, 4, kAclNoId}});
}

std::string Attribute(const std::string& file, const char* name) {
    char value[256];
    const ssize_t n = ::getxattr(file.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("none") : std::string(value, size_t(n));
}

// A replaced file keeps what it was besides its bytes; where a new file could not have that,
// the file is written in place.
TEST_F(ReplacingFiles, AReplacedFileKeepsOwnerAttributesAndLinks) {
    const std::string other = (dir / "other").string();
    struct Row {
        const char* what;
        bool needsRoot;  // to give the file to another user
        ChildSetting setting;
        std::function<bool()> prepare;  // false where the file system keeps no such attribute
        Outcome outcome;
        std::function<void()> disk;
    };
    const std::vector<Row> rows = {
        {"another user's file, saved by root: still the user's", true, {},
         [&] {
             GiveToTestUser(path);
             return ::chmod(path.c_str(), 0640) == 0;
         },
         {true, 0, false},
         [&] {
             struct stat st{};
             ASSERT_EQ(::stat(path.c_str(), &st), 0);
             EXPECT_EQ(st.st_uid, kUnprivilegedUser);
             EXPECT_EQ(st.st_gid, kUnprivilegedUser);
             EXPECT_EQ(st.st_mode & 07777, 0640u);
         }},
        {"another user's file the user may write: in place", true, {.unprivileged = true},
         [&] {
             fs::permissions(dir, fs::perms(0777));
             return ::chmod(path.c_str(), 0666) == 0;
         },
         {true, 0, true},
         [&] {
             struct stat st{};
             ASSERT_EQ(::stat(path.c_str(), &st), 0);
             EXPECT_EQ(st.st_uid, 0u);
             EXPECT_EQ(st.st_mode & 07777, 0666u);
         }},
        {"a file with an ACL entry", false, {},
         [&] {
             const std::string acl = AclGranting(kUnprivilegedUser);
             return ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
         },
         {true, 0, false},
         [&] {
             EXPECT_EQ(Attribute(path, "system.posix_acl_access"), AclGranting(kUnprivilegedUser));
             EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0664));
         }},
        {"a file with a user attribute", false, {},
         [&] { return ::setxattr(path.c_str(), "user.origin", "radio", 5, 0) == 0; }, {true, 0, false},
         [&] { EXPECT_EQ(Attribute(path, "user.origin"), "radio"); }},
        {"a file of two hard links: in place", false, {},
         [&] {
             fs::create_hard_link(path, other);
             return true;
         },
         {true, 0, true},
         [&] {
             EXPECT_EQ(Text(other), "new");
             EXPECT_TRUE(fs::equivalent(path, other));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        if (row.needsRoot && !RunningAsRoot()) continue;
        if (!row.prepare()) {
            std::cout << "[  SKIPPED ] " << row.what << ": " << std::strerror(errno) << "\n";
            continue;
        }
        const ChildEnd<Outcome> child =
            RunAsProgram<Outcome>(row.setting, [&] { return WriteAsProgram(path, "new"); });
        EXPECT_EQ(child.signal, 0);
        EXPECT_EQ(child.value, row.outcome);
        EXPECT_EQ(Text(path), "new");
        row.disk();
    }
}

std::string Octal(unsigned mode) {
    char text[16];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

// A file's mode, owner, group and ACL.
std::tuple<std::string, unsigned, unsigned, std::string> Looks(const std::string& file) {
    struct stat st{};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return {Octal(st.st_mode), st.st_uid, st.st_gid, Attribute(file, "system.posix_acl_access")};
}

// Whatever the target lets others do, the new file is its maker's alone until its last byte
// is in: another user who tries every file in the folder meanwhile opens none of it. After
// the commit the target is what it was, or what a new file made there would be.
TEST_F(ReplacingFiles, AnotherUserNeverReadsTheNewBytes) {
    if (!RunningAsRoot()) GTEST_SKIP() << "only root can read as another user";
    // Lets the other user read what is made in the folder, and no one else.
    const std::string defaultAcl = Acl({{kAclUserObj, 7, kAclNoId},
                                        {kAclUser, 4, kUnprivilegedUser},
                                        {kAclGroupObj, 5, kAclNoId},
                                        {kAclMask, 5, kAclNoId},
                                        {kAclOther, 0, kAclNoId}});
    auto setAttribute = [](const fs::path& file, const char* name, const std::string& value) {
        return ::setxattr(file.c_str(), name, value.data(), value.size(), 0) == 0;
    };
    auto removeTarget = [&] { return fs::remove(path); };
    struct Row {
        const char* what;
        mode_t umask;
        std::function<bool()> prepare;  // false where the file system keeps no ACL
        bool newFile;                   // nothing there before: ends as a new file made there would
        bool readableAfter;             // by the other user
    };
    const std::vector<Row> rows = {
        {"root's file only root may read", 022, [&] { return ::chmod(path.c_str(), 0600) == 0; }, false, false},
        {"a file anyone may read", 022, [&] { return ::chmod(path.c_str(), 0644) == 0; }, false, true},
        {"a file whose ACL lets the user read", 022,
         [&] {
             return ::chmod(path.c_str(), 0600) == 0 &&
                    setAttribute(path, "system.posix_acl_access", AclGranting(kUnprivilegedUser));
         },
         false, true},
        {"a new file", 022, removeTarget, true, true},
        {"a new file under a narrow umask", 077, removeTarget, true, false},
        {"a new file in a folder whose default ACL lets the user read", 077,
         [&] { return removeTarget() && setAttribute(dir, "system.posix_acl_default", defaultAcl); }, true, true},
        {"a file without an ACL in that folder: none given", 022,
         [&] {
             return ::chmod(path.c_str(), 0640) == 0 && setAttribute(dir, "system.posix_acl_default", defaultAcl);
         },
         false, false},
    };
    struct RestoreUmask {
        mode_t before;
        ~RestoreUmask() { ::umask(before); }
    } restoreUmask{::umask(022)};
    // More than the buffer holds: on the disk before the commit.
    const std::string bytes(2 << 20, 'n');
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        ::umask(row.umask);
        if (!row.prepare()) {
            std::cout << "[  SKIPPED ] " << row.what << ": " << std::strerror(errno) << "\n";
            continue;
        }
        const auto before = row.newFile ? decltype(Looks(path)){} : Looks(path);
        ReplacingFile file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
        ASSERT_EQ(Entries(), row.newFile ? 1u : 2u);  // the new file is there to be tried
        const ChildEnd<int> opened = RunAsProgram<int>({.unprivileged = true}, [&] {
            int n = 0;
            for (const auto& entry : fs::directory_iterator(dir)) {
                if (entry.path() == path) continue;
                const int fd = ::open(entry.path().c_str(), O_RDONLY);
                if (fd >= 0) {
                    ++n;
                    ::close(fd);
                }
            }
            return n;
        });
        EXPECT_EQ(opened.value, 0);
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(Text(path), bytes);
        EXPECT_EQ(Entries(), 1u);
        if (row.newFile) {
            const std::string made = (dir / "made").string();
            const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            ASSERT_GE(fd, 0);
            ::close(fd);
            EXPECT_EQ(Looks(path), Looks(made));
        } else {
            EXPECT_EQ(Looks(path), before);
        }
        const ChildEnd<bool> reads =
            RunAsProgram<bool>({.unprivileged = true}, [&] { return ::access(path.c_str(), R_OK) == 0; });
        EXPECT_EQ(reads.value, row.readableAfter);
    }
}

// The system clears a file's set-id bits when its owner changes and when a user other than
// root writes it: a save keeps them, whoever saves, replaced or written in place.
TEST_F(ReplacingFiles, SetIdBitsAreKept) {
    struct Row {
        const char* what;
        unsigned mode;
        bool usersFile;  // the unprivileged user's file, else root's
        bool byUser;     // saved by the unprivileged user, else by root
        bool twoLinks;   // written in place
    };
    const Row rows[] = {
        {"the user's set-gid file, saved by the user", 02755, true, true, false},
        {"the user's set-uid and set-gid file, saved by the user", 06755, true, true, false},
        {"the same of two links, saved by the user: in place", 06755, true, true, true},
        {"the user's file, saved by root", 06755, true, false, false},
        {"the same of two links, saved by root: in place", 06755, true, false, true},
        {"root's file, saved by root", 06750, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        // Without root every file is the user's own, and the user saves it.
        if (!(row.usersFile && row.byUser) && !RunningAsRoot()) continue;
        if (row.usersFile) {
            GiveToTestUser(path);
            if (row.byUser) GiveToTestUser(dir.string());  // so that the user may replace the file
        }
        ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
        if (row.twoLinks) fs::create_hard_link(path, dir / "other");
        const auto before = Looks(path);
        const ChildEnd<Outcome> child =
            RunAsProgram<Outcome>({.unprivileged = row.byUser}, [&] { return WriteAsProgram(path, "new"); });
        EXPECT_EQ(child.value, (Outcome{true, 0, row.twoLinks}));
        EXPECT_EQ(Text(path), "new");
        EXPECT_EQ(Looks(path), before);
        EXPECT_EQ(std::get<0>(Looks(path)), Octal(row.mode));
    }
}

}  // namespace
