// The model picture: pictures of each format, files that are no pictures, files that do not
// open, and the receiver page's loading of a path from a model file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QImage>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/vorlantaapp.h"
#include "pages/device/bitmappicture.h"
#include "pages/device/rxdialog.h"
#include "platform/gui/dialogs.h"

namespace fs = std::filesystem;

namespace {

class Pictures : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vorlanta_pictures_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path(const char* name) const { return (dir / name).string(); }
    void Write(const char* name, const std::string& bytes) const { std::ofstream(Path(name), std::ios::binary) << bytes; }
    // A picture of w x h, red on its left half and blue on its right.
    std::string Make(const char* name, int w, int h) const {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(0, 0, 255));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w / 2; ++x) image.setPixelColor(x, y, QColor(255, 0, 0));
        EXPECT_TRUE(image.save(QString::fromStdString(Path(name)), nullptr, 100));
        return Path(name);
    }

    fs::path dir;
    DialogScript script;
};

}  // namespace

TEST_F(Pictures, EachFormatGivesABitmapOfItsSize) {
    struct Case {
        std::string path;
        int w, h;
    } cases[] = {{Make("a.png", 40, 20), 40, 20},
                 {Make("a.bmp", 30, 10), 30, 10},
                 {Make("a.jpg", 64, 32), 64, 32},
                 {std::string(VORLANTA_FIXTURES) + "/pictures/model.gif", 6, 3}};
    for (const Case& c : cases) {
        CBitmapPicture picture;
        ASSERT_TRUE(picture.LoadFile(c.path)) << c.path;
        EXPECT_EQ(picture.m_nWidth, c.w) << c.path;
        EXPECT_EQ(picture.m_nHeight, c.h) << c.path;
        EXPECT_EQ(picture.m_nLength, fs::file_size(c.path)) << c.path;
        ASSERT_TRUE(picture.HasBitmap());
        EXPECT_GT(picture.Bitmap().pixelColor(0, 0).red(), 240) << c.path;  // JPEG is lossy
        EXPECT_GT(picture.Bitmap().pixelColor(c.w - 1, c.h - 1).blue(), 240) << c.path;
        // The bitmap goes, the size stays.
        picture.DeleteObject();
        EXPECT_FALSE(picture.HasBitmap());
        EXPECT_EQ(picture.m_nWidth, c.w);
    }
    EXPECT_TRUE(script.messageBoxes.empty());
}

TEST_F(Pictures, NoPictureGivesNothingAndAFileThatDoesNotOpenIsReported) {
    Write("empty.jpg", "");
    Write("text.png", "not a picture at all");
    for (const char* name : {"empty.jpg", "text.png"}) {
        CBitmapPicture picture;
        picture.m_nWidth = picture.m_nHeight = 5;
        EXPECT_FALSE(picture.LoadFile(Path(name))) << name;
        EXPECT_EQ(picture.m_nWidth, 0);
        EXPECT_EQ(picture.m_nHeight, 0);
        EXPECT_FALSE(picture.HasBitmap());
    }
    EXPECT_TRUE(script.messageBoxes.empty());

    CBitmapPicture picture;
    EXPECT_FALSE(picture.LoadFile(Path("missing.png")));
    ASSERT_EQ(script.messageBoxes.size(), 1u);
    EXPECT_EQ(script.messageBoxes[0].caption, "CPanoramaBitmap Error");
    EXPECT_EQ(script.messageBoxes[0].flags, MB_OK | MB_ICONERROR);
    // The file and the system's reason, in the user's language when there is one.
    EXPECT_NE(script.messageBoxes[0].text.find(Path("missing.png")), std::string::npos);
    EXPECT_NE(script.messageBoxes[0].text.find(std::strerror(ENOENT)), std::string::npos);
    EXPECT_EQ(picture.m_nLength, 0u);
}

TEST_F(Pictures, TheReceiverPageLoadsWindowsPathsAndNoFifos) {
    CVorlantaApp app;
    SetTheApp(&app);
    {
        CRxDialog page;
        page.Create(nullptr);
        fs::create_directories(dir / "pics");
        Make("pics/model.png", 20, 10);
        const std::string windowsPath = (dir / "pics").string() + "\\model.png";
        EXPECT_TRUE(page.LoadPicture(windowsPath));
        EXPECT_EQ(app.m_strModelImagePath, windowsPath);
        EXPECT_TRUE(page.m_Picture.HasBitmap());
        EXPECT_EQ(page.m_Picture.m_nWidth, 20);

        // A FIFO named by a model file neither hangs the page nor shows a picture.
        ASSERT_EQ(mkfifo(Path("pipe.png").c_str(), 0600), 0);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(page.LoadPicture(Path("pipe.png")));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(app.m_strModelImagePath, Path("pipe.png"));
        EXPECT_FALSE(page.m_Picture.HasBitmap());
        // A path that names nothing leaves the frame empty without a message.
        EXPECT_TRUE(page.LoadPicture(Path("none.png")));
        EXPECT_FALSE(page.m_Picture.HasBitmap());
        EXPECT_TRUE(script.messageBoxes.empty());
    }
    app.m_Comm.Stop();
    SetTheApp(nullptr);
}
